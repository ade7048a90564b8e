// The system instructions (MSW, descriptor-table registers, LDTR, TR), the
// selector-base rule of segment loads, and the stack forms whose order of
// accesses matters.
#include <gtest/gtest.h>

#include <vector>

#include "tests/machines/cpu286/i286_host.h"

namespace {

using namespace i286_test;

I286State& S = i286_state;

TEST(I286System, LmswSetsButNeverClearsPe) {
  machine m;
  m.code({0x0F, 0x01, 0xF0, 0x0F, 0x01, 0xF3, 0x0F, 0x01, 0xE1});  // LMSW AX; LMSW BX; SMSW CX
  S.ax = 0x0001;
  S.bx = 0x000E;
  machine::step();
  EXPECT_EQ(S.msw, 0x0001);
  machine::step();
  EXPECT_EQ(S.msw, 0x000F);  // the other bits come from the operand, PE stays
  machine::step();
  EXPECT_EQ(S.cx, 0x000F);
  m.code({0x0F, 0x01, 0xF0});
  S.ax = 0;
  machine::step();
  EXPECT_EQ(S.msw, 0x0001);
}

TEST(I286System, StrNeedsProtectedMode) {
  machine m;
  m.code({0x0F, 0x00, 0xC8});  // STR AX
  m.vector(6, 0x1000, 0x0400);
  S.tr = 0x0028;
  machine::step();
  EXPECT_EQ(S.ip, 0x0400);
  EXPECT_EQ(S.ax, 0);

  m.code({0x0F, 0x00, 0xC8});
  S.msw = I286_MSW_PE;
  machine::step();
  EXPECT_EQ(S.ax, 0x0028);
  EXPECT_EQ(S.ip, 3);
}

TEST(I286System, DescriptorTableRegistersGoThroughMemory) {
  machine m;
  const uint32_t data = machine::kDataSegment << 4;
  m.code({0x0F, 0x01, 0x06, 0x00, 0x02,    // SGDT [0x0200]
          0x0F, 0x01, 0x0E, 0x10, 0x02,    // SIDT [0x0210]
          0x0F, 0x01, 0x16, 0x20, 0x02,    // LGDT [0x0220]
          0x0F, 0x01, 0x1E, 0x30, 0x02});  // LIDT [0x0230]
  S.gdtr_limit = 0x1234;
  S.gdtr_base = 0x56789A;
  S.idtr_limit = 0x03FF;
  S.idtr_base = 0x000000;
  m.load(data + 0x220, {0xFF, 0x00, 0x00, 0x10, 0x02, 0xEE});
  m.load(data + 0x230, {0x7F, 0x00, 0x00, 0x20, 0x03, 0xEE});
  for (int i = 0; i < 4; ++i) machine::step();
  const std::vector<uint8_t> sgdt(m.ram.get() + data + 0x200, m.ram.get() + data + 0x206);
  EXPECT_EQ(sgdt, (std::vector<uint8_t>{0x34, 0x12, 0x9A, 0x78, 0x56, 0xFF}));
  const std::vector<uint8_t> sidt(m.ram.get() + data + 0x210, m.ram.get() + data + 0x216);
  EXPECT_EQ(sidt, (std::vector<uint8_t>{0xFF, 0x03, 0x00, 0x00, 0x00, 0xFF}));
  EXPECT_EQ(S.gdtr_limit, 0x00FF);
  EXPECT_EQ(S.gdtr_base, 0x021000u);  // the sixth byte is not part of the base
  EXPECT_EQ(S.idtr_limit, 0x007F);
  EXPECT_EQ(S.idtr_base, 0x032000u);
}

TEST(I286System, LldtAndLtrLoadTheirCaches) {
  machine m;
  m.code({0x0F, 0x00, 0xD0, 0x0F, 0x00, 0xDB, 0x0F, 0x00, 0xC1});  // LLDT AX; LTR BX; SLDT CX
  S.msw = I286_MSW_PE;
  S.gdtr_base = 0x1000;
  S.ax = 0x0010;
  S.bx = 0x001C;  // TI: through the LDT just loaded
  m.load(0x1010, {0xCD, 0xAB, 0x12, 0x34, 0x05});
  m.load(0x53412 + 0x18, {0x67, 0x00, 0x00, 0x80, 0x0F});
  machine::step();
  EXPECT_EQ(S.ldtr, 0x0010);
  EXPECT_EQ(S.ldt_limit, 0xABCD);
  EXPECT_EQ(S.ldt_base, 0x053412u);
  machine::step();
  EXPECT_EQ(S.tr, 0x001C);
  EXPECT_EQ(S.tss_limit, 0x0067);
  EXPECT_EQ(S.tss_base, 0x0F8000u);
  machine::step();
  EXPECT_EQ(S.cx, 0x0010);
}

TEST(I286System, SegmentLoadsUnderPeTakeTheDescriptorBase) {
  struct row {
    const char* name;
    std::vector<uint8_t> code;
    int segment;
  };
  const row rows[] = {
      {"MOV DS,AX", {0x8E, 0xD8}, I286_DS},
      {"MOV ES,AX", {0x8E, 0xC0}, I286_ES},
      {"MOV SS,AX", {0x8E, 0xD0}, I286_SS},
      {"POP DS", {0x1F}, I286_DS},
      {"POP ES", {0x07}, I286_ES},
      {"LDS", {0xC5, 0x06, 0x00, 0x01}, I286_DS},
      {"LES", {0xC4, 0x06, 0x00, 0x01}, I286_ES},
      {"JMP far", {0xEA, 0x00, 0x00, 0x08, 0x00}, I286_CS},
      {"CALL far", {0x9A, 0x00, 0x00, 0x08, 0x00}, I286_CS},
      {"JMP far [mem]", {0xFF, 0x2E, 0x00, 0x01}, I286_CS},
      {"RETF", {0xCB}, I286_CS},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    machine m;
    m.code(r.code);
    S.msw = I286_MSW_PE;
    S.gdtr_base = 0x0800;
    m.load(0x0808, {0xFF, 0xFF, 0x56, 0x34, 0x12});  // selector 8: base 0x123456
    S.ax = 0x0008;
    m.poke16(linear(machine::kDataSegment, 0x100), 0x0000);
    m.poke16(linear(machine::kDataSegment, 0x102), 0x0008);
    m.poke16(linear(machine::kStackSegment, 0x1000), 0x0008);  // POP
    m.poke16(linear(machine::kStackSegment, 0x1002), 0x0008);  // RETF: IP 8, CS 8
    machine::step();
    EXPECT_EQ(S.sregs[r.segment], 0x0008);
    EXPECT_EQ(S.bases[r.segment], 0x123456u);
    if (r.segment == I286_DS) {
      EXPECT_EQ(S.ea_ds_base, 0x123456u);
    }
    if (r.segment == I286_SS) {
      EXPECT_EQ(S.ea_ss_base, 0x123456u);
    }
  }
  // INT always enters with segment x 16.
  machine m;
  m.code({0xCD, 0x20});
  S.msw = I286_MSW_PE;
  m.vector(0x20, 0x0008, 0x0000);
  machine::step();
  EXPECT_EQ(S.cs_base, 0x80u);
}

TEST(I286System, FarCallThroughMemoryPushesBeforeItReads) {
  machine m;
  m.code({0xFF, 0x5E, 0xFC});  // CALL far [BP-4]
  S.bp = S.sp;                 // the pointer lies in the two words below SP
  m.poke16(linear(machine::kStackSegment, 0x0FFC), 0x1111);
  m.poke16(linear(machine::kStackSegment, 0x0FFE), 0x2222);
  machine::step();
  // The pushed CS (0x1000) and IP (3) overwrote the pointer first.
  EXPECT_EQ(S.cs, machine::kCodeSegment);
  EXPECT_EQ(S.ip, 3);
  EXPECT_EQ(S.sp, 0x0FFC);
}

TEST(I286System, StackFormsWithSp) {
  struct row {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t sp_after;
    uint16_t pushed;  // word at the new SP, or 0 when nothing was pushed
  };
  const row rows[] = {
      {"PUSH SP pushes the old SP", {0x54}, 0x0FFE, 0x1000},
      {"PUSH r/m16 SP pushes the old SP", {0xFF, 0xF4}, 0x0FFE, 0x1000},
      {"POP SP takes the popped word", {0x5C}, 0xABCD, 0},
      {"POP r/m16 into SP", {0x8F, 0xC4}, 0xABCD, 0},
      {"FF /7 into SP", {0xFF, 0xFC}, 0xABCD, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    machine m;
    m.code(r.code);
    m.poke16(linear(machine::kStackSegment, 0x1000), 0xABCD);
    machine::step();
    EXPECT_EQ(S.sp, r.sp_after);
    if (r.pushed) {
      EXPECT_EQ(m.stack_word(0), r.pushed);
    }
  }
  // POP [BX] resolves the address after SP moved: [SP-relative] forms see it.
  machine m;
  m.code({0x8F, 0x46, 0x00});  // POP [BP+0]
  S.bp = 0x1002;
  m.poke16(linear(machine::kStackSegment, 0x1000), 0x7777);
  machine::step();
  EXPECT_EQ(m.peek16(linear(machine::kStackSegment, 0x1002)), 0x7777);
  EXPECT_EQ(S.sp, 0x1002);
}

TEST(I286System, PushaPopaAndEnterLeave) {
  machine m;
  m.code({0x60, 0x61});
  S.ax = 1, S.cx = 2, S.dx = 3, S.bx = 4, S.bp = 6, S.si = 7, S.di = 8;
  machine::step();
  EXPECT_EQ(S.sp, 0x1000 - 16);
  for (int i = 0; i < 8; ++i) {
    const uint16_t expected[] = {8, 7, 6, 0x1000, 4, 3, 2, 1};
    EXPECT_EQ(m.stack_word(i), expected[i]) << i;
  }
  S.ax = S.cx = S.dx = S.bx = S.bp = S.si = S.di = 0;
  m.poke16(linear(machine::kStackSegment, S.sp + 6), 0x5555);  // the skipped SP
  machine::step();
  EXPECT_EQ(S.sp, 0x1000);
  EXPECT_EQ(S.ax, 1);
  EXPECT_EQ(S.di, 8);

  // ENTER 4,2 with BP 0x0F00 holding a frame chain; then LEAVE.
  machine n;
  n.code({0xC8, 0x04, 0x00, 0x02, 0xC9});
  S.bp = 0x0F00;
  n.poke16(linear(machine::kStackSegment, 0x0EFE), 0x4242);
  machine::step();
  // Pushed: old BP (0x0F00) at 0x0FFE, the word at BP-2 (0x4242), the frame 0x0FFE.
  EXPECT_EQ(S.bp, 0x0FFE);
  EXPECT_EQ(n.peek16(linear(machine::kStackSegment, 0x0FFE)), 0x0F00);
  EXPECT_EQ(n.peek16(linear(machine::kStackSegment, 0x0FFC)), 0x4242);
  EXPECT_EQ(n.peek16(linear(machine::kStackSegment, 0x0FFA)), 0x0FFE);
  EXPECT_EQ(S.sp, 0x0FFA - 4);
  machine::step();
  EXPECT_EQ(S.sp, 0x1000);
  EXPECT_EQ(S.bp, 0x0F00);
}

}  // namespace
