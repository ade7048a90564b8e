// Register values the panel reads: from the kit cores through the CPU-info
// protocol (a running Z80 and a table over the built cores) and from the
// records of processors that other engines run.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/sound_task.h"
#include "cpu/cores/z180/z180.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/h6280/h6280.h"
#include "cpu/kit/h8/h8.h"
#include "cpu/kit/i8039/i8039.h"
#include "cpu/kit/i8085/i8085.h"
#include "cpu/kit/m6502/m6502.h"
#include "cpu/kit/m68000/m68000.h"
#include "cpu/kit/m6800/m6800.h"
#include "cpu/kit/m37710/m37710.h"
#include "cpu/kit/mn10200/mn10200.h"
#include "cpu/kit/tlcs90/tlcs90.h"
#include "cpu/kit/upd7810/upd7810.h"
#include "cpu/kit/v30/v30.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/register_sources.h"
#include "drivers/base/sound_driver.h"
#include "tests/support/z80_ram.h"

namespace {

using namespace driver_cpu;

// Both arrays share one index: rows[i] gives the name and width of the register whose value is
// values[i].
struct Snapshot {
  ssRegisterDef rows[DRIVER_INFO_MAX_REGISTERS];
  uint32_t values[DRIVER_INFO_MAX_REGISTERS];
};

// What the screen does at a redraw, twice: refresh, then take the values.
Snapshot refresh(ssDriverInfo& panel) {
  // Zeroed first, so a row that neither call writes reads as 0 in the checks.
  Snapshot s{};
  panel.UpdateRegisters(s.rows);
  panel.GetRegisterValues(s.values);
  return s;
}

// A clean core through the protocol: context cleared, init (which makes it
// the active core of its kind).
void start_core(cpu_info_fn info) {
  // A failed ASSERT in a helper returns from the helper alone. The calling test goes on with a
  // core that was not started, so the first failure reported is the one to look at.
  ASSERT_TRUE(cpu_clear_context(info));
  cpu_init_fn init = cpu_get_info(info, CPU_INFO_INIT).init;
  ASSERT_NE(init, nullptr);
  init(0, 0, nullptr, nullptr);
}

using Z80Board = mirl_test::Z80Ram;

// Loads every register the rows read, ends with EI and an endless JR.
constexpr uint8_t kZ80Program[] = {
    0x31, 0x00, 0xF0,        // LD SP,F000h
    0x01, 0x34, 0x12,        // LD BC,1234h
    0xD9,                    // EXX
    0x01, 0xEF, 0xBE,        // LD BC,BEEFh
    0x3E, 0x5A,              // LD A,5Ah
    0xDD, 0x21, 0x21, 0x43,  // LD IX,4321h
    0xED, 0x56,              // IM 1
    0xFB,                    // EI
    0x18, 0xFE,              // JR $ (at 13h)
};

TEST(RegisterView, RunningZ80ShowsItsRegistersInRowOrder) {
  // The program is copied to the start of the board's memory and the PC is set to 0 to match. The
  // board must live as long as the core executes from it.
  Z80Board board;
  std::memcpy(board.ram, kZ80Program, sizeof kZ80Program);
  start_core(z80_info);
  z80_reset();
  // Comes after the start and the reset, because either of them may change the PC.
  cpu_set_int(z80_info, CPU_INFO_REGISTER + Z80_PC, 0);

  ssDriverInfo panel;
  panel.SetCpus(kZ80);
  // Eight instructions come before the JR. At one instruction per call the last calls run the JR,
  // which jumps to itself, so further calls would leave the PC at 13h and change none of the
  // loaded registers.
  for (int i = 0; i < 10; ++i) z80_execute(1);  // the program, then the loop

  Snapshot s = refresh(panel);
  // The program loads A but not F, so the low byte of AF is shifted out of the comparison.
  EXPECT_EQ(s.values[0] >> 8, 0x5Au);    // AF: A
  // EXX stands between the two loads of BC: 1234h went to the other register set, and BEEFh was
  // loaded into the set now active. Swapped rows for BC and BC' would show here.
  EXPECT_EQ(s.values[2], 0xBEEFu);       // BC
  EXPECT_EQ(s.values[3], 0x1234u);       // BC'
  EXPECT_EQ(s.values[8], 0x4321u);       // IX
  EXPECT_EQ(s.values[12], 0x0013u);      // PC on the JR
  EXPECT_EQ(s.values[14], 0xF000u);      // SP
  EXPECT_EQ(s.values[20], 1u);           // IM
  EXPECT_EQ(s.values[21], 1u);           // IFF
  for (int blank : {9, 11, 13, 15, 17, 19}) EXPECT_EQ(s.values[blank], 0u) << blank;

  // The values follow the processor from refresh to refresh.
  cpu_set_int(z80_info, CPU_INFO_REGISTER + Z80_PC, 0x0010);
  z80_execute(1);  // IM 1 again
  z80_execute(1);  // EI
  s = refresh(panel);
  // From 10h, IM 1 takes two bytes and EI one, which brings the PC back to the JR at 13h.
  EXPECT_EQ(s.values[12], 0x0013u);
  // HL' is not loaded by the program, so this value can reach the panel through the protocol
  // alone.
  cpu_set_int(z80_info, CPU_INFO_REGISTER + Z80_HL2, 0xCAFE);
  s = refresh(panel);
  EXPECT_EQ(s.values[7], 0xCAFEu);  // HL'
}

// Registers set through the protocol and the rows they must appear in.
struct RegCase {
  int reg;       // the core's register number
  // Can differ from what is shown, because a core may hold some bits fixed. The i8039 PSW written
  // as C5h reads CDh, with bit 3 set, and the HD63701 CC written as 15h reads D5h, with the top
  // two bits set.
  int64_t set;   // value written
  int row;       // row of the panel
  uint32_t shows;
};

TEST(RegisterView, BuiltCoresFillTheirRowsThroughTheProtocol) {
  const struct {
    const char* name;
    cpu_info_fn info;
    // The slot the core registers itself in. Cases can share one: HD63701 and M6803 are both
    // CPU_CORE_M6800, so the later start has to replace the earlier core.
    cpu_core_kind kind;
    // Picks names and rows in the panel, separately from the core: the i8039 and the uPD7751 run
    // on the same core but have their own codes.
    int32_t code;
    // Written in this order and read back after the last write. Registers that share bits must
    // therefore get values that agree, such as the i8039's PSW C5h, whose low three bits are the
    // stack pointer, and its SP of 5.
    std::vector<RegCase> regs;
    bool registers_at_reset = false;  // an own core whose init does nothing
  } cases[] = {
      {"Z80", z80_info, CPU_CORE_Z80, kZ80,
       {{Z80_AF, 0x5AC3, 0, 0x5AC3}, {Z80_AF2, 0x1122, 1, 0x1122}, {Z80_DE, 0x3344, 4, 0x3344},
        {Z80_HL2, 0x5566, 7, 0x5566}, {Z80_IY, 0x7788, 10, 0x7788}, {Z80_PC, 0x0123, 12, 0x0123},
        {Z80_SP, 0xFFF0, 14, 0xFFF0}, {Z80_I, 0x3F, 16, 0x3F}, {Z80_R, 0x05, 18, 0x05},
        {Z80_IM, 2, 20, 2}}},
      {"Z180", z180_info, CPU_CORE_Z180, kZ180,
       {{Z180_AF, 0x5AC3, 0, 0x5AC3}, {Z180_BC2, 0x1122, 3, 0x1122}, {Z180_HL, 0x3344, 6, 0x3344},
        {Z180_IY, 0x7788, 10, 0x7788}, {Z180_PC, 0x0123, 12, 0x0123}, {Z180_SP, 0xFFF0, 14, 0xFFF0},
        {Z180_I, 0x3F, 16, 0x3F}, {Z180_R, 0x85, 18, 0x85}, {Z180_IM, 2, 20, 2}, {Z180_IFF1, 1, 21, 1}},
       true},
      {"6502", m6502_info, CPU_CORE_M6502, kM6502,
       {{M6502_A, 0x11, 0, 0x11}, {M6502_X, 0x22, 2, 0x22}, {M6502_Y, 0x33, 4, 0x33},
        {M6502_PC, 0x4455, 6, 0x4455}, {M6502_SP, 0xFD, 8, 0xFD}}},
      {"HuC6280", h6280_info, CPU_CORE_HUC6280, kHuC6280,
       {{H6280_A, 0x9A, 0, 0x9A}, {H6280_X, 0x01, 2, 0x01}, {H6280_Y, 0x02, 4, 0x02},
        {H6280_PC, 0xE000, 6, 0xE000}, {H6280_S, 0xF0, 8, 0xF0}, {H6280_MPR0, 0xFF, 12, 0xFF},
        {H6280_MPR0 + 3, 0x44, 18, 0x44}, {H6280_MPR7, 0x00, 26, 0x00}}},
      {"68000", m68000_info, CPU_CORE_M68000, kM68000,
       {{M68K_REG_SR, 0x2700, 18, 0x2700}, {M68K_REG_D0, 0x12345678, 0, 0x12345678},
        {M68K_REG_A0, 0x00ABCDEF, 1, 0x00ABCDEF}, {M68K_REG_D0 + 7, 0x7777, 14, 0x7777},
        {M68K_REG_A0 + 6, 0x00C00000, 13, 0x00C00000}, {M68K_REG_PC, 0x001000, 16, 0x001000}}},
      {"i8039", i8039_info, CPU_CORE_I8039, kI8039,
       {{I8039_A, 0x5A, 0, 0x5A}, {I8039_PC, 0x7FF, 2, 0x7FF}, {I8039_PSW, 0xC5, 6, 0xCD},
        {I8039_SP, 5, 4, 5}, {I8039_R0, 0x10, 8, 0x10}, {I8039_R0 + 4, 0x14, 12, 0x14},
        {I8039_R7, 0x17, 15, 0x17}}},
      {"uPD7751", i8039_info, CPU_CORE_I8039, kUPD7751,
       {{I8039_A, 0xA5, 0, 0xA5}, {I8039_PC, 0x123, 2, 0x123}, {I8039_R0 + 1, 0x21, 9, 0x21}}},
      {"i8085", i8085_info, CPU_CORE_I8085, kI8085,
       {{I8085_AF, 0x5AC3, 0, 0x5AC3}, {I8085_BC, 0x1122, 2, 0x1122}, {I8085_DE, 0x3344, 4, 0x3344},
        {I8085_HL, 0x5566, 6, 0x5566}, {I8085_PC, 0x0123, 8, 0x0123}, {I8085_SP, 0xFFF0, 10, 0xFFF0}}},
      {"TMP90840", tmp90840_info, CPU_CORE_TMP90840, kTMP90840,
       {{T90_AF, 0x5AC3, 0, 0x5AC3}, {T90_AF2, 0x1122, 1, 0x1122}, {T90_BC, 0x3344, 2, 0x3344},
        {T90_BC2, 0x5566, 3, 0x5566}, {T90_DE2, 0x7788, 5, 0x7788}, {T90_HL, 0x99AA, 6, 0x99AA},
        {T90_HL2, 0xBBCC, 7, 0xBBCC}, {T90_IX, 0xDDEE, 8, 0xDDEE}, {T90_IY, 0x0F1E, 10, 0x0F1E},
        {T90_PC, 0x0123, 12, 0x0123}, {T90_SP, 0xFFF0, 14, 0xFFF0}}},
      {"uPD7810", upd7810_info, CPU_CORE_UPD7810, kUPD7810,
       {{UPD7810_EA, 0x1234, 0, 0x1234}, {UPD7810_VA, 0x5678, 2, 0x5678}, {UPD7810_BC, 0x9ABC, 4, 0x9ABC},
        {UPD7810_DE, 0xDEF0, 6, 0xDEF0}, {UPD7810_HL, 0x1111, 8, 0x1111}, {UPD7810_EA2, 0x2222, 10, 0x2222},
        {UPD7810_VA2, 0x3333, 12, 0x3333}, {UPD7810_BC2, 0x4444, 14, 0x4444}, {UPD7810_DE2, 0x5555, 16, 0x5555},
        {UPD7810_HL2, 0x6666, 18, 0x6666}, {UPD7810_CNT0, 0x12, 20, 0x12}, {UPD7810_CNT1, 0x34, 22, 0x34},
        {UPD7810_TM0, 0x56, 24, 0x56}, {UPD7810_TM1, 0x78, 26, 0x78}, {UPD7810_SP, 0xFF00, 28, 0xFF00},
        {UPD7810_PC, 0x0ABC, 30, 0x0ABC}, {UPD7810_PSW, 0x41, 32, 0x41}}},
      {"HD63701", hd63701_info, CPU_CORE_M6800, kHD63701,
       {{M6800_A, 0x12, 0, 0x12}, {M6800_B, 0x34, 2, 0x34}, {M6800_S, 0x01FF, 4, 0x01FF},
        {M6800_X, 0xBEEF, 6, 0xBEEF}, {M6800_PC, 0xF000, 8, 0xF000}, {M6800_CC, 0x15, 10, 0xD5}}},
      {"H8/3002", h8_3002_info, CPU_CORE_H8_3002, kH8_3002,
       {{H8_ER0, 0x12345678, 0, 0x12345678}, {H8_ER0 + 3, 0x00FFFF10, 6, 0x00FFFF10}, {H8_ER7, 0x0000FF00, 14, 0xFF00},
        {H8_PC, 0x00ABCDEF, 16, 0xABCDEF}, {H8_CCR, 0x85, 18, 0x85}}},
      {"MN10200", mn10200_info, CPU_CORE_MN10200, kMN10200,
       {{MN10200_D0, 0x123456, 0, 0x123456}, {MN10200_A0, 0x400000, 1, 0x400000}, {MN10200_D0 + 3, 0xABCDEF, 6, 0xABCDEF},
        {MN10200_A0 + 3, 0x41FFFC, 7, 0x41FFFC}, {MN10200_PC, 0x080000, 8, 0x080000}, {MN10200_PSW, 0x0F05, 10, 0x0F05},
        {MN10200_MDR, 0xBEEF, 11, 0xBEEF}, {MN10200_NMICR, 1, 12, 1}, {MN10200_IAGR, 0x10, 13, 0x10}}},
      {"M6803", m6803_info, CPU_CORE_M6800, kM6803,
       {{M6800_A, 0x21, 0, 0x21}, {M6800_X, 0x4321, 6, 0x4321}, {M6800_PC, 0x8000, 8, 0x8000}}},
      {"M37710", m37710_info, CPU_CORE_M37710, kM37710,
       {{M37710_A, 0x1234, 0, 0x1234}, {M37710_B, 0x5678, 2, 0x5678}, {M37710_X, 0x0102, 4, 0x0102},
        {M37710_D, 0x0100, 8, 0x0100}, {M37710_PB, 0x23, 12, 0x23}, {M37710_DB, 0x45, 14, 0x45},
        {M37710_PC, 0x23C10A, 16, 0x23C10A}, {M37710_SP, 0x01F0, 18, 0x01F0}, {M37710_PS, 0x0304, 20, 0x0304}}},
      {"V30", v30_info, CPU_CORE_V30, kV30,
       {{V30_AW, 0x1234, 0, 0x1234}, {V30_BW, 0x2345, 2, 0x2345}, {V30_IY, 0x3456, 10, 0x3456},
        {V30_PS, 0xF000, 16, 0xF000}, {V30_DS1, 0x0A00, 20, 0x0A00}, {V30_PC, 0x0123, 24, 0x0123},
        {V30_PSW, 0xF202, 26, 0xF202}}},
      {"V25", v25_info, CPU_CORE_V25, kV25,
       {{V30_CW, 0x4321, 4, 0x4321}, {V30_SP, 0x7FFE, 14, 0x7FFE}, {V30_DS0, 0x8000, 18, 0x8000},
        {V30_SS, 0x0100, 22, 0x0100}, {V30_PC, 0x0051, 24, 0x0051}, {V30_PSW, 0x8202, 26, 0x8202}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the context, so a value left by an earlier case on the same core can't satisfy this
    // one.
    start_core(c.info);
    // The Z180 becomes the active core at reset and not at init. Without this call the lookup
    // below would not find it.
    if (c.registers_at_reset) cpu_get_info(c.info, CPU_INFO_RESET).reset();
    // The panel finds a core by its kind, while the test writes through c.info. If the two
    // differed, the values would be written to one core and read from another.
    ASSERT_EQ(cpu_core_lookup(c.kind), c.info);  // init (or reset) made it the active core
    for (const RegCase& r : c.regs) cpu_set_int(c.info, CPU_INFO_REGISTER + r.reg, r.set);

    ssDriverInfo panel;
    panel.SetCpus(c.code);
    Snapshot s = refresh(panel);
    // The row comes from the case and not from the register number, since cores number their
    // registers differently from the order on the screen.
    for (const RegCase& r : c.regs) EXPECT_EQ(s.values[r.row], r.shows) << "row " << r.row;
  }
}

TEST(RegisterView, SecondProcessorIsReadBelowTheFirst) {
  Z80Board board;
  // Cores of different kinds stay active side by side, so starting the 68000 doesn't take the Z80
  // away from the panel.
  start_core(z80_info);
  start_core(m68000_info);
  cpu_set_int(z80_info, CPU_INFO_REGISTER + Z80_PC, 0x0456);
  cpu_set_int(m68000_info, CPU_INFO_REGISTER + M68K_REG_SR, 0x2700);
  cpu_set_int(m68000_info, CPU_INFO_REGISTER + M68K_REG_D0, 0xDEADBEEF);
  cpu_set_int(m68000_info, CPU_INFO_REGISTER + M68K_REG_PC, 0x000400);

  ssDriverInfo panel;
  panel.SetCpus(kZ80, kM68000);
  Snapshot s = refresh(panel);
  EXPECT_EQ(s.values[12], 0x0456u);      // Z80 PC
  EXPECT_EQ(s.values[22], 0u);           // the blank line between them
  // A value with the top bit set must arrive with all 32 bits. Row 24 is the 68000's first row,
  // after 22 Z80 rows and the two blank ones.
  EXPECT_EQ(s.values[24], 0xDEADBEEFu);  // D0
  EXPECT_EQ(s.values[40], 0x000400u);    // 68000 PC
  EXPECT_EQ(s.values[42], 0x2700u);      // SR
}

// A first code the table does not know leaves no blank line: the second
// processor's values are read into the rows its names are shown in.
TEST(RegisterView, SecondProcessorAfterAnUnknownCodeIsReadAtTheTop) {
  start_core(m6502_info);
  cpu_set_int(m6502_info, CPU_INFO_REGISTER + M6502_A, 0x42);
  cpu_set_int(m6502_info, CPU_INFO_REGISTER + M6502_PC, 0xC000);
  ssDriverInfo panel;
  panel.SetCpus(8, kM6502);
  Snapshot s = refresh(panel);
  // Name and value are checked at the same index, because names and values are fetched by separate
  // calls and both must leave out the unknown first code. A blank line counted in one of them
  // would move PC from row 6 to row 8 there.
  EXPECT_STREQ(s.rows[0].name, "A");
  EXPECT_EQ(s.values[0], 0x42u);
  EXPECT_STREQ(s.rows[6].name, "PC");
  EXPECT_EQ(s.values[6], 0xC000u);
}

TEST(RegisterView, ProcessorWithoutCoreReadsNothing) {
  // Active cores are shared by all tests of the program, and the table test above starts a
  // uPD7810. Clearing the slot makes the result independent of which tests ran before.
  cpu_core_register(CPU_CORE_UPD7810, nullptr);  // no core of that kind started
  ssDriverInfo panel;
  panel.SetCpus(kUPD7810, kI80386);  // no core, no host record
  Snapshot s = refresh(panel);
  for (uint32_t v : s.values) EXPECT_EQ(v, 0u);
  // The layout doesn't depend on a running core: EA keeps its name and its two bytes, with the
  // value 0.
  EXPECT_EQ(s.rows[0].width, 2);
}

// ---- Records of other engines ---------------------------------------------

class ForeignRecords : public testing::Test {
protected:
  // The sources are one shared record, handed out by reference. Each test overwrites the members
  // it needs, and TearDown puts the saved copy back, also after a failed assertion.
  void SetUp() override { saved_ = register_sources(); }
  void TearDown() override { register_sources() = saved_; }
  ssRegisterSources saved_;
};

// Copies the bytes in the host's order. memcpy works for any offset, where a write through a cast
// pointer would need an aligned address.
void put32(uint8_t* block, size_t at, uint32_t v) { std::memcpy(block + at, &v, 4); }

TEST_F(ForeignRecords, NesEngineRecordFillsThe6502Rows) {
  register_sources().nsf_get_registers = [](void* p) {
    auto* b = static_cast<uint8_t*>(p);
    // The record's order is not the order of the rows, so the panel has to sort the words: P is
    // word 1 but shows in row 10, and PC is word 5 but shows in row 6.
    const uint32_t words[6] = {0x01, 0x24, 0x02, 0x03, 0xFD, 0x8000};  // A P X Y S PC
    for (int i = 0; i < 6; ++i) put32(b, 4 * static_cast<size_t>(i), words[i]);
  };
  ssDriverInfo panel;
  panel.SetCpus(kRP2A03);
  Snapshot s = refresh(panel);
  const uint32_t want[12] = {0x01, 0, 0x02, 0, 0x03, 0, 0x8000, 0, 0xFD, 0, 0x24, 0};
  for (int r = 0; r < 12; ++r) EXPECT_EQ(s.values[r], want[r]) << r;
}

TEST_F(ForeignRecords, GameBoyPairsAreComposedHighByteFirst) {
  // The processor state after the boot ROM of the original Game Boy.
  register_sources().gbs_get_registers = [](void* p) {
    // The record keeps single bytes: B, C, D, E, H, L at 0 to 5, then F at 6 and A at 7, with SP
    // and PC as 32-bit words at 28 and 32.
    auto* b = static_cast<uint8_t*>(p);
    const uint8_t bcdehl[6] = {0x00, 0x13, 0x00, 0xD8, 0x01, 0x4D};
    std::memcpy(b, bcdehl, 6);
    b[6] = 0xB0;  // F
    b[7] = 0x01;  // A
    put32(b, 28, 0xFFFE);  // SP
    put32(b, 32, 0x0100);  // PC
  };
  ssDriverInfo panel;
  panel.SetCpus(kLR35902);
  Snapshot s = refresh(panel);
  // F comes before A in the record, unlike the other pairs, where the high byte is first. A = 01h
  // and F = B0h must give 01B0h, not B001h.
  EXPECT_EQ(s.values[0], 0x01B0u);   // AF
  EXPECT_EQ(s.values[2], 0x0013u);   // BC
  EXPECT_EQ(s.values[4], 0x00D8u);   // DE
  EXPECT_EQ(s.values[6], 0x014Du);   // HL
  EXPECT_EQ(s.values[8], 0x0100u);   // PC
  EXPECT_EQ(s.values[10], 0xFFFEu);  // SP
}

// Lives outside the test because a lambda used as a plain function pointer can't capture local
// variables.
bool g_spc_loaded = true;

TEST_F(ForeignRecords, SnesRowsKeepTheirValuesWhileTheLibraryIsAbsent) {
  g_spc_loaded = true;
  register_sources().snes_get_spc_regs = [](uint16_t* pc, uint8_t* a, uint8_t* y, uint8_t* x,
                                            uint8_t* psw, uint8_t* sp) {
    if (!g_spc_loaded) return;  // the library leaves the outputs alone
    *pc = 0xFFC0, *a = 0x01, *y = 0x02, *x = 0x03, *psw = 0x02, *sp = 0xEF;
  };
  ssDriverInfo panel;
  panel.SetCpus(k5A22);
  // Row order is A, X, Y, PC, SP, PSW, while the callback passes Y before X. The distinct values
  // 03h and 02h would show a swap.
  const uint32_t want[12] = {0x01, 0, 0x03, 0, 0x02, 0, 0xFFC0, 0, 0xEF, 0, 0x02, 0};
  Snapshot s = refresh(panel);
  for (int r = 0; r < 12; ++r) EXPECT_EQ(s.values[r], want[r]) << r;
  g_spc_loaded = false;
  // refresh starts from a zeroed snapshot, so the old values can't come from the test's own copy.
  // They must have been kept on the panel's side since the last successful call.
  s = refresh(panel);
  for (int r = 0; r < 12; ++r) EXPECT_EQ(s.values[r], want[r]) << r;
}

TEST_F(ForeignRecords, PcHostRecordsAreReadInRowOrder) {
  // Static because the sources hold its address until TearDown. It is assigned again below since a
  // static is initialised once per run of the program, not once per test.
  static i286_register_record r286{};
  // Field order here is AX CX DX BX SP BP SI DI, then ES CS SS DS, flags and IP. This differs from
  // the rows: 4444h, the fourth field, is BX and shows second.
  r286 = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888,
          0x0E00, 0x0C00, 0x0500, 0x0D00, 0xF202, 0x0100};
  static ia32_register_record r386{};
  r386 = {};
  r386.eax = 0xA0000001;
  r386.esi = 0xA0000006;
  r386.esp = 0xA0000004;
  r386.cs = 0x0008;
  r386.gs = 0x0030;
  r386.eip = 0x00100000;
  r386.eflags = 0x00000202;
  r386.cr0 = 0x80000011;
  r386.cr3 = 0x00001000;
  register_sources().i286_registers = &r286;
  register_sources().ia32_registers = &r386;

  ssDriverInfo panel;
  // The 80286 and the three host processors of the V30 family read the same record through the
  // same rows; their codes differ in the name shown.
  for (int32_t code : {kI80286, kHostV30, kHostUPD9002, kHostV20}) {
    panel.SetCpus(code);
    Snapshot s = refresh(panel);
    // AX BX CX DX SI DI BP SP CS DS ES SS IP FLG
    const uint32_t want[14] = {0x1111, 0x4444, 0x2222, 0x3333, 0x7777, 0x8888, 0x6666,
                               0x5555, 0x0C00, 0x0D00, 0x0E00, 0x0500, 0x0100, 0xF202};
    // These layouts put registers in the even rows: want[8], CS, is expected in row 16 and
    // want[13], FLG, in row 26.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(s.values[2 * i], want[i]) << code << " row " << 2 * i;
  }

  panel.SetCpus(kI80386);
  Snapshot s = refresh(panel);
  EXPECT_EQ(s.values[0], 0xA0000001u);   // EAX
  // The 80386 uses the right column as well: CR0 stands beside EAX in row 1, and CR3 is in row 7.
  EXPECT_EQ(s.values[1], 0x80000011u);   // CR0
  EXPECT_EQ(s.values[7], 0x00001000u);   // CR3
  EXPECT_EQ(s.values[8], 0xA0000006u);   // ESI
  EXPECT_EQ(s.values[14], 0xA0000004u);  // ESP
  EXPECT_EQ(s.values[16], 0x0008u);      // CS
  EXPECT_EQ(s.values[24], 0x0030u);      // GS
  EXPECT_EQ(s.values[28], 0x00100000u);  // EIP
  EXPECT_EQ(s.values[30], 0x00000202u);  // FLG
}

TEST_F(ForeignRecords, CutRowsOfARecordAreNotWritten) {
  static ia32_register_record r386{};
  r386 = {};
  r386.eax = 1;
  r386.ss = 0x10;
  r386.eip = 0xDEAD;   // its row falls beyond row 64
  r386.eflags = 0xBEEF;
  register_sources().ia32_registers = &r386;
  ssDriverInfo panel;
  // Without a core the uPD7810's 34 rows read 0, so a value of the 80386 written into them by
  // mistake would stand out.
  cpu_core_register(CPU_CORE_UPD7810, nullptr);
  panel.SetCpus(kUPD7810, kI80386);  // the 80386 rows start at 36
  Snapshot s = refresh(panel);
  EXPECT_EQ(s.values[36], 1u);
  // SS is the 80386's row 26, and 36 + 26 = 62 is still inside the array. EIP, row 28, would be
  // index 64 and FLG, row 30, index 66, both past the end of a 64-entry array, so their values
  // must be skipped.
  EXPECT_EQ(s.values[62], 0x10u);
  // Covers the uPD7810's rows and the blank line at 34 and 35.
  for (int r = 0; r < 36; ++r) EXPECT_EQ(s.values[r], 0u) << r;
}

// ---- A driver fills the panel in Open ----------------------------------------

// A board with a Z80 sound processor and a 68000 main processor.
class TwoProcessorBoard : public ssSoundDriver {
public:
  // Takes the panel from the sound task, starts both cores and then describes them. The config
  // argument is not used, which is why the test can pass null.
  bool Open(ssIfDriverConfig*) override {
    ssDriverInfo* info = ssSoundTask::GetInstance().GetDriverInfo();
    if (!info) return false;
    start_core(z80_info);
    start_core(m68000_info);
    info->SetTitle("EQUITES");
    info->SetCpus(kZ80, kM68000);
    info->SetChipNames("AY-3-8910", "MSM5232", "");
    // The third name was left empty above, so "DAC" lands in slot 2.
    info->AddChipName("DAC");
    return true;
  }
  // Both arguments are ignored: each call asks the Z80 for one cycle, enough for one NOP.
  void Update(double, double) override { z80_execute(1); }
  void OnTimer(int) override {}
  bool Play(int) override { return true; }
  bool Stop() override { return true; }
};

TEST(RegisterView, DriverFillsThePanelOfTheSoundTask) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo& panel = *task.GetDriverInfo();

  Z80Board board;
  board.load(0x0000, {0x00, 0x00, 0x00});  // NOP NOP NOP
  TwoProcessorBoard driver;
  ASSERT_TRUE(driver.Open(nullptr));
  EXPECT_EQ(panel.GetTitle(), "EQUITES");
  EXPECT_EQ(panel.GetCpuText(), "Z80, 68000");
  EXPECT_EQ(panel.GetChipName(0), "AY-3-8910");
  EXPECT_EQ(panel.GetChipName(1), "MSM5232");
  EXPECT_EQ(panel.GetChipName(2), "DAC");
  EXPECT_EQ(panel.GetRegisterCount(), 44);

  // Open starts the core but doesn't choose where it begins, so the test resets it and sets the PC
  // to the first NOP before any update.
  z80_reset();
  cpu_set_int(z80_info, CPU_INFO_REGISTER + Z80_PC, 0);
  driver.Update(0.001, 44100);
  driver.Update(0.001, 44100);
  Snapshot s = refresh(panel);
  EXPECT_EQ(s.values[12], 2u);  // Z80 PC after two NOPs

  // Selecting another driver resets the panel.
  task.ChangeDriver(nullptr, nullptr);
  EXPECT_EQ(panel.GetTitle(), "");
  EXPECT_EQ(panel.GetRegisterCount(), 0);
  // Stays last, because task and panel are references obtained through this instance.
  ssSoundTask::DestroyInstance();
}

}  // namespace
