// H8/3002 exceptions and on-chip units: IRQ flags gated by IER and the CCR
// masks, interrupt entry and RTE in advanced mode, TRAPA and SLEEP, the ITU
// on the emulated-time timer service, the ports and the word access.
#include <gtest/gtest.h>

#include <vector>

#include "core/timer.h"
#include "tests/cpu/kit/h8/harness.h"

namespace {

using namespace h8_test;

constexpr uint32_t kHandler = 0x3000;
// On-chip register addresses used below.
constexpr uint32_t kSYSCR = 0xFFFF12, kISCR = 0xFFFF14, kIER = 0xFFFF15, kISR = 0xFFFF16, kIPRA = 0xFFFF18;
// Word offsets (from 0xFFFF10) of ITU channel 0 and TSTR.
constexpr uint32_t kTSTR_w = 0x28, kTCR0_w = 0x2A, kTIER0_w = 0x2B, kTCNT0_w = 0x2C, kGRA0_w = 0x2D;

std::vector<int> acknowledged;
int record_ack(int line) {
  acknowledged.push_back(line);
  return 0;
}

// A machine spinning on BRA at 0x1000 with its stack in on-chip RAM and the
// vector `vector` pointing at kHandler.
struct Spinner : Machine {
  explicit Spinner(uint32_t vector, cpu_irq_callback ack = nullptr) : Machine(0, ack) {
    load(kStart, {0x40, 0xFE});  // BRA $
    poke32(vector * 4, kHandler);
    set(H8_ER7, kStack);
    set(H8_CCR, 0x00);
  }
};

TEST(H8Interrupts, IrqFlagIsGatedByIerAndTakenWithPcAndCcrStacked) {
  acknowledged.clear();
  Spinner m(12, &record_ack);  // IRQ0
  h8_register_w(kISCR, 0x01);   // IRQ0 on edges
  // BCLR #0,@ISR:8 ; RTE
  m.load(kHandler, {0x7F, 0x16, 0x72, 0x00, 0x56, 0x70});
  m.set(H8_CCR, 0x05);
  m.line(0, CPU_LINE_ASSERT);
  EXPECT_EQ(h8_register_r(kISR) & 1, 1u);
  m.run(40);
  EXPECT_EQ(m.pc(), kStart) << "IER clear: the flag waits";
  EXPECT_TRUE(acknowledged.empty());

  h8_register_w(kIER, 0x01);
  EXPECT_EQ(m.step(), 16);
  EXPECT_EQ(m.pc(), kHandler);
  EXPECT_EQ(m.er(7), kStack - 4);
  EXPECT_EQ(m.ram32(kStack - 4), 0x05001000u);  // CCR in the top byte, then the 24-bit PC
  EXPECT_EQ(m.ccr(), 0x85u);                     // I set; UI left alone with UE = 1
  EXPECT_EQ(acknowledged, std::vector<int>{0});

  m.line(0, CPU_LINE_CLEAR);
  EXPECT_EQ(m.step(), 8);   // BCLR on the flag
  EXPECT_EQ(m.step(), 10);  // RTE
  EXPECT_EQ(m.pc(), kStart);
  EXPECT_EQ(m.ccr(), 0x05u);
  EXPECT_EQ(m.er(7), kStack);
  m.run(40);
  EXPECT_EQ(acknowledged.size(), 1u) << "the handler cleared its flag";
}

TEST(H8Interrupts, LevelModeKeepsTheFlagWhileTheLineIsAsserted) {
  Spinner m(13);
  m.line(1, CPU_LINE_ASSERT);
  h8_register_w(kISR, 0x00);
  EXPECT_EQ(h8_register_r(kISR) & 2, 2u);
  m.line(1, CPU_LINE_CLEAR);
  h8_register_w(kISR, 0x00);
  EXPECT_EQ(h8_register_r(kISR) & 2, 0u);
}

TEST(H8Interrupts, MasksAndPrioritiesDecideWhatIsTaken) {
  const struct {
    const char* name;
    uint8_t syscr, ipra, ccr;
    bool taken;
    uint8_t ccr_after;
  } cases[] = {
      {"UE=1, I set", 0x0B, 0x80, 0x80, false, 0},
      {"UE=1, I clear", 0x0B, 0x00, 0x40, true, 0xC0},
      {"UE=0, priority 1 with I set", 0x03, 0x80, 0x80, true, 0xC0},
      {"UE=0, priority 1 with I and UI set", 0x03, 0x80, 0xC0, false, 0},
      {"UE=0, priority 0 with I set", 0x03, 0x00, 0x80, false, 0},
      {"UE=0, priority 0 with I clear", 0x03, 0x00, 0x00, true, 0xC0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Spinner m(12);
    h8_register_w(kSYSCR, k.syscr);
    h8_register_w(kIPRA, k.ipra);
    h8_register_w(kIER, 0x01);
    m.set(H8_CCR, k.ccr);
    m.line(0, CPU_LINE_ASSERT);
    m.step();
    EXPECT_EQ(m.pc(), k.taken ? kHandler : kStart);
    if (k.taken) {
      EXPECT_EQ(m.ccr(), k.ccr_after);
    }
  }

  // Two requests: priority 1 goes first, then the vector order.
  for (uint8_t ipra : {0x00, 0x40}) {
    Spinner m(12);
    m.poke32(13 * 4, kHandler + 0x100);
    h8_register_w(kIPRA, ipra);
    h8_register_w(kIER, 0x03);
    m.line(1, CPU_LINE_ASSERT);
    m.line(0, CPU_LINE_ASSERT);
    m.step();
    EXPECT_EQ(m.pc(), ipra ? kHandler + 0x100 : kHandler) << int(ipra);
  }
}

TEST(H8Interrupts, TrapaAndSleep) {
  Spinner m(10);  // TRAPA #2
  m.load(kStart, {0x57, 0x20});
  m.set(H8_CCR, 0x01);
  EXPECT_EQ(m.step(), 16);
  EXPECT_EQ(m.pc(), kHandler);
  EXPECT_EQ(m.ram32(kStack - 4), 0x01001002u);
  EXPECT_EQ(m.ccr(), 0x81u);

  Spinner s(12);
  s.load(kStart, {0x01, 0x80, 0x00, 0x00});  // SLEEP; NOP
  h8_register_w(kIER, 0x01);
  EXPECT_EQ(s.run(100), 100);
  EXPECT_EQ(s.pc(), kStart + 2) << "asleep after SLEEP";
  s.line(0, CPU_LINE_ASSERT);
  s.step();
  EXPECT_EQ(s.pc(), kHandler);
  EXPECT_EQ(s.ram32(kStack - 4) & 0xFFFFFF, kStart + 2);
}

TEST(H8OnChip, PortDataRegistersReachTheEnvironmentsPorts) {
  Machine m;
  pins.input[6] = 0xD0;
  // MOV.B @P6DR:8,R1L ; MOV.B R1L,@P3DR:8 ; MOV.B @P4DDR:8,R2L (held, no port)
  m.load(kStart, {0x29, 0xCB, 0x39, 0xC6, 0x2A, 0xC5});
  m.run(12);
  EXPECT_EQ(pins.log, (std::vector<PortAccess>{{false, 6, 0xD0}, {true, 3, 0xD0}}));
  EXPECT_EQ(m.er(1) & 0xFF, 0xD0u);
}

TEST(H8OnChip, WordAccessByOffsetWithByteMasks) {
  Machine m;
  h8_itu_w(kGRA0_w, 0x1234, 0);
  EXPECT_EQ(h8_itu_r(kGRA0_w, 0), 0x1234);
  EXPECT_EQ(h8_register_r(0xFFFF6A), 0x12u);
  h8_itu_w(kGRA0_w, 0xABCD, 0x00FF);  // the low byte is masked
  EXPECT_EQ(h8_itu_r(kGRA0_w, 0), 0xAB34);
  EXPECT_EQ(h8_itu_r(kGRA0_w, 0xFF00), 0x0034);
  EXPECT_EQ(h8_itu_r(0x78, 0), 0xFFFF) << "past 0xFFFFFF";
  // A program's word store reaches the same register through the board's map.
  m.load(kStart, {0x79, 0x01, 0x55, 0xAA, 0x6B, 0x81, 0xFF, 0x6A});  // MOV.W #0x55AA,R1 ; MOV.W R1,@0xFF6A:16
  m.run(10);
  EXPECT_EQ(h8_itu_r(kGRA0_w, 0), 0x55AA);
}

// The ITU on a test timer list at scale 1.0, with a 1 MHz processor.
class H8Itu : public testing::Test {
 protected:
  static constexpr int kClock = 1000000;
  void SetUp() override {
    emutimer_use_timer_list(&list);
    emutimer_init(kClock, cpu_get_info(&h8_3002_info, CPU_INFO_CYCLE_COUNTER).icount, 1.0);
  }
  void TearDown() override {
    emutimer_free_all();
    emutimer_use_timer_list(nullptr);
  }
  // A driver's time step.
  int run(Machine& m, int cycles) {
    emutimer_begin_slice(cycles);
    const int done = m.run(cycles);
    emutimer_advance(done);
    return done;
  }
  // What the scheduler does when the timer is due.
  static void fire(ssTimer* t) { t->fire_callback(t->fire_context); }
  ssTimerList list;
};

TEST_F(H8Itu, CompareMatchClearRaisesImiaEveryGraPlusOneCounts) {
  Spinner m(24);  // IMIA0
  h8_itu_w(kTCR0_w, 0x2300, 0);  // clear on GRA, system clock / 8
  h8_itu_w(kGRA0_w, 99, 0);
  h8_itu_w(kTIER0_w, 0x0100, 0);  // IMIEA
  EXPECT_EQ(list.Next(), nullptr) << "stopped channels arm nothing";
  h8_itu_w(kTSTR_w, 0x0100, 0);
  ssTimer* t = list.Next();
  ASSERT_NE(t, nullptr);
  EXPECT_NEAR(t->period, 800e-6, 1e-12);  // (99 + 1) counts of 8 states

  EXPECT_EQ(run(m, 400), 400);
  EXPECT_EQ(h8_itu_r(kTCNT0_w, 0), 50);
  EXPECT_EQ(run(m, 400), 400);
  EXPECT_EQ(m.pc(), kStart) << "nothing before the timer is due";
  fire(t);
  EXPECT_EQ(h8_register_r(0xFFFF67) & 1, 1u) << "IMFA";
  EXPECT_EQ(h8_itu_r(kTCNT0_w, 0), 0);
  EXPECT_NEAR(t->period, 800e-6, 1e-12);
  m.step();
  EXPECT_EQ(m.pc(), kHandler);
}

TEST_F(H8Itu, FreeRunningChannelMatchesThenOverflows) {
  Spinner m(26);  // OVI0
  h8_itu_w(kTCR0_w, 0x0100, 0);  // free-running, system clock / 2
  h8_itu_w(kGRA0_w, 99, 0);
  h8_itu_w(kTIER0_w, 0x0400, 0);  // OVIE only
  h8_itu_w(kTSTR_w, 0x0100, 0);
  ssTimer* t = list.Next();
  ASSERT_NE(t, nullptr);
  EXPECT_NEAR(t->period, 200e-6, 1e-12);
  run(m, 200);
  fire(t);
  EXPECT_EQ(h8_register_r(0xFFFF67) & 7, 1u) << "IMFA without its interrupt";
  EXPECT_EQ(h8_itu_r(kTCNT0_w, 0), 100);
  EXPECT_NEAR(t->period, 65436 * 2e-6, 1e-9);  // on to 0xFFFF
  m.step();
  EXPECT_EQ(m.pc(), kStart);
  fire(t);
  EXPECT_EQ(h8_register_r(0xFFFF67) & 7, 7u) << "OVF, and IMFB: GRB is 0xFFFF from reset";
  EXPECT_EQ(h8_itu_r(kTCNT0_w, 0), 0);
  m.step();
  EXPECT_EQ(m.pc(), kHandler);
}

}  // namespace
