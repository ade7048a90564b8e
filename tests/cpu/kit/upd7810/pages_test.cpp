// The uPD7810's prefixed pages (48, 64, 70, 74) and the one-byte MVIX and
// BIT, against hand-worked results; the MVI A / LXI H strings, HALT and
// STOP, the shared interrupt vectors, the event-counter registers, the
// serial transmitter's INTST and ports D and F.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/cpu/kit/upd7810/harness.h"

namespace {

using upd7810_test::board;
using upd7810_test::Machine;
using kit_test::PortAccess;

constexpr uint8_t SK = 0x20, CY = 0x01, Z = 0x40, HC = 0x10;

// Registers before each case; memory holds 12 34 56 78 at 2000h and 42h at
// the working-area byte 10h (V = 0).
struct Registers {
  uint16_t va = 0x0000, bc = 0x0000, de = 0x2000, hl = 0x2000, ea = 0x0000;
  uint8_t psw = 0;
};

struct Case {
  const char* name;
  std::vector<uint8_t> code;
  Registers in;
  int check;    // a register number, or -1 for the memory byte at `at`
  int want;
  uint8_t want_psw;
  int states;
  int pc = -1;  // -1: the instruction's end
  uint16_t at = 0;
};

Machine run_case(const Case& c) {
  Machine m;
  m.load(0x2000, {0x12, 0x34, 0x56, 0x78});
  m.ram[0x0010] = 0x42;
  for (size_t i = 0; i < c.code.size(); ++i) m.ram[0x100 + i] = c.code[i];
  m.set(UPD7810_PC, 0x100);
  m.set(UPD7810_VA, c.in.va);
  m.set(UPD7810_BC, c.in.bc);
  m.set(UPD7810_DE, c.in.de);
  m.set(UPD7810_HL, c.in.hl);
  m.set(UPD7810_EA, c.in.ea);
  m.set(UPD7810_PSW, c.in.psw);
  EXPECT_EQ(m.step(), c.states) << c.name;
  EXPECT_EQ(c.check < 0 ? m.ram[c.at] : m.reg(c.check), c.want) << c.name;
  EXPECT_EQ(m.psw(), c.want_psw) << c.name;
  EXPECT_EQ(m.reg(UPD7810_PC), c.pc < 0 ? 0x100 + static_cast<int>(c.code.size()) : c.pc) << c.name;
  return m;
}

TEST(Upd7810Page48, ShiftsSkipsAndControl) {
  const Case cases[] = {
      {"SLRC A skips on the bit out", {0x48, 0x01}, {.va = 0x03}, UPD7810_A, 0x01, SK | CY, 8},
      {"SLLC B no skip on a 0 out", {0x48, 0x06}, {.bc = 0x4000}, UPD7810_B, 0x80, 0, 8},
      {"SLR C: CY, no skip, Z left", {0x48, 0x23}, {.bc = 0x0001}, UPD7810_C, 0x00, CY, 8},
      {"SLL A", {0x48, 0x25}, {.va = 0x81}, UPD7810_A, 0x02, CY, 8},
      {"RLR A through CY", {0x48, 0x31}, {.va = 0x02, .psw = CY}, UPD7810_A, 0x81, 0, 8},
      {"RLL B through CY", {0x48, 0x36}, {.bc = 0x8000, .psw = CY}, UPD7810_B, 0x01, CY, 8},
      {"SK CY skips when set", {0x48, 0x0A}, {.psw = CY}, UPD7810_A, 0, SK | CY, 8},
      {"SK HC no skip when clear", {0x48, 0x0B}, {}, UPD7810_A, 0, 0, 8},
      {"SK Z no skip when clear", {0x48, 0x0C}, {}, UPD7810_A, 0, 0, 8},
      {"SKN Z skips when clear", {0x48, 0x1C}, {}, UPD7810_A, 0, SK, 8},
      {"SKN CY no skip when set", {0x48, 0x1A}, {.psw = CY}, UPD7810_A, 0, CY, 8},
      {"JEA", {0x48, 0x28}, {.ea = 0x4321}, UPD7810_SP, 0xF000, 0, 8, 0x4321},
      {"CALB", {0x48, 0x29}, {.bc = 0x3000}, UPD7810_SP, 0xEFFE, 0, 13, 0x3000},
      {"CLC", {0x48, 0x2A}, {.psw = CY | Z}, UPD7810_A, 0, Z, 8},
      {"STC", {0x48, 0x2B}, {}, UPD7810_A, 0, CY, 8},
      {"NEGA", {0x48, 0x3A}, {.va = 0x01}, UPD7810_A, 0xFF, HC | CY, 8},
      {"NEGA of 0", {0x48, 0x3A}, {.va = 0x00}, UPD7810_A, 0x00, Z, 8},
      {"RLD: A low digit", {0x48, 0x38}, {.va = 0x12}, UPD7810_A, 0x11, 0, 17},
      {"RLD: (HL)", {0x48, 0x38}, {.va = 0x12}, -1, 0x22, 0, 17, -1, 0x2000},
      {"RRD: A low digit", {0x48, 0x39}, {.va = 0x12}, UPD7810_A, 0x12, 0, 17},
      {"RRD: (HL)", {0x48, 0x39}, {.va = 0x1F}, -1, 0xF1, 0, 17, -1, 0x2000},
      {"DSLR EA", {0x48, 0xA0}, {.ea = 0x8001}, UPD7810_EA, 0x4000, CY, 8},
      {"DSLL EA", {0x48, 0xA4}, {.ea = 0x8001}, UPD7810_EA, 0x0002, CY, 8},
      {"DRLR EA through CY", {0x48, 0xB0}, {.ea = 0x0002, .psw = CY}, UPD7810_EA, 0x8001, 0, 8},
      {"DRLL EA through CY", {0x48, 0xB4}, {.ea = 0x8000}, UPD7810_EA, 0x0000, CY, 8},
      {"LDEAX (HL++)", {0x48, 0x85}, {}, UPD7810_EA, 0x3412, 0, 14},
      {"LDEAX (HL++) steps HL by two", {0x48, 0x85}, {}, UPD7810_HL, 0x2002, 0, 14},
      {"LDEAX (DE+byte)", {0x48, 0x8B, 0x02}, {}, UPD7810_EA, 0x7856, 0, 20},
      {"LDEAX (HL+A)", {0x48, 0x8C}, {.va = 0x01}, UPD7810_EA, 0x5634, 0, 20},
      {"STEAX (DE) low byte", {0x48, 0x92}, {.ea = 0xBEEF}, -1, 0xEF, 0, 14, -1, 0x2000},
      {"STEAX (DE) high byte", {0x48, 0x92}, {.ea = 0xBEEF}, -1, 0xBE, 0, 14, -1, 0x2001},
      {"STEAX (HL+byte)", {0x48, 0x9F, 0x03}, {.ea = 0xBEEF}, -1, 0xEF, 0, 20, -1, 0x2003},
      {"MUL A", {0x48, 0x2D}, {.va = 0x10}, UPD7810_EA, 0x0100, 0, 32},
      {"undefined 48 00 runs as its length", {0x48, 0x00}, {.va = 0x55}, UPD7810_A, 0x55, 0, 8},
  };
  for (const Case& c : cases) run_case(c);
}

TEST(Upd7810Page48, TableLoadsTheWordAfterTheFollowingJb) {
  // TABLE ; JB ; table at 0103h: entry A = 1 is CDh ABh.
  run_case({"TABLE", {0x48, 0xA8, 0x21, 0x00, 0xCD, 0xAB}, {.va = 0x01}, UPD7810_BC, 0xABCD, 0, 17, 0x102});
}

TEST(Upd7810Page64, ImmediatesOnRegistersAndSpecialRegisters) {
  const Case cases[] = {
      {"ADI B", {0x64, 0x42, 0x01}, {.bc = 0xFF00}, UPD7810_B, 0x00, Z | HC | CY, 11},
      {"SUI V", {0x64, 0x60, 0x01}, {.va = 0x1000}, UPD7810_V, 0x0F, HC, 11},
      {"XRI L", {0x64, 0x17, 0xFF}, {.hl = 0x00F0}, UPD7810_L, 0x0F, 0, 11},
      {"EQI C skips", {0x64, 0x7B, 0x05}, {.bc = 0x0005}, UPD7810_C, 0x05, SK | Z, 11},
      {"GTI D no skip when equal", {0x64, 0x2C, 0x20}, {.de = 0x2000}, UPD7810_D, 0x20, HC | CY, 11},
      {"ANI MKL", {0x64, 0x8F, 0x0F}, {}, UPD7810_A, 0, 0, 20},
      {"OFFI MKH skips", {0x64, 0xDE, 0x04}, {}, UPD7810_A, 0, SK | Z, 14},
      {"ONI MKH no skip", {0x64, 0xCE, 0x04}, {}, UPD7810_A, 0, Z, 14},
      {"MVI MKL", {0x64, 0x07, 0x3C}, {}, UPD7810_A, 0, 0, 14},
      {"MVI ANM", {0x64, 0x80, 0x05}, {}, UPD7810_A, 0, 0, 14},
      {"undefined sr2 4 runs as its length", {0x64, 0x8C, 0x05}, {}, UPD7810_A, 0, 0, 12},
  };
  for (const Case& c : cases) {
    const Machine m = run_case(c);
    const auto ctx = m.context<upd7810_context>();
    switch (c.code[1]) {
      case 0x8F: EXPECT_EQ(ctx.sr[UPD7810_SR_MKL], 0x0F); break;
      case 0x07: EXPECT_EQ(ctx.sr[UPD7810_SR_MKL], 0x3C); break;
      case 0x80: EXPECT_EQ(ctx.sr[UPD7810_SR_ANM], 0x05); break;
      case 0xDE: EXPECT_EQ(ctx.sr[UPD7810_SR_MKH], 0x03); break;
      default: break;
    }
  }
}

TEST(Upd7810Page64, PortImmediatesGoThroughThePortUnderItsMode) {
  Machine m;
  board.pins[0] = 0xF0;
  m.load(0x0100, {
                     0x64, 0x00, 0x3C,        // MVI PA,3Ch: every bit an input, only the latch takes it
                     0x69, 0xF0, 0x4D, 0xD2,  // MVI A,F0h ; MOV MA,A: PA low nibble outputs
                     0x64, 0x8B, 0x0F,        // ANI PD,0Fh: PD all inputs, read and not written
                     0x64, 0x98, 0x01,        // ORI PA,01h: pins F0 on the inputs, latch C on the outputs
                     0x64, 0xC8, 0x80,        // ONI PA,80h: a pin bit, skips
                 });
  m.set(UPD7810_PC, 0x100);
  for (int i = 0; i < 6; ++i) m.step();
  const std::vector<PortAccess> want = {{false, 3, 0x00}, {false, 0, 0xF0}, {true, 0, 0x0D}, {false, 0, 0xF0}};
  EXPECT_EQ(board.log, want);
  EXPECT_TRUE(m.psw() & SK);
  EXPECT_EQ(m.context<upd7810_context>().latch[0], 0xFD);
}

TEST(Upd7810Page70, DirectAddressesMemoryOperandsAndEaWithARegister) {
  const Case cases[] = {
      {"SSPD low", {0x70, 0x0E, 0x00, 0x30}, {}, -1, 0x00, 0, 20, -1, 0x3000},
      {"SSPD high", {0x70, 0x0E, 0x00, 0x30}, {}, -1, 0xF0, 0, 20, -1, 0x3001},
      {"SHLD", {0x70, 0x3E, 0x00, 0x30}, {.hl = 0xABCD}, -1, 0xCD, 0, 20, -1, 0x3000},
      {"LHLD", {0x70, 0x3F, 0x00, 0x20}, {}, UPD7810_HL, 0x3412, 0, 20},
      {"LBCD", {0x70, 0x1F, 0x02, 0x20}, {}, UPD7810_BC, 0x7856, 0, 20},
      {"LSPD", {0x70, 0x0F, 0x01, 0x20}, {}, UPD7810_SP, 0x5634, 0, 20},
      {"SDED", {0x70, 0x2E, 0x01, 0x30}, {.de = 0x1234}, -1, 0x12, 0, 20, -1, 0x3002},
      {"MOV D,(word)", {0x70, 0x6C, 0x01, 0x20}, {}, UPD7810_D, 0x34, 0, 17},
      {"MOV (word),E", {0x70, 0x7D, 0x00, 0x30}, {.de = 0x0077}, -1, 0x77, 0, 17, -1, 0x3000},
      {"EADD EA,B", {0x70, 0x42}, {.bc = 0x0100, .ea = 0x00FF}, UPD7810_EA, 0x0100, HC, 11},
      {"ESUB EA,C", {0x70, 0x63}, {.bc = 0x0001, .ea = 0x0000}, UPD7810_EA, 0xFFFF, HC | CY, 11},
      {"ADDX (HL)", {0x70, 0xC3}, {.va = 0x01}, UPD7810_A, 0x13, 0, 11},
      {"SUBX (DE+)", {0x70, 0xE4}, {.va = 0x20}, UPD7810_A, 0x0E, HC, 11},
      {"SUBX (DE+) steps DE", {0x70, 0xE4}, {.va = 0x20}, UPD7810_DE, 0x2001, HC, 11},
      {"ANAX (BC)", {0x70, 0x89}, {.va = 0x0F, .bc = 0x2001}, UPD7810_A, 0x04, 0, 11},
      {"EQAX (HL-) skips", {0x70, 0xFF}, {.va = 0x12}, UPD7810_HL, 0x1FFF, SK | Z, 11},
      {"GTAX (DE) no skip", {0x70, 0xAA}, {.va = 0x12}, UPD7810_A, 0x12, HC | CY, 11},
      {"undefined 70 00 runs as its length", {0x70, 0x00}, {.va = 0x12}, UPD7810_A, 0x12, 0, 8},
  };
  for (const Case& c : cases) run_case(c);
}

TEST(Upd7810Page74, WorkingAreaAndEaForms) {
  const Case cases[] = {
      {"ORAW", {0x74, 0x98, 0x10}, {.va = 0x01}, UPD7810_A, 0x43, 0, 14},
      {"LTAW skips", {0x74, 0xB8, 0x10}, {.va = 0x10}, UPD7810_A, 0x10, SK | HC | CY, 14},
      {"SUBNBW skips without borrow", {0x74, 0xB0, 0x10}, {.va = 0x43}, UPD7810_A, 0x01, SK, 14},
      {"OFFAW no skip on a common bit", {0x74, 0xD8, 0x10}, {.va = 0x02}, UPD7810_A, 0x02, 0, 14},
      {"DXR EA,DE", {0x74, 0x96}, {.de = 0x00FF, .ea = 0xFFFF}, UPD7810_EA, 0xFF00, 0, 11},
      {"DSUBNB EA,HL skips", {0x74, 0xB7}, {.hl = 0x0001, .ea = 0x0100}, UPD7810_EA, 0x00FF, SK | HC, 11},
      {"DOFF EA,DE skips", {0x74, 0xDE}, {.de = 0x00FF, .ea = 0xFF00}, UPD7810_EA, 0xFF00, SK | Z, 11},
      {"undefined 74 01 runs as its length", {0x74, 0x01}, {.va = 0x01}, UPD7810_A, 0x01, 0, 8},
  };
  for (const Case& c : cases) run_case(c);
}

TEST(Upd7810Instructions, MvixBitAndUndefinedOneByteCodes) {
  const Case cases[] = {
      {"MVIX (DE)", {0x4A, 0x99}, {}, -1, 0x99, 0, 10, -1, 0x2000},
      {"MVIX (BC)", {0x49, 0x98}, {.bc = 0x2003}, -1, 0x98, 0, 10, -1, 0x2003},
      {"BIT 1 skips when set", {0x59, 0x10}, {}, UPD7810_A, 0, SK, 10},
      {"BIT 3 no skip when clear", {0x5B, 0x10}, {}, UPD7810_A, 0, 0, 10},
      {"BIT 6 reads V:wa", {0x5E, 0x10}, {.va = 0x2000}, UPD7810_A, 0, 0, 10},
      {"undefined 06", {0x06}, {}, UPD7810_A, 0, 0, 4},
  };
  for (const Case& c : cases) run_case(c);
}

TEST(Upd7810Instructions, SkippedInstructionsPassTheirWholeLength) {
  const struct {
    std::vector<uint8_t> code;
    int bytes;
  } cases[] = {
      {{0x48, 0x8B, 0x02}, 3}, {{0x48, 0x85}, 2},         {{0x70, 0x0E, 0x00, 0x30}, 4}, {{0x70, 0x6C, 0x01, 0x20}, 4},
      {{0x70, 0xC3}, 2},       {{0x64, 0x42, 0x01}, 3},   {{0x74, 0x88, 0x10}, 3},       {{0x74, 0x8D}, 2},
      {{0x58, 0x10}, 2},       {{0x49, 0x10}, 2},         {{0x4C, 0xC0}, 2},             {{0x48, 0xD2}, 2},
  };
  for (const auto& c : cases) {
    Machine m;
    for (size_t i = 0; i < c.code.size(); ++i) m.ram[0x100 + i] = c.code[i];
    m.set(UPD7810_PC, 0x100);
    m.set(UPD7810_PSW, SK);
    EXPECT_EQ(m.step(), 4 * c.bytes) << int{c.code[0]} << " " << int{c.code[1]};
    EXPECT_EQ(m.reg(UPD7810_PC), 0x100 + c.bytes) << int{c.code[0]} << " " << int{c.code[1]};
    EXPECT_EQ(m.reg(UPD7810_EA), 0) << int{c.code[0]} << " " << int{c.code[1]};
  }
}

TEST(Upd7810Instructions, MviAAndLxiHStringsRunOnlyTheirFirst) {
  Machine m;
  // MVI A,1 ; MVI A,2 ; MVI A,3 ; MOV B,A ; LXI H,1111h ; MVI L,22h ; MVI A,4 ; MVI L,33h
  m.load(0x0100, {0x69, 0x01, 0x69, 0x02, 0x69, 0x03, 0x1A, 0x34, 0x11, 0x11, 0x6F, 0x22, 0x69, 0x04, 0x6F, 0x33});
  m.set(UPD7810_PC, 0x100);
  int states = 0;
  for (int i = 0; i < 4; ++i) states += m.step();
  EXPECT_EQ(m.reg(UPD7810_B), 0x01);
  EXPECT_EQ(states, 7 + 8 + 8 + 4);  // the passed-over ones at four states a byte
  m.step();
  EXPECT_EQ(m.step(), 8);
  EXPECT_EQ(m.reg(UPD7810_HL), 0x1111);  // MVI L after LXI H passed over
  m.step();
  m.step();
  EXPECT_EQ(m.reg(UPD7810_A), 0x04);
  EXPECT_EQ(m.reg(UPD7810_L), 0x33);  // MVI A in between ends the L string

  m.set(UPD7810_PC, 0x102);  // entered at the second entry: that one loads
  m.set(UPD7810_PSW, 0);
  m.step();
  m.step();
  EXPECT_EQ(m.reg(UPD7810_A), 0x02);
}

TEST(Upd7810Control, HaltWaitsForAnUnmaskedRequestAndStopForNmi) {
  {  // HALT with interrupts enabled: the timer interrupt ends it, RETI comes back after HALT.
    Machine m(0, nullptr);
    m.load(0x0100, {
                       0x69, 0x0A, 0x4D, 0xDA,  // MVI A,10 ; MOV TM0,A
                       0x69, 0xFE, 0x4D, 0xC7,  // MKL: INTT0 open
                       0x69, 0x8C, 0x4D, 0xCD,  // TMM: TM0 on phi-12
                       0xAA, 0x48, 0x3B,        // EI ; HALT
                       0x6A, 0x77, 0xFF,        // MVI B,77h ; JR $
                   });
    m.load(0x0008, {0x20, 0x80, 0x62});  // INTT0: INRW 80h ; RETI
    m.set(UPD7810_PC, 0x100);
    m.run(60);
    EXPECT_EQ(m.reg(UPD7810_PC), 0x010F);  // halted after HALT
    EXPECT_EQ(m.reg(UPD7810_B), 0);
    m.run(200);
    EXPECT_EQ(m.ram[0x0080], 1);
    EXPECT_EQ(m.reg(UPD7810_B), 0x77);
  }
  {  // HALT with interrupts disabled: the request ends it, the program goes on, the flag stays.
    Machine m(0, nullptr);
    m.load(0x0100, {0x69, 0xFE, 0x4D, 0xC7, 0x48, 0x3B, 0x6A, 0x55, 0xFF});  // MKL: INTT0 open ; HALT ; MVI B,55h
    m.set(UPD7810_PC, 0x100);
    m.run(500);
    EXPECT_EQ(m.reg(UPD7810_PC), 0x0106);
    auto ctx = m.context<upd7810_context>();
    ctx.irf |= 1u << 1;  // INTT0 requested
    m.load_context(ctx);
    m.run(50);
    EXPECT_EQ(m.reg(UPD7810_B), 0x55);
    EXPECT_TRUE(m.context<upd7810_context>().irf & (1u << 1));
  }
  {  // STOP: a request does not end it, NMI does.
    Machine m(0, nullptr);
    m.load(0x0100, {0x69, 0xFE, 0x4D, 0xC7, 0x48, 0xBB, 0x00});  // MKL: INTT0 open ; STOP ; NOP
    m.load(0x0004, {0x6A, 0x66, 0xFF});  // NMI: MVI B,66h ; JR $
    m.set(UPD7810_PC, 0x100);
    m.run(100);
    auto ctx = m.context<upd7810_context>();
    ctx.irf |= 1u << 1;
    m.load_context(ctx);
    m.run(100);
    EXPECT_EQ(m.reg(UPD7810_PC), 0x0106);
    m.line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
    m.run(20);
    EXPECT_EQ(m.reg(UPD7810_B), 0x66);
  }
}

TEST(Upd7810Interrupts, SharedVectorKeepsBothFlagsForSkitWhenBothAreOpen) {
  for (const uint8_t mkl : {0xFE, 0xFC}) {  // INTT0 alone, INTT0 and INTT1 open
    Machine m(0, nullptr);
    // MOV MKL,A ; EI ; NOPs. INTT0/INTT1 at 0008h: SKIT FT0 ; JR ; MVI C,1 ; RETI
    m.load(0x0100, {0x4D, 0xC7, 0xAA, 0x00, 0x00});
    m.load(0x0008, {0x48, 0x41, 0xC2, 0x6B, 0x01, 0x62});
    m.set(UPD7810_PC, 0x100);
    m.set(UPD7810_A, mkl);
    m.step();
    m.step();
    auto ctx = m.context<upd7810_context>();
    ctx.irf |= 1u << 1;
    m.load_context(ctx);
    m.step();  // the interrupt entry and SKIT FT0
    EXPECT_EQ(m.context<upd7810_context>().irf & (1u << 1), 0) << int{mkl};
    // With INTT0 alone the entry cleared the flag and SKIT finds none: no
    // skip, the JR passes over MVI C. With both open SKIT finds it and skips.
    m.step();
    m.step();
    EXPECT_EQ(m.reg(UPD7810_C), mkl == 0xFC ? 1 : 0) << int{mkl};
  }
}

TEST(Upd7810Units, EventCounterRegistersThroughDmov) {
  Machine m;
  auto ctx = m.context<upd7810_context>();
  ctx.event.ecnt = 0x1234;
  ctx.event.ecpt = 0x5678;
  m.load_context(ctx);
  // DMOV EA,ECNT ; DMOV BC,EA ; DMOV EA,ECPT ; DMOV ETM0,EA ; DMOV ETM1,EA
  m.load(0x0100, {0x48, 0xC0, 0xB5, 0x48, 0xC1, 0x48, 0xD2, 0x48, 0xD3});
  m.set(UPD7810_PC, 0x100);
  EXPECT_EQ(m.step(), 14);
  m.step();
  m.step();
  m.step();
  m.step();
  ctx = m.context<upd7810_context>();
  EXPECT_EQ(m.reg(UPD7810_BC), 0x1234);
  EXPECT_EQ(ctx.event.etm0, 0x5678);
  EXPECT_EQ(ctx.event.etm1, 0x5678);
}

TEST(Upd7810Units, TransmitterRequestsIntstWhenItsFrameIsSent) {
  // SML: the x1 rate (32 states a bit), 8 data bits; the frame is start, data, parity, stop bits.
  const struct {
    uint8_t sml;
    int frame;
  } cases[] = {{0x4D, 10 * 32}, {0xDD, 12 * 32}, {0x0C, 8 * 32}};  // 1 stop; parity and 2 stop; synchronous
  for (const auto& c : cases) {
    Machine m(0, nullptr);
    // MVI A,sml ; MOV SML,A ; MVI A,08h ; MOV SMH,A (TXE) ; MOV TXB,A ; JR $
    m.load(0x0100, {0x69, c.sml, 0x4D, 0xCA, 0x69, 0x08, 0x4D, 0xC9, 0x4D, 0xD8, 0xFF});
    m.set(UPD7810_PC, 0x100);
    for (int i = 0; i < 5; ++i) m.step();
    m.run(c.frame - 20);
    EXPECT_FALSE(m.context<upd7810_context>().irf & (1u << 10)) << int{c.sml};
    m.run(30);
    EXPECT_TRUE(m.context<upd7810_context>().irf & (1u << 10)) << int{c.sml};
  }
}

TEST(Upd7810Ports, PortsDAndFUnderMmAndMf) {
  Machine m;
  m.load(0x0100, {
                     0x4C, 0xC3,              // MOV A,PD: an input port after reset
                     0x69, 0x08, 0x4D, 0xD0,  // MVI A,08h ; MOV MM,A: PD an output port
                     0x4D, 0xC3,              // MOV PD,A
                     0x69, 0xF0, 0x4D, 0xD7,  // MVI A,F0h ; MOV MF,A: PF low nibble outputs
                     0x69, 0x3C, 0x4D, 0xC5,  // MVI A,3Ch ; MOV PF,A
                 });
  m.set(UPD7810_PC, 0x100);
  for (int i = 0; i < 8; ++i) m.step();
  const std::vector<PortAccess> want = {{false, 3, 0x00}, {true, 3, 0x08}, {true, 5, 0x0C}};
  EXPECT_EQ(board.log, want);
}

}  // namespace
