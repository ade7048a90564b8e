// MN10200 interrupts as the Taito ZN board drives them: a pulsed line taken
// once, a level line requesting while asserted, group enables and levels
// against the PSW, IAGR, NMI, a handler that clears its request through the
// on-chip byte functions, a nested execute call, the 8-bit timers, and the
// port registers.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/cpu/kit/mn10200/harness.h"

namespace {

using namespace mn10200_test;


// The handler counts its entries in the first RAM byte.
// Reset jumps to 0x080100, which sets the stack, enables groups 8 and 9 (the
// IRQ0 and IRQ1 pins) at level 1, sets IE with mask 7 and spins. The handler
// at 0x080008 counts, clears both pins' requests and returns.
void load_board_program(const Machine& m, uint8_t enable = 0x11) {
  m.load(0x080000, {0xFC, 0xFD, 0x00});  // JMP 0x080100
  m.load(0x080008, counting_handler({
                       0x80, 0x00,                    // MOV 0,D0
                       0xC4, 0x50, 0xFC,              // MOVB D0,(0xFC50): group 8 requests
                       0xC4, 0x52, 0xFC,              // MOVB D0,(0xFC52): group 9 requests
                       0xEB,                          // RTI
                   }));
  m.load(0x080100, {
                       0xF4, 0x77, 0x00, 0x00, 0x41,  // MOV 0x410000,A3
                       0x85, enable,                  // MOV enable,D1
                       0xC5, 0x51, 0xFC,              // MOVB D1,(0xFC51): IE and level of group 8
                       0xC5, 0x53, 0xFC,              // MOVB D1,(0xFC53): group 9
                       0xF7, 0x14, 0x00, 0x0F,        // OR 0x0F00,PSW: IE, mask 7
                       0xEA, 0xFE,                    // BRA $
                   });
}

TEST(MN10200Interrupts, PulsedLineIsTakenOnceAndTheHandlerClearsItsRequest) {
  Machine m;
  load_board_program(m);
  m.run(100);
  ASSERT_EQ(m.pc(), 0x080111u);
  m.line(0, CPU_LINE_ASSERT);
  m.line(0, CPU_LINE_CLEAR);  // no cycles between: the request flag holds it
  EXPECT_EQ(mn10200_onchip_r(0x50) & 1, 1u);
  EXPECT_EQ(m.step(), 7);
  EXPECT_EQ(m.pc(), 0x080008u);
  EXPECT_EQ(m.reg(MN10200_IAGR), 16) << "group 8, times two";
  EXPECT_EQ(m.psw() & 0x0F00, 0x0900u) << "IE kept, mask at the group's level";
  EXPECT_EQ(m.ram16(0x40FFFA), 0x0F00u) << "stacked PSW";
  EXPECT_EQ(m.ram24(0x40FFFC), 0x080111u) << "stacked PC";
  m.run(1000);
  EXPECT_EQ(m.mem[0], 1) << "taken once";
  EXPECT_EQ(m.pc(), 0x080111u);
  EXPECT_EQ(m.psw() & 0x0F00, 0x0F00u) << "RTI restored the PSW";
  EXPECT_EQ(m.a(3), 0x410000u);
}

TEST(MN10200Interrupts, LevelLineRequestsWhileAsserted) {
  Machine m;
  load_board_program(m);
  m.run(100);
  m.line(1, CPU_LINE_ASSERT);
  m.run(300);
  const int while_asserted = m.mem[0];
  EXPECT_GT(while_asserted, 3) << "the flag cannot be cleared under a held pin";
  m.line(1, CPU_LINE_CLEAR);
  m.run(300);
  EXPECT_LE(m.mem[0], while_asserted + 1) << "the next clear sticks";
  const int after = m.mem[0];
  m.run(300);
  EXPECT_EQ(m.mem[0], after);
}

TEST(MN10200Interrupts, GroupEnableLevelAndPswDecide) {
  const struct {
    const char* name;
    uint8_t enable;  // high byte of group 8's control register
    uint16_t psw;
    bool taken;
  } cases[] = {
      {"enabled, level 1 under mask 7", 0x11, 0x0F00, true},
      {"request not enabled", 0x10, 0x0F00, false},
      {"IE clear", 0x11, 0x0700, false},
      {"level equal to the mask", 0x31, 0x0B00, false},
      {"level below the mask", 0x21, 0x0B00, true},
      {"level 7 never", 0x71, 0x0F00, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Machine m;
    load_board_program(m, k.enable);
    m.run(100);
    m.set(MN10200_PSW, k.psw);
    m.line(0, CPU_LINE_ASSERT);
    m.step();
    EXPECT_EQ(m.pc(), k.taken ? 0x080008u : 0x080111u);
  }
}

TEST(MN10200Interrupts, NmiIsTakenWithInterruptsDisabled) {
  Machine m;
  load_board_program(m);
  m.run(100);
  m.set(MN10200_PSW, 0);
  m.line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  EXPECT_EQ(m.reg(MN10200_NMICR) & 1, 1);
  m.step();
  EXPECT_EQ(m.pc(), 0x080008u);
  EXPECT_EQ(m.reg(MN10200_IAGR), 0);
  m.run(200);
  EXPECT_EQ(m.mem[0], 1) << "an NMI is an edge: taken once while the pin stays asserted";
}

// A port of a peripheral whose callback runs the processor again, as the
// TMS57002's EMPTY callback does from inside the sound program's write.
int nested_result = -1;
void reentrant_write(uint32_t, uint32_t) {
  nested_result = cpu_get_info(&mn10200_info, CPU_INFO_EXECUTE).execute(20);
  cpu_set_input_line(&mn10200_info, 0, CPU_LINE_ASSERT);
  cpu_set_input_line(&mn10200_info, 0, CPU_LINE_CLEAR);
}

TEST(MN10200Interrupts, NestedExecuteRunsNothingAndItsLineActsNext) {
  Machine m;
  load_board_program(m);
  m.load(0x080111, {0xF4, 0x75, 0x00, 0x00, 0x42,  // MOV 0x420000,A1
                    0x14,                          // MOVB D0,(A1): the reentrant port
                    0xEA, 0xFE});                  // BRA $
  cpumem_install_write(0x420000, 0x420000, &reentrant_write);
  cpumem_finish_map();
  nested_result = -1;
  m.run(300);
  EXPECT_EQ(nested_result, 0);
  EXPECT_EQ(m.mem[0], 1);
  EXPECT_EQ(m.ram24(0x40FFFC), 0x080117u) << "taken right after the writing instruction";
  EXPECT_EQ(m.pc(), 0x080117u);
}

TEST(MN10200OnChip, EightBitTimerUnderflowsEveryBasePlusOneCounts) {
  for (const auto& [mode, divider] : {std::pair{0x80, 1}, std::pair{0x81, 4}}) {
    SCOPED_TRACE(divider);
    Machine m;
    m.load(kProgram, {0xEA, 0xFE});  // BRA $ (3 cycles)
    mn10200_onchip_w(0x210, 9);      // TM0BR
    EXPECT_EQ(mn10200_onchip_r(0x200), 9) << "a stopped timer loads its base";
    mn10200_onchip_w(0x220, static_cast<uint8_t>(mode));
    m.run(10 * divider - 1);  // a multiple of the loop's 3 cycles
    EXPECT_EQ(mn10200_onchip_r(0x44) & 1, 0u) << "group 2 request";
    m.run(3);
    EXPECT_EQ(mn10200_onchip_r(0x44) & 1, 1u);
  }
}

TEST(MN10200OnChip, RegistersWithoutBehaviourHoldWhatIsWritten) {
  Machine m;
  mn10200_onchip_w(0x180, 0xA5);
  EXPECT_EQ(mn10200_onchip_r(0x180), 0xA5);
  mn10200_onchip_w(0x0E, 0x22);
  EXPECT_EQ(mn10200_onchip_r(0x0E), 0) << "IAGR is read-only";
  EXPECT_EQ(mn10200_onchip_r(0x400), 0);
}

// The ports through the program's own moves: a byte to P1OUT goes to port 1
// of the environment and reads back as the latch; a word to P2OUT writes
// ports 2 and 3; P4IN asks port 4; the direction register only holds.
std::vector<kit_test::PortAccess> port_log;
uint8_t record_port_read(uint16_t port) {
  port_log.push_back({false, port, 0});
  return static_cast<uint8_t>(0xA0 | port);
}
void record_port_write(uint16_t port, uint8_t value) { port_log.push_back({true, port, value}); }

TEST(MN10200OnChip, PortRegistersReachThePortSpace) {
  Machine m;
  cpumem_set_port_read(&record_port_read);
  cpumem_set_port_write(&record_port_write);
  port_log.clear();
  m.load(0x080000, {
                       0x80, 0x02,              // MOV 2,D0
                       0xC4, 0xC1, 0xFF,        // MOVB D0,(0xFFC1): P1OUT
                       0xCE, 0xC1, 0xFF,        // MOVBU (0xFFC1),D2: the latch
                       0xF8, 0x34, 0x12,        // MOV 0x1234,D0
                       0xC0, 0xC2, 0xFF,        // MOV D0,(0xFFC2): P2OUT and P3OUT
                       0xCD, 0xD4, 0xFF,        // MOVBU (0xFFD4),D1: P4IN
                       0xC4, 0xE1, 0xFF,        // MOVB D0,(0xFFE1): P1DIR
                       0xEA, 0xFE,              // BRA $
                   });
  m.run(60);
  using kit_test::PortAccess;
  EXPECT_EQ(port_log, (std::vector<PortAccess>{{true, 1, 0x02}, {true, 2, 0x34}, {true, 3, 0x12}, {false, 4, 0}}));
  EXPECT_EQ(m.d(0), 0x1234u);
  EXPECT_EQ(m.d(1), 0xA4u) << "P4IN as port 4 answered";
  EXPECT_EQ(m.d(2), 0x02u) << "P1OUT read back";
  EXPECT_EQ(mn10200_onchip_r(MN10200_PORT_OUT + 1), 0x02);
  EXPECT_EQ(mn10200_onchip_r(0x3E1), 0x34) << "P1DIR holds";
  cpumem_set_port_read(nullptr);
  cpumem_set_port_write(nullptr);
}

}  // namespace
