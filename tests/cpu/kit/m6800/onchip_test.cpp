// On-chip registers of the 6801 family, mapped the way boards map them:
// the ports through the environment's port handlers, the free-running
// counter in the core's own cycles, output compare, overflow and input
// capture with their vectors and the manual's flag-clearing rule, and the
// acknowledge callback of the timer interrupts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cpu/kit/m6800/harness.h"

namespace {

using namespace m6800_test;

constexpr bool R = false;
constexpr bool W = true;
enum : uint8_t { I = 0x10 };

TEST(M6801Ports, RegistersReachThePortHandlersByTheirAddress) {
  const struct {
    const char* name;
    std::vector<uint8_t> code;  // ends with the access under test
    uint8_t input;              // what the port handler answers
    std::vector<PortAccess> log;
    int out_a;  // -1: unchecked
  } cases[] = {
      {"DDR1 write", {0x86, 0xF0, 0x97, 0x00}, 0, {{W, 0, 0xF0}}, -1},
      {"DDR2 write", {0x86, 0x1F, 0x97, 0x01}, 0, {{W, 1, 0x1F}}, -1},
      {"port 1 write passes the value", {0x86, 0xA5, 0x97, 0x02}, 0, {{W, 2, 0xA5}}, -1},
      {"port 2 write", {0x86, 0x5A, 0x97, 0x03}, 0, {{W, 3, 0x5A}}, -1},
      {"DDR3 and port 3", {0x86, 0x01, 0x97, 0x04, 0x97, 0x06}, 0, {{W, 4, 0x01}, {W, 6, 0x01}}, -1},
      {"DDR4 and port 4", {0x86, 0x02, 0x97, 0x05, 0x97, 0x07}, 0, {{W, 5, 0x02}, {W, 7, 0x02}}, -1},
      {"port 1 read: outputs from the latch, inputs from the pins",
       {0x86, 0xF0, 0x97, 0x00, 0x86, 0xA5, 0x97, 0x02, 0x96, 0x02}, 0x3C,
       {{W, 0, 0xF0}, {W, 2, 0xA5}, {R, 2, 0x3C}}, 0xAC},
      {"port 4 read with every pin an input", {0x96, 0x07}, 0x81, {{R, 7, 0x81}}, 0x81},
      {"DDR read stays inside", {0x86, 0x0F, 0x97, 0x01, 0x96, 0x01}, 0, {{W, 1, 0x0F}}, 0x0F},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Machine m(&m6803_info, 0, nullptr, true);
    m.load(0x1000, k.code);
    m.set(M6800_PC, 0x1000);
    for (uint8_t& v : pins.input) v = k.input;
    while (m.reg(M6800_PC) < 0x1000 + static_cast<int>(k.code.size())) m.step();
    EXPECT_EQ(pins.log, k.log);
    if (k.out_a >= 0) {
      EXPECT_EQ(m.reg(M6800_A), k.out_a);
    }
  }
}

// A board whose one handler pair serves both its memory at 0x00-0x03 and
// the processor's ports: the handler keeps its own direction and latch and
// answers (DDR & latch) | (~DDR & PSG data).
struct PortBoard {
  static inline uint8_t ddr1, latch1, psg_data;
  static uint8_t read(uint16_t port) {
    if (port == 2) return static_cast<uint8_t>((ddr1 & latch1) | (~ddr1 & psg_data));
    return 0xFF;
  }
  static void write(uint16_t port, uint8_t v) {
    if (port == 0) ddr1 = v;
    if (port == 2) latch1 = static_cast<uint8_t>((v & ddr1) | (latch1 & ~ddr1));
  }
};

TEST(M6801Ports, OneHandlerPairServesRegistersAndPorts) {
  Machine m(&hd63701_info, 0, nullptr, true);
  PortBoard::ddr1 = PortBoard::latch1 = 0;
  PortBoard::psg_data = 0xC3;
  cpumem_set_port_read(&PortBoard::read);
  cpumem_set_port_write(&PortBoard::write);
  m.load(0x1000, {0x86, 0x0F, 0x97, 0x00,   // LDAA #$0F ; STAA DDR1
                  0x86, 0x5A, 0x97, 0x02,   // LDAA #$5A ; STAA port 1
                  0x96, 0x02});             // LDAA port 1
  m.set(M6800_PC, 0x1000);
  for (int i = 0; i < 5; ++i) m.step();
  EXPECT_EQ(PortBoard::ddr1, 0x0F);
  EXPECT_EQ(PortBoard::latch1, 0x0A);
  EXPECT_EQ(m.reg(M6800_A), 0xCA);  // 0x0A from the latch, 0xC0 from the PSG
}

// ---- Timer -----------------------------------------------------------------------

std::vector<int> g_acks;
int32_t* g_counter;
int record_ack(int line) {
  g_acks.push_back(line);
  return 0;
}
// As boards with timer-driven programs do: a timer interrupt ends the slice.
int end_slice_on_timer(int line) {
  g_acks.push_back(line);
  if (line == M6800_ONCHIP_LINE) *g_counter = 0;
  return 0;
}

m6800_context::Timer timer_of(const Machine& m) { return m.context().timer; }

// The counter runs from 0 at reset, one count per cycle the core runs.
TEST(M6801Timer, OverflowAfter65536CyclesAndTheFlagRule) {
  Machine m(&hd63701_info, 0, nullptr, true);
  for (int a = 0x1000; a < 0x1010; ++a) m.mem[a] = 0x01;  // NOPs, one cycle each
  m.mem[0x1010] = 0x20;
  m.mem[0x1011] = 0xEE;  // BRA $1000 (three cycles)
  m.set(M6800_PC, 0x1000);
  int cycles = 0;
  while (cycles < 65535) cycles += m.step();
  ASSERT_EQ(cycles, 65535);  // 16 NOPs and a BRA: 19 cycles a loop; 65535 = 19 x 3449 + 4
  EXPECT_EQ(timer_of(m).counter, 0xFFFF);
  EXPECT_EQ(timer_of(m).csr & M6801_TCSR_TOF, 0);
  m.step();
  EXPECT_EQ(timer_of(m).counter, 0x0000);
  EXPECT_NE(timer_of(m).csr & M6801_TCSR_TOF, 0);

  // Reading the counter alone does not clear TOF; a read of the status
  // register with TOF set, then of the counter's high byte, does.
  m.load(0x2000, {0x96, 0x09,    // LDAA $09
                  0x96, 0x08,    // LDAA $08
                  0x96, 0x0A,    // LDAA $0A (the low byte does not clear)
                  0x96, 0x09});  // LDAA $09
  m.set(M6800_PC, 0x2000);
  m.step();
  EXPECT_NE(timer_of(m).csr & M6801_TCSR_TOF, 0);
  m.step();
  EXPECT_EQ(m.reg(M6800_A) & M6801_TCSR_TOF, M6801_TCSR_TOF);
  m.step();
  EXPECT_NE(timer_of(m).csr & M6801_TCSR_TOF, 0);
  m.step();
  EXPECT_EQ(timer_of(m).csr & M6801_TCSR_TOF, 0);
}

TEST(M6801Timer, OutputCompareAtTheProgrammedCountEntersItsVector) {
  for (cpu_info_fn info : {&m6803_info, &hd63701_info}) {
    g_acks.clear();
    Machine m(info, 0, &record_ack, true);
    m.poke16(0xFFF4, 0x3000);
    m.load(0x1000, {0x8E, 0x0F, 0x00,   // LDS #$0F00
                    0xCC, 0x01, 0x00,   // LDD #$0100
                    0xDD, 0x0B,         // STD $0B: compare at 0x0100
                    0x86, 0x08,         // LDAA #EOCI
                    0x97, 0x08,         // STAA $08
                    0x0E,               // CLI
                    0x20, 0xFE});       // BRA *
    m.load(0x3000, {0x96, 0x08,         // LDAA $08 (OCF seen)
                    0xCC, 0x02, 0x00,   // LDD #$0200
                    0xDD, 0x0B,         // STD $0B: clears OCF
                    0x3B});             // RTI
    // The match at 0x0100 falls in a BRA of three cycles; the next step
    // enters (twelve cycles) and runs the handler's LDAA $08 (three).
    int cycles = 0;
    while (m.reg(M6800_PC) < 0x3000 && cycles < 2000) cycles += m.step();
    ASSERT_EQ(m.reg(M6800_PC), 0x3002);
    EXPECT_EQ(g_acks, std::vector<int>{M6800_ONCHIP_LINE});
    EXPECT_GE(timer_of(m).counter, 0x0100 + 15);
    EXPECT_LT(timer_of(m).counter, 0x0100 + 15 + 3);
    EXPECT_NE(m.reg(M6800_A) & M6801_TCSR_OCF, 0);
    m.step();
    EXPECT_NE(timer_of(m).csr & M6801_TCSR_OCF, 0);
    m.step();  // STD $0B after the status read: OCF cleared
    EXPECT_EQ(timer_of(m).csr & M6801_TCSR_OCF, 0);
    EXPECT_EQ(timer_of(m).output_compare, 0x0200);
    m.step();  // RTI to the BRA
    EXPECT_EQ(m.reg(M6800_PC), 0x100D);
    while (m.reg(M6800_PC) < 0x3000 && cycles < 4000) cycles += m.step();
    EXPECT_EQ(g_acks.size(), 2u);  // the next match, at 0x0200
    EXPECT_GE(timer_of(m).counter, 0x0200 + 15);
    EXPECT_LT(timer_of(m).counter, 0x0200 + 15 + 3);
  }
}

TEST(M6801Timer, CompareWriteWithoutAStatusReadLeavesTheFlag) {
  Machine m(&hd63701_info, 0, nullptr, true);
  m.load(0x1000, {0xCC, 0x00, 0x20, 0xDD, 0x0B,   // LDD #$0020 ; STD $0B
                  0x20, 0xFE});                   // BRA *
  m.load(0x2000, {0xCC, 0x00, 0x80, 0xDD, 0x0B}); // LDD #$0080 ; STD $0B
  m.run(100);
  ASSERT_NE(timer_of(m).csr & M6801_TCSR_OCF, 0);
  m.set(M6800_PC, 0x2000);
  m.step();
  m.step();
  EXPECT_NE(timer_of(m).csr & M6801_TCSR_OCF, 0);
  EXPECT_EQ(timer_of(m).output_compare, 0x0080);
}

TEST(M6801Timer, CounterWritePresetsFfF8AndOverflowsEightCyclesLater) {
  Machine m(&hd63701_info, 0, nullptr, true);
  m.load(0x1000, {0x97, 0x09});  // STAA $09, whatever A holds
  for (int a = 0x1002; a < 0x1020; ++a) m.mem[a] = 0x01;
  m.set(M6800_PC, 0x1000);
  m.step();
  EXPECT_EQ(timer_of(m).counter, 0xFFF8);
  for (int i = 0; i < 7; ++i) m.step();
  EXPECT_EQ(timer_of(m).csr & M6801_TCSR_TOF, 0);
  m.step();
  EXPECT_NE(timer_of(m).csr & M6801_TCSR_TOF, 0);
}

TEST(M6801Timer, InputCaptureOnTheSelectedEdge) {
  for (bool rising : {false, true}) {
    Machine m(&m6801_info, 0, nullptr, true);
    m.load(0x1000, {0x86, static_cast<uint8_t>(rising ? M6801_TCSR_IEDG : 0), 0x97, 0x08});  // LDAA # ; STAA $08
    for (int a = 0x1004; a < 0x1100; ++a) m.mem[a] = 0x01;
    m.set(M6800_PC, 0x1000);
    m.run(20);
    const uint16_t before = timer_of(m).counter;
    m.line(M6800_TIN_LINE, CPU_LINE_ASSERT);  // rising
    EXPECT_EQ((timer_of(m).csr & M6801_TCSR_ICF) != 0, rising) << rising;
    m.run(10);
    m.line(M6800_TIN_LINE, CPU_LINE_CLEAR);  // falling
    EXPECT_NE(timer_of(m).csr & M6801_TCSR_ICF, 0) << rising;
    EXPECT_EQ(timer_of(m).input_capture, rising ? before : timer_of(m).counter) << rising;
  }
}

// A program that waits in WAI for the compare interrupt: the counter runs on
// while it waits.
TEST(M6801Timer, WaiWakesOnTheCompareInterrupt) {
  g_acks.clear();
  Machine m(&m6803_info, 0, &record_ack, true);
  m.poke16(0xFFF4, 0x3000);
  m.load(0x1000, {0x8E, 0x0F, 0x00, 0xCC, 0x04, 0x00, 0xDD, 0x0B,  // LDS ; LDD #$0400 ; STD $0B
                  0x86, 0x08, 0x97, 0x08, 0x0E, 0x3E});            // EOCI ; CLI ; WAI
  m.load(0x3000, {0x01});
  EXPECT_GE(m.run(2000), 2000);
  EXPECT_EQ(g_acks, std::vector<int>{M6800_ONCHIP_LINE});
  EXPECT_EQ(m.peek16(0x0EFF), 0x100E);  // stacked by the WAI
  EXPECT_EQ(m.reg(M6800_S), 0x0F00 - 7);
  EXPECT_GT(m.reg(M6800_PC), 0x3000);
}

TEST(M6801Timer, CallbackOfATimerInterruptCanEndTheSlice) {
  g_acks.clear();
  Machine m(&hd63701_info, 0, &end_slice_on_timer, true);
  g_counter = cpu_get_info(&hd63701_info, CPU_INFO_CYCLE_COUNTER).icount;
  m.poke16(0xFFF2, 0x3000);
  m.set(M6800_S, 0x0F00);
  m.load(0x1000, {0x86, 0x04, 0x97, 0x08, 0x0E, 0x20, 0xFE});  // ETOI ; CLI ; BRA *
  m.load(0x3000, {0x01, 0x01, 0x01});
  const int run = m.run(100000);
  EXPECT_GE(run, 100000);                // the call still answers the request
  EXPECT_EQ(m.reg(M6800_PC), 0x3001);    // but ended after the handler's first instruction
  EXPECT_EQ(g_acks, std::vector<int>{M6800_ONCHIP_LINE});
  EXPECT_LT(timer_of(m).counter, 20);    // just past the overflow
}

TEST(M6801Timer, IrqGoesBeforeTheTimerAndGetsLineZero) {
  g_acks.clear();
  Machine m(&m6801_info, 0, &record_ack, true);
  m.poke16(0xFFF8, 0x2000);
  m.poke16(0xFFF2, 0x3000);
  m.load(0x2000, {0x01});
  m.load(0x3000, {0x01});
  m.load(0x1000, {0x8E, 0x0F, 0x00, 0x86, 0x04, 0x97, 0x08, 0x97, 0x09, 0x20, 0xFE});  // LDS ; ETOI ; preset ; BRA *
  m.run(30);  // the overflow is waiting behind the I mask
  ASSERT_NE(timer_of(m).csr & M6801_TCSR_TOF, 0);
  m.line(M6800_IRQ_LINE, CPU_LINE_HOLD);
  m.set(M6800_CC, 0);
  m.step();
  EXPECT_EQ(m.reg(M6800_PC), 0x2001);
  EXPECT_EQ(g_acks, std::vector<int>{M6800_IRQ_LINE});
}

}  // namespace
