// HuC6280: bank mapping, block transfers, speed modes and cycle counts, the
// T flag, the interrupt controller and the on-chip timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cpu/kit/h6280/harness.h"

namespace {

constexpr uint16_t kCode = 0xF009;  // first byte after the standard prologue

TEST(H6280Banking, ResetStartsWithBankZeroVectorsAndClearedMprs) {
  BoardH6280 b;
  b.load(0x1000, {0xEA});
  b.vector(0xFFFE, 0xF000);
  for (int i = 0; i < 8; ++i) b.set_reg(H6280_MPR0 + i, 0x55);
  cpu_get_info(&h6280_info, CPU_INFO_RESET).reset();
  EXPECT_EQ(b.pc(), 0xF000);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b.reg(H6280_MPR0 + i), 0) << "MPR" << i;
  EXPECT_EQ(b.step(), 2 * 4) << "reset selects low speed: four clocks per cycle";
}

TEST(H6280Banking, TamMapsLogicalPagesTo21BitPhysicalAddresses) {
  BoardH6280 b;
  b.rom[0x0A010] = 0x77;   // physical page 5, offset 0x0010
  b.rom[0xFE123] = 0x99;   // physical page 0x7F
  b.reset_with_standard_map({
      0xA9, 0x05, 0x53, 0x04,  // LDA #$05; TAM #$04   (MPR2 = 5)
      0xAD, 0x10, 0x40,        // LDA $4010            (physical 0x00A010)
      0x85, 0x00,              // STA $00              (zero page: physical 0x1F0000)
      0xA9, 0x7F, 0x53, 0x30,  // LDA #$7F; TAM #$30   (MPR4 and MPR5 = 0x7F)
      0xAE, 0x23, 0xA1,        // LDX $A123            (physical 0x0FE123)
      0x43, 0x20,              // TMA #$20             (A = MPR5)
  });
  for (int i = 0; i < 8; ++i) b.step();
  EXPECT_EQ(b.zp(0x00), 0x77);
  EXPECT_EQ(b.reg(H6280_X), 0x99);
  EXPECT_EQ(b.reg(H6280_A), 0x7F);
  EXPECT_EQ(b.reg(H6280_MPR0 + 2), 0x05);
  EXPECT_EQ(b.reg(H6280_MPR0 + 4), 0x7F);
  EXPECT_EQ(b.reg(H6280_MPR0 + 5), 0x7F);
  EXPECT_EQ(b.reg(H6280_MPR0 + 1), 0xF8);
}

TEST(H6280Banking, StackAndZeroPageLiveInLogicalPage20) {
  BoardH6280 b;
  b.reset_with_standard_map({
      0xA2, 0x80, 0x9A,  // LDX #$80; TXS
      0xA9, 0x42, 0x48,  // LDA #$42; PHA        (physical 0x1F0180)
      0x20, 0x00, 0xF1,  // JSR $F100
  });
  b.load(0x1100, {0xEA});
  for (int i = 0; i < 5; ++i) b.step();
  EXPECT_EQ(b.ram[0x180], 0x42);
  EXPECT_EQ(b.ram[0x17F], 0xF0) << "return address high byte";
  EXPECT_EQ(b.ram[0x17E], 0x11) << "address of the JSR's last byte (0xF011)";
  EXPECT_EQ(b.pc(), 0xF100);
  EXPECT_EQ(cpu_get_int(&h6280_info, CPU_INFO_SP), 0x217D);
}

// ---- Block transfers --------------------------------------------------------------

std::vector<std::pair<uint32_t, uint8_t>> g_writes;
void record_write(uint32_t address, uint32_t value) { g_writes.emplace_back(address, static_cast<uint8_t>(value)); }

struct BlockCase {
  const char* name;
  uint8_t opcode;
  uint16_t source, destination;
  std::vector<std::pair<uint32_t, uint8_t>> writes;  // physical address, byte, in order
};

// Source bytes 1, 2, 3, 4 at logical 0x4000 (physical 0x00A000); the
// destination page logical 0x6000 is physical 0x0E0000, recorded by a handler.
const BlockCase block_cases[] = {
    {"tii", 0x73, 0x4000, 0x6000, {{0xE0000, 1}, {0xE0001, 2}, {0xE0002, 3}, {0xE0003, 4}}},
    {"tdd", 0xC3, 0x4003, 0x6003, {{0xE0003, 4}, {0xE0002, 3}, {0xE0001, 2}, {0xE0000, 1}}},
    {"tin", 0xD3, 0x4000, 0x6000, {{0xE0000, 1}, {0xE0000, 2}, {0xE0000, 3}, {0xE0000, 4}}},
    {"tia", 0xE3, 0x4000, 0x6000, {{0xE0000, 1}, {0xE0001, 2}, {0xE0000, 3}, {0xE0001, 4}}},
    {"tai", 0xF3, 0x4000, 0x6000, {{0xE0000, 1}, {0xE0001, 2}, {0xE0002, 1}, {0xE0003, 2}}},
};

class BlockTransfer : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockTransfer, MovesInOrderKeepsRegistersAndCounts17Plus6PerByte) {
  const BlockCase& t = GetParam();
  BoardH6280 b;
  cpumem_install_write(0x0E0000, 0x0E1FFF, &record_write);
  cpumem_finish_map();
  b.load(0x0A000, {1, 2, 3, 4});
  b.reset_with_standard_map({
      0xA9, 0x05, 0x53, 0x04,  // MPR2 = 5 (source)
      0xA9, 0x70, 0x53, 0x08,  // MPR3 = 0x70 (destination)
      0xA2, 0x11, 0xA0, 0x22, 0xA9, 0x33,  // X, Y, A = 0x11, 0x22, 0x33
      t.opcode, static_cast<uint8_t>(t.source), static_cast<uint8_t>(t.source >> 8),
      static_cast<uint8_t>(t.destination), static_cast<uint8_t>(t.destination >> 8), 0x04, 0x00,
  });
  for (int i = 0; i < 7; ++i) b.step();
  const uint8_t s = static_cast<uint8_t>(b.reg(H6280_S));
  g_writes.clear();
  EXPECT_EQ(b.step(), 17 + 6 * 4);
  EXPECT_EQ(g_writes, t.writes);
  EXPECT_EQ(b.reg(H6280_X), 0x11);
  EXPECT_EQ(b.reg(H6280_Y), 0x22);
  EXPECT_EQ(b.reg(H6280_A), 0x33);
  EXPECT_EQ(b.reg(H6280_S), s);
  // Y, A and X were kept on the stack during the move.
  EXPECT_EQ(b.ram[0x100 + s], 0x22);
  EXPECT_EQ(b.ram[0x100 + static_cast<uint8_t>(s - 1)], 0x33);
  EXPECT_EQ(b.ram[0x100 + static_cast<uint8_t>(s - 2)], 0x11);
  EXPECT_EQ(b.pc(), kCode + 21);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockTransfer, ::testing::ValuesIn(block_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(H6280BlockTransfer, LengthZeroMoves64K) {
  BoardH6280 b;
  b.reset_with_standard_map({0x73, 0x00, 0x40, 0x00, 0x60, 0x00, 0x00});  // TII $4000,$6000,#0
  EXPECT_EQ(b.step(), 17 + 6 * 65536);
}

void raise_irq1(uint32_t, uint32_t) { cpu_set_input_line(&h6280_info, H6280_IRQ1, CPU_LINE_ASSERT); }

TEST(H6280BlockTransfer, InterruptRaisedDuringTheMoveWaitsForItsEnd) {
  BoardH6280 b;
  cpumem_install_write(0x0E0000, 0x0E1FFF, &raise_irq1);
  cpumem_finish_map();
  b.vector(0xFFF8, 0xF200);
  b.load(0x1200, {0xEA});
  b.reset_with_standard_map({
      0xA9, 0x70, 0x53, 0x08,                    // MPR3 = 0x70: the first write raises IRQ1
      0x58,                                      // CLI
      0x73, 0x00, 0x40, 0x00, 0x60, 0x10, 0x00,  // TII $4000, $6000, #16
  });
  for (int i = 0; i < 3; ++i) b.step();
  EXPECT_EQ(b.step(), 17 + 6 * 16);
  EXPECT_EQ(b.pc(), kCode + 12) << "the move ran to its end";
  b.step();
  EXPECT_EQ(b.reg(H6280_PC), 0xF201) << "then the interrupt, and the handler's first NOP";
}

// ---- Cycles, speed, T flag ----------------------------------------------------------

struct CycleCase {
  const char* name;
  std::vector<uint8_t> code;
  uint8_t p;
  int cycles;  // in high speed
};

constexpr uint8_t kD = 0x08, kZ = 0x02, kT = 0x20;

const CycleCase cycle_cases[] = {
    {"lda_abs", {0xAD, 0x00, 0x40}, 0, 5},
    {"lda_absx_no_page_penalty", {0xBD, 0xFF, 0x40}, 0, 5},
    {"lda_izy", {0xB1, 0x10}, 0, 7},
    {"sta_abs", {0x8D, 0x00, 0x20}, 0, 5},
    {"inc_abs", {0xEE, 0x00, 0x20}, 0, 7},
    {"bne_not_taken", {0xD0, 0x10}, kZ, 2},
    {"bne_taken", {0xD0, 0x10}, 0, 4},
    {"bra", {0x80, 0x10}, 0, 4},
    {"bsr", {0x44, 0x10}, 0, 8},
    {"bbr0_taken", {0x0F, 0x10, 0x10}, 0, 8},
    {"bbs0_not_taken", {0x8F, 0x10, 0x10}, 0, 6},
    {"jsr", {0x20, 0x00, 0xF1}, 0, 7},
    {"tam", {0x53, 0x04}, 0, 5},
    {"tma", {0x43, 0x04}, 0, 4},
    {"st0", {0x03, 0x05}, 0, 4},
    {"tst_abs", {0x93, 0x01, 0x00, 0x40}, 0, 8},
    {"sax", {0x22}, 0, 3},
    {"adc_decimal", {0x69, 0x01}, kD, 3},
    {"adc_t_mode", {0x69, 0x01}, kT, 5},
    {"ora_t_mode_zp", {0x05, 0x10}, kT, 7},
    {"undefined_nop", {0x33}, 0, 2},
};

class H6280Cycles : public ::testing::TestWithParam<CycleCase> {};

TEST_P(H6280Cycles, MatchTheTableInHighSpeedAndQuadrupleInLowSpeed) {
  const CycleCase& t = GetParam();
  for (bool high : {true, false}) {
    SCOPED_TRACE(high ? "high speed" : "low speed");
    BoardH6280 b;
    std::vector<uint8_t> code = t.code;
    if (!high) code.insert(code.begin(), 0x54);  // CSL
    b.reset_with_standard_map({});
    for (size_t i = 0; i < code.size(); ++i) b.rom[0x1009 + i] = code[i];
    if (!high) b.step();
    b.set_reg(H6280_P, t.p);
    EXPECT_EQ(b.step(), high ? t.cycles : 4 * t.cycles);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, H6280Cycles, ::testing::ValuesIn(cycle_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TModeCase {
  const char* name;
  uint8_t opcode;  // immediate form
  uint8_t zp_in, operand, zp_out;
};

const TModeCase t_cases[] = {
    {"ora", 0x09, 0x0F, 0xF0, 0xFF},
    {"and", 0x29, 0x3C, 0x0F, 0x0C},
    {"eor", 0x49, 0xFF, 0x0F, 0xF0},
    {"adc", 0x69, 0x20, 0x05, 0x25},
};

class TMode : public ::testing::TestWithParam<TModeCase> {};

TEST_P(TMode, SetMakesTheNextAluOpWorkOnZeroPageAtX) {
  const TModeCase& t = GetParam();
  BoardH6280 b;
  b.reset_with_standard_map({
      0xA2, 0x10, 0xA9, 0x81,       // LDX #$10; LDA #$81
      0xF4, t.opcode, t.operand,    // SET; op #operand   -> on zp $10
      t.opcode, 0x00,               // op #$00            -> on A again
  });
  b.zp(0x10) = t.zp_in;
  for (int i = 0; i < 4; ++i) b.step();
  EXPECT_EQ(b.zp(0x10), t.zp_out);
  EXPECT_EQ(b.reg(H6280_A), 0x81) << "A untouched by the T-mode op";
  EXPECT_EQ(b.reg(H6280_P) & 0x20, 0) << "T lasts one instruction";
  const uint8_t zp_after = b.zp(0x10);
  b.step();
  EXPECT_EQ(b.zp(0x10), zp_after) << "the following op works on A";
}

INSTANTIATE_TEST_SUITE_P(Cases, TMode, ::testing::ValuesIn(t_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(H6280Instructions, SwapsClearsTstAndStorePorts) {
  BoardH6280 b;
  b.reset_with_standard_map({
      0xA9, 0x01, 0xA2, 0x02, 0xA0, 0x03,  // A, X, Y = 1, 2, 3
      0x22, 0x42, 0x02,                    // SAX; SAY; SXY  -> A=3 X=2 Y=1
      0x03, 0x05, 0x13, 0x34, 0x23, 0x12,  // ST0 #$05; ST1 #$34; ST2 #$12
      0x83, 0x40, 0x10,                    // TST #$40, $10
      0x62, 0x82,                          // CLA; CLX
  });
  b.zp(0x10) = 0xC0;
  for (int i = 0; i < 3; ++i) b.step();
  for (int i = 0; i < 3; ++i) b.step();
  EXPECT_EQ(b.reg(H6280_A), 3);
  EXPECT_EQ(b.reg(H6280_X), 2);
  EXPECT_EQ(b.reg(H6280_Y), 1);
  for (int i = 0; i < 3; ++i) b.step();
  const std::vector<std::pair<uint16_t, uint8_t>> ports = {{0, 0x05}, {2, 0x34}, {3, 0x12}};
  EXPECT_EQ(b.port_writes, ports);
  b.step();
  EXPECT_EQ(b.reg(H6280_P) & 0xC2, 0xC0) << "N, V from memory; Z clear since #$40 & $C0 != 0";
  b.step();
  b.step();
  EXPECT_EQ(b.reg(H6280_A), 0);
  EXPECT_EQ(b.reg(H6280_X), 0);
  EXPECT_EQ(b.reg(H6280_P) & 0x02, 0) << "CLA/CLX leave the flags alone";
}

// Flags where the HuC6280 differs from the 65C02 (Hudson's instruction
// table): TSB/TRB take N and V from the memory byte and BIT #imm from the
// immediate; decimal ADC/SBC leave V alone and SBC corrects each digit on its
// own, so a non-BCD low digit does not borrow again from the high one.
TEST(H6280Instructions, FlagsThatDifferFromThe65C02) {
  constexpr uint8_t N = 0x80, V = 0x40, D = 0x08, Z = 0x02, C = 0x01;
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t a, p, mem;  // mem: zero page $10
    uint8_t a_after, p_after, mem_after;
  } cases[] = {
      {"TSB: N V from M, Z from A & M", {0x04, 0x10}, 0x01, 0, 0xC0, 0x01, N | V | Z, 0xC1},
      {"TSB: V only", {0x04, 0x10}, 0x41, N | Z, 0x41, 0x41, V, 0x41},
      {"TRB abs: N from M", {0x1C, 0x10, 0x20}, 0x80, V, 0x80, 0x80, N, 0x00},
      {"BIT #$C0", {0x89, 0xC0}, 0x00, 0, 0, 0x00, N | V | Z, 0},
      {"BIT #$00 clears N V", {0x89, 0x00}, 0xFF, N | V, 0, 0xFF, Z, 0},
      {"ADC decimal 79+01 leaves V clear", {0x69, 0x01}, 0x79, D, 0, 0x80, D | N, 0},
      {"ADC decimal 12+34 leaves V set", {0x69, 0x34}, 0x12, D | V, 0, 0x46, D | V, 0},
      {"ADC decimal 99+01 carries", {0x69, 0x01}, 0x99, D, 0, 0x00, D | Z | C, 0},
      {"SBC decimal 80-01 leaves V clear", {0xE9, 0x01}, 0x80, D | C, 0, 0x79, D | C, 0},
      {"SBC decimal 00-01 borrows", {0xE9, 0x01}, 0x00, D | C, 0, 0x99, D | N, 0},
      // 0 - F = -15: the low digit becomes (-15 - 6) & F = B, borrowing once: 0x0B.
      {"SBC decimal 10-0F", {0xE9, 0x0F}, 0x10, D | C, 0, 0x0B, D | C, 0},
      // 0 - A - 1 = -11: low digit (-17) & F = F; high digit 2 - 0 - 1 = 1.
      {"SBC decimal 20-0A-1", {0xE9, 0x0A}, 0x20, D, 0, 0x1F, D | C, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BoardH6280 b;
    b.reset_with_standard_map({});
    for (size_t i = 0; i < k.code.size(); ++i) b.rom[0x1009 + i] = k.code[i];
    b.set_reg(H6280_A, k.a);
    b.set_reg(H6280_P, k.p);
    b.zp(0x10) = k.mem;
    b.step();
    EXPECT_EQ(b.reg(H6280_A), k.a_after);
    EXPECT_EQ(b.reg(H6280_P), k.p_after);
    EXPECT_EQ(b.zp(0x10), k.mem_after);
  }
}

// TMA with several bits set puts the OR of the selected MPRs on the bus.
TEST(H6280Instructions, TmaOfSeveralMprsOrsThem) {
  BoardH6280 b;
  b.reset_with_standard_map({
      0xA9, 0x05, 0x53, 0x04,  // LDA #$05; TAM #$04 (MPR2 = 5; MPR1 = F8)
      0x43, 0x06,              // TMA #$06
  });
  for (int i = 0; i < 3; ++i) b.step();
  EXPECT_EQ(b.reg(H6280_A), 0xFD);
}

// ---- Interrupts ------------------------------------------------------------------------

std::vector<int> g_acks;
int ack_and_clear(int line) {
  g_acks.push_back(line);
  cpu_set_input_line(&h6280_info, line, CPU_LINE_CLEAR);
  return 0;
}

// Handlers at logical 0xF200 (IRQ2/BRK), 0xF210 (IRQ1), 0xF220 (timer),
// 0xF230 (NMI): each counts in zero page ($01..$04) and returns.
void install_handlers(BoardH6280& b, bool ack_timer) {
  b.vector(0xFFF6, 0xF200);
  b.vector(0xFFF8, 0xF210);
  b.vector(0xFFFA, 0xF220);
  b.vector(0xFFFC, 0xF230);
  b.load(0x1200, {0xE6, 0x01, 0x40});
  b.load(0x1210, {0xE6, 0x02, 0x40});
  if (ack_timer) {
    b.load(0x1220, {0xE6, 0x03, 0x8D, 0x03, 0x14, 0x40});  // INC $03; STA $1403 (acknowledge); RTI
  } else {
    b.load(0x1220, {0xE6, 0x03, 0x40});
  }
  b.load(0x1230, {0xE6, 0x04, 0x40});
}

TEST(H6280Interrupts, PriorityIsTimerThenIrq1ThenIrq2) {
  g_acks.clear();
  BoardH6280 b(&ack_and_clear);
  install_handlers(b, false);
  b.reset_with_standard_map({0x80, 0xFE});  // BRA *
  b.line(H6280_IRQ2, CPU_LINE_ASSERT);
  b.line(H6280_IRQ1, CPU_LINE_ASSERT);
  b.line(H6280_TIMER, CPU_LINE_ASSERT);
  b.execute(100);
  EXPECT_TRUE(g_acks.empty()) << "I is set after reset";
  b.set_reg(H6280_P, 0);
  b.execute(200);
  EXPECT_EQ(g_acks, (std::vector<int>{H6280_TIMER, H6280_IRQ1, H6280_IRQ2}));
  EXPECT_EQ(b.zp(1), 1);
  EXPECT_EQ(b.zp(2), 1);
  EXPECT_EQ(b.zp(3), 1);
}

TEST(H6280Interrupts, DisableRegisterMasksALineButStatusShowsIt) {
  BoardH6280 b;
  install_handlers(b, false);
  b.reset_with_standard_map({
      0xA9, 0x02, 0x8D, 0x02, 0x14,  // LDA #$02; STA $1402 (disable IRQ1)
      0x58, 0x80, 0xFE,              // CLI; BRA *
  });
  b.execute(50);
  b.line(H6280_IRQ1, CPU_LINE_ASSERT);
  b.execute(100);
  EXPECT_EQ(b.zp(2), 0);
  EXPECT_EQ(h6280_irq_read(2), 0x02);
  EXPECT_EQ(h6280_irq_read(3), H6280_INT_IRQ1);
  h6280_irq_write(2, 0x00);
  b.execute(20);
  EXPECT_GE(b.zp(2), 1) << "taken once unmasked (level: again while asserted)";
}

TEST(H6280Interrupts, EveryNmiAssertIsTakenAndBrkUsesIrq2Vector) {
  BoardH6280 b;
  install_handlers(b, false);
  b.reset_with_standard_map({0x80, 0xFE});
  b.line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  b.execute(50);
  b.line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  b.execute(50);
  EXPECT_EQ(b.zp(4), 2);

  BoardH6280 c;
  c.vector(0xFFF6, 0xF200);
  c.load(0x1200, {0x68, 0x85, 0x20, 0x80, 0xFE});  // PLA; STA $20; BRA *
  c.reset_with_standard_map({0xF8, 0x00, 0x00});   // SED; BRK
  c.execute(60);
  EXPECT_EQ(c.pc(), 0xF203);
  EXPECT_EQ(c.zp(0x20) & 0x18, 0x18) << "B and D in the pushed status";
  EXPECT_EQ(c.reg(H6280_P) & 0x0C, 0x04) << "I set, D cleared on entry";
}

TEST(H6280Timer, OnChipTimerFiresEveryReloadPlusOneTimes1024Clocks) {
  BoardH6280 b;
  install_handlers(b, true);
  b.reset_with_standard_map({
      0xA9, 0x02, 0x8D, 0x00, 0x0C,  // LDA #$02; STA $0C00  (reload 2)
      0xA9, 0x01, 0x8D, 0x01, 0x0C,  // LDA #$01; STA $0C01  (start)
      0x58, 0x80, 0xFE,              // CLI; BRA *
  });
  b.step();
  b.step();
  b.step();
  b.step();  // timer started here
  const int period = 3 * H6280_TIMER_PRESCALE;
  int run = 0;
  while (run < period - 64) run += b.execute(16);
  EXPECT_EQ(b.zp(3), 0) << "not before one period";
  while (run < 10 * period + 64) run += b.execute(16);
  EXPECT_EQ(b.zp(3), 10);
  EXPECT_EQ(h6280_irq_read(3) & H6280_INT_TIMER, 0) << "acknowledged";
  EXPECT_EQ(h6280_timer_read(1), 1);
}

TEST(H6280Timer, UnacknowledgedTimerRequestStays) {
  BoardH6280 b;
  install_handlers(b, false);
  b.reset_with_standard_map({0x80, 0xFE});
  h6280_timer_write(0, 0);
  h6280_timer_write(1, 1);
  b.execute(2 * H6280_TIMER_PRESCALE);
  EXPECT_EQ(h6280_irq_read(3), H6280_INT_TIMER) << "I is set: pending";
  h6280_irq_write(3, 0);
  EXPECT_EQ(h6280_irq_read(3), 0);
}

int32_t* g_counter;
void end_run(uint32_t, uint32_t) { *g_counter = 0; }

TEST(H6280Timer, CountsInstructionClocksWhenAHandlerEndsTheRun) {
  BoardH6280 b;
  g_counter = cpu_get_info(&h6280_info, CPU_INFO_CYCLE_COUNTER).icount;
  cpumem_install_write(0x0E0000, 0x0E1FFF, &end_run);
  cpumem_finish_map();
  b.reset_with_standard_map({
      0xA9, 0x70, 0x53, 0x08,  // MPR3 = 0x70
      0x8D, 0x00, 0x60,        // loop: STA $6000 (ends the run): 5 cycles
      0x80, 0xFB,              // BRA loop: 4 cycles
  });
  b.step();
  b.step();
  h6280_timer_write(0, 0);  // fires every 1024 clocks
  h6280_timer_write(1, 1);
  int fired = 0;
  for (int i = 0; i < 2000; ++i) {  // 1000 loops of 9 clocks
    b.step();
    if (h6280_irq_read(3) & H6280_INT_TIMER) {
      ++fired;
      h6280_irq_write(3, 0);
    }
  }
  EXPECT_EQ(fired, 9000 / 1024);
}

TEST(H6280Timer, BoardModelledTimerLineIsClearedByAcknowledge) {
  BoardH6280 b;
  install_handlers(b, true);
  b.reset_with_standard_map({0x58, 0x80, 0xFE});  // CLI; BRA *
  b.execute(20);
  b.line(H6280_TIMER, CPU_LINE_ASSERT);
  b.execute(100);
  EXPECT_EQ(b.zp(3), 1);
  EXPECT_EQ(cpu_input_state(&h6280_info, H6280_TIMER), CPU_LINE_CLEAR);
}

TEST(H6280Info, RegistersTextAndContextSwap) {
  BoardH6280 b;
  b.reset_with_standard_map({0xE8, 0xE8, 0xE8});
  char text[CPU_INFO_TEXT_SIZE];
  cpu_info_value v{};
  v.text = text;
  h6280_info(CPU_INFO_REGISTER_TEXT + H6280_MPR0 + 1, &v);
  EXPECT_STREQ(text, "MPR1:F8");
  h6280_info(CPU_INFO_NAME, &v);
  EXPECT_STREQ(text, "HuC6280");
  EXPECT_EQ(cpu_get_int(&h6280_info, CPU_INFO_INPUT_LINES), 3);

  auto get = cpu_get_info(&h6280_info, CPU_INFO_GET_CONTEXT).get_context;
  auto set = cpu_get_info(&h6280_info, CPU_INFO_SET_CONTEXT).set_context;
  std::vector<uint8_t> saved(static_cast<size_t>(cpu_get_int(&h6280_info, CPU_INFO_CONTEXT_SIZE)));
  get(saved.data());
  b.step();
  b.step();
  EXPECT_EQ(b.reg(H6280_X), 2);
  set(saved.data());
  EXPECT_EQ(b.reg(H6280_X), 0);
  EXPECT_EQ(b.reg(H6280_MPR0 + 1), 0xF8);
}

}  // namespace

// ---- A music player's boot sequence ------------------------------------------------
//
// A player maps a boot block for opcode fetches over the I/O page (where data
// reads go to handlers) and, while a song starts, over physical page 0 too.
// The reset runs the block: it loads the bank registers and jumps to logical
// 0, whose store to $1FFE restores the image at page 0 and ends the run; the
// next run calls the song's init routine and ends at the idle store to $1FFF.
namespace boot {

std::vector<uint8_t> image(0x100000, 0);
std::vector<uint8_t> work_ram(0x2000, 0);
std::vector<uint8_t> block(0x2000, 0xEA);
int32_t* counter;

uint32_t io_read(uint32_t) { return 0xFF; }
void io_write(uint32_t address, uint32_t) {
  if (address == 0x1FFFFE) {
    cpumem_map_fetch(0x000000, 0x001FFF, image.data());
    cpumem_map_read(0x000000, 0x001FFF, image.data());
  }
  if (address == 0x1FFFFE || address == 0x1FFFFF) *counter = 0;
}

}  // namespace boot

TEST(H6280Boot, BootBlockSetsBanksCallsInitAndStopsRuns) {
  using namespace boot;
  const uint8_t mpr[8] = {0xFF, 0xF8, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
  const uint8_t song = 0x2A;
  image[0x2000] = 0x85;  // init at logical 0x4000 (MPR2 = 1): STA $00; RTS
  image[0x2001] = 0x00;
  image[0x2002] = 0x60;
  const std::vector<std::pair<int, std::vector<uint8_t>>> code = {
      {0x0000, {0x8D, 0xFE, 0x1F}},  // STA $1FFE
      {0x0010, {0xA9, song}},        // LDA #song
      {0x0012, {0x20, 0x00, 0x40}},  // JSR $4000
      {0x0020, {0x8D, 0xFF, 0x1F}},  // STA $1FFF
      {0x002D, {0x4C, 0x20, 0x00}},  // JMP $0020
      {0x1000, {0x78}},              // SEI
      {0x1021, {0x4C, 0x00, 0x00}},  // JMP $0000
      {0x1FFE, {0x00, 0xF0}},        // reset vector 0xF000
  };
  for (const auto& [offset, bytes] : code)
    for (size_t i = 0; i < bytes.size(); ++i) block[offset + i] = bytes[i];
  for (int i = 0; i < 8; ++i) {  // LDA #MPRi; TAM #(1 << i)
    const uint8_t tam[4] = {0xA9, mpr[i], 0x53, static_cast<uint8_t>(1 << i)};
    for (int k = 0; k < 4; ++k) block[0x1001 + 4 * i + k] = tam[k];
  }

  cpumem_select_cpu(0);
  cpumem_set_bus21_be();
  cpumem_map_fetch(0x000000, 0x0FFFFF, image.data());
  cpumem_map_read(0x000000, 0x0FFFFF, image.data());
  cpumem_map_fetch(0x1F0000, 0x1F1FFF, work_ram.data());
  cpumem_map_read(0x1F0000, 0x1F1FFF, work_ram.data());
  cpumem_map_write(0x1F0000, 0x1F1FFF, work_ram.data());
  cpumem_install_read(0x1FE000, 0x1FFFFF, &io_read);
  cpumem_install_write(0x1FE000, 0x1FFFFF, &io_write);
  cpumem_map_fetch(0x1FE000, 0x1FFFFF, block.data());
  cpumem_finish_map();
  cpu_get_info(&h6280_info, CPU_INFO_INIT).init(0, 0, nullptr, nullptr);
  counter = cpu_get_info(&h6280_info, CPU_INFO_CYCLE_COUNTER).icount;

  // Song start: the block also at page 0, reset, init again (keeps the reset state).
  cpumem_map_fetch(0x000000, 0x001FFF, block.data());
  cpumem_map_read(0x000000, 0x001FFF, block.data());
  cpu_get_info(&h6280_info, CPU_INFO_RESET).reset();
  cpu_get_info(&h6280_info, CPU_INFO_INIT).init(0, 0, nullptr, nullptr);
  const cpu_execute_fn execute = cpu_get_info(&h6280_info, CPU_INFO_EXECUTE).execute;

  EXPECT_EQ(execute(5000), 5000) << "the store to $1FFE ends the run early";
  EXPECT_EQ(cpu_get_int(&h6280_info, CPU_INFO_PC), 0x0003);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(cpu_get_int(&h6280_info, CPU_INFO_REGISTER + H6280_MPR0 + i), mpr[i]);
  EXPECT_EQ(execute(100000), 100000);
  EXPECT_EQ(work_ram[0x00], song) << "init ran with the song number in A";
  EXPECT_EQ(cpu_get_int(&h6280_info, CPU_INFO_PC), 0x0023) << "idling after the store to $1FFF";
}

namespace {

// Every opcode executes and costs at least its two cycles.
TEST(H6280Decode, EveryOpcodeExecutes) {
  for (int op = 0; op < 256; ++op) {
    BoardH6280 b;
    b.reset_with_standard_map({static_cast<uint8_t>(op), 0x10, 0x02, 0x00, 0x40, 0x04, 0x00});
    EXPECT_GE(b.step(), 2) << std::hex << "opcode " << op;
  }
}

}  // namespace
