// The shift and rotate groups: results, the flags each form leaves (also
// those the manual leaves undefined), counts modulo 32 and the clocks of
// the count taken before masking.
#include <gtest/gtest.h>

#include <vector>

#include "tests/machines/cpu286/i286_host.h"

namespace {

using namespace i286_test;

// Runs one shift or rotate instruction per table row and compares the result, the low flag byte,
// OF, IP or bus traffic, and the clocks with the row. Both tests build a new machine for each row,
// load the code, seed registers and flags through the shared S, and only then step, so every input
// must be set before the step. The first test covers register operands, the second the same groups
// on memory.
I286State& S = i286_state;

// OF has no constant here because the core keeps it in S.overflow, apart from S.flags; the rows
// carry it as a separate bool.
constexpr uint16_t CF = I286_CF, PF = I286_PF, AF = I286_AF, ZF = I286_ZF, SF = I286_SF;

struct shift_case {
  const char* name;
  std::vector<uint8_t> code;
  uint16_t ax;
  uint8_t cl;
  uint16_t flags_in;  // the low byte
  // Seeded so that a form which leaves OF alone can be told from one that computes it: ROL AX,CL
  // by 2 returns whichever value went in.
  bool of_in;
  uint16_t ax_out;
  uint16_t flags_out;
  bool of;
  // By 1 costs 2; by CL or an immediate costs 5 plus the unmasked count. CL = 200 shifts by 200
  // mod 32 = 8 but costs 205.
  int clocks;
};

TEST(I286Shifts, RegisterForms) {
  // Shifts by 1 and byte shifts set AF, while word shifts by a count clear it. A count that masks
  // to 0 leaves every flag as it was, and rotates touch only CF and OF.
  const shift_case cases[] = {
      {"SHL AL,1 on 0x40", {0xD0, 0xE0}, 0x0040, 0, 0, false, 0x0080, SF | AF, true, 2},
      {"SHL AX,CL (2) on 0x4000", {0xD3, 0xE0}, 0x4000, 2, 0, true, 0x0000, CF | ZF | PF, false, 7},
      {"ROL AX,CL (2) keeps OF set", {0xD3, 0xC0}, 0x4001, 2, 0, true, 0x0005, CF, true, 7},
      {"ROL AX,CL (2) keeps OF clear", {0xD3, 0xC0}, 0x4001, 2, ZF, false, 0x0005, ZF | CF, false, 7},
      {"ROL AL,CL (2) sets OF", {0xD2, 0xC0}, 0x0040, 2, 0, false, 0x0001, CF, true, 7},
      {"ROL AX,1 sets OF", {0xD1, 0xC0}, 0x4000, 0, 0, false, 0x8000, 0, true, 2},
      {"ROR AL,1 on 1", {0xD0, 0xC8}, 0x0001, 0, 0, false, 0x0080, CF, true, 2},
      {"ROR AL,CL (8) on 0x81", {0xD2, 0xC8}, 0x0081, 8, 0, false, 0x0081, CF, true, 13},
      {"RCL AL,1 through CF", {0xD0, 0xD0}, 0x0080, 0, 0, false, 0x0000, CF, true, 2},
      // Nine steps through CF give AL and CF back; OF follows the result.
      {"RCR AL,CL (9) keeps AL and CF", {0xD2, 0xD8}, 0x005A, 9, CF | ZF, false, 0x005A, CF | ZF, true, 14},
      {"RCR AL,CL (9) on 0x9A", {0xD2, 0xD8}, 0x009A, 9, 0, true, 0x009A, 0, true, 14},
      {"RCR AX,CL (3)", {0xD3, 0xD8}, 0x0005, 3, CF, false, 0x6000, CF, false, 8},
      {"SAR AL,CL (12) on 0x80", {0xD2, 0xF8}, 0x0080, 12, 0, true, 0x00FF, CF | SF | PF | AF, false, 17},
      {"SAR AX,CL (3) on 0x8010", {0xD3, 0xF8}, 0x8010, 3, 0, false, 0xF002, SF, false, 8},
      {"SAR AX,1 sets AF", {0xD1, 0xF8}, 0x0002, 0, 0, false, 0x0001, AF, false, 2},
      {"D0 /6 is SHL", {0xD0, 0xF0}, 0x0081, 0, 0, false, 0x0002, CF | AF, true, 2},
      {"SHR AX,1 on 0x8001", {0xD1, 0xE8}, 0x8001, 0, 0, false, 0x4000, CF | AF | PF, true, 2},
      {"SHR AL,CL (9) empties", {0xD2, 0xE8}, 0x00FF, 9, CF, false, 0x0000, ZF | PF | AF, false, 14},
      {"SHR AL,CL (8) keeps bit 7 in CF", {0xD2, 0xE8}, 0x0080, 8, 0, false, 0x0000, CF | ZF | PF | AF, false, 13},
      {"SHR AX,CL (2): OF 0, AF 0", {0xD3, 0xE8}, 0x8003, 2, AF, true, 0x2000, CF | PF, false, 7},
      {"SHL AL,CL (8): CF from bit 0", {0xD2, 0xE0}, 0x0001, 8, 0, false, 0x0000, CF | ZF | PF | AF, true, 13},
      {"SHL AL,CL (9) empties", {0xD2, 0xE0}, 0x0001, 9, 0, false, 0x0000, ZF | PF | AF, false, 14},
      {"SHL AX,CL (16): CF from bit 0", {0xD3, 0xE0}, 0x0001, 16, 0, false, 0x0000, CF | ZF | PF, false, 21},
      {"SHL AX,CL (17) empties", {0xD3, 0xE0}, 0xFFFF, 17, 0, false, 0x0000, ZF | PF, false, 22},
      {"SHL AL,CL (200): count 8, charged 205", {0xD2, 0xE0}, 0x0001, 200, 0, false, 0x0000, CF | ZF | PF | AF, true,
       205},
      {"SHL AX,CL (32) changes nothing", {0xD3, 0xE0}, 0x1234, 32, SF, true, 0x1234, SF, true, 37},
      {"SHL AX,4 (C1)", {0xC1, 0xE0, 0x04}, 0x1234, 0, 0, true, 0x2340, CF, false, 9},
      {"SAR AL,7 (C0)", {0xC0, 0xF8, 0x07}, 0x0040, 0, 0, false, 0x0000, CF | ZF | PF | AF, false, 12},
      {"SHL AH,1 works on AH", {0xD0, 0xE4}, 0x4100, 0, 0, false, 0x8200, SF | AF | PF, true, 2},
  };
  for (const shift_case& c : cases) {
    SCOPED_TRACE(c.name);
    machine m;
    m.code(c.code);
    S.ax = c.ax;
    S.cx = c.cl;
    S.flags = c.flags_in;
    S.overflow = c.of_in ? 1 : 0;
    EXPECT_EQ(machine::step(), c.clocks);
    EXPECT_EQ(S.ax, c.ax_out);
    EXPECT_EQ(S.flags & 0xFF, c.flags_out);
    EXPECT_EQ(S.overflow != 0, c.of);
    // The code starts at offset 0, so IP must equal its length; for C1 this also shows that the
    // immediate byte was consumed.
    EXPECT_EQ(S.ip, c.code.size());
  }
}

TEST(I286Shifts, MemoryFormsReadOnceAndWriteBack) {
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t cl;
    uint16_t in, out;
    bool word;
    // The memory forms cost 7 by 1, otherwise 8 plus the unmasked count: 8 + 32 = 40 even though
    // nothing is shifted.
    int clocks;
  } cases[] = {
      {"SHR BYTE [BX],CL (32) writes back unchanged", {0xD2, 0x2F}, 32, 0x81, 0x81, false, 40},
      {"SHL BYTE [BX],CL (200) charges 208", {0xD2, 0x27}, 200, 0x01, 0x00, false, 208},
      {"ROL WORD [BX],1", {0xD1, 0x07}, 0, 0x8001, 0x0003, true, 7},
      {"RCR WORD [BX+2],4 (C1)", {0xC1, 0x5F, 0x02, 0x04}, 0, 0x0010, 0x0001, true, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    machine m;
    m.code(c.code);
    S.bx = 0x0100;
    S.cx = c.cl;
    // CF starts clear, so RCR by 4 brings in a zero first and 0x0010 becomes 0x0001.
    S.flags = ZF;
    S.overflow = 0;
    // The four-byte row is the one with a displacement, so its operand is at BX + 2; a new row of
    // that length must use the same displacement.
    const uint32_t at = linear(machine::kDataSegment, c.code.size() == 4 ? 0x0102 : 0x0100);
    m.poke16(at, c.in);
    m.trace = true;
    EXPECT_EQ(machine::step(), c.clocks);
    m.trace = false;
    EXPECT_EQ(c.word ? m.peek16(at) : m.ram[at], c.out);
    int reads = 0, writes = 0;
    for (const bus_access& a : m.memory) {
      // Byte rows also count at + 1, so an access of word width would show up as 2.
      if (a.address != at && a.address != at + 1) continue;
      (a.write ? writes : reads) += 1;
    }
    EXPECT_EQ(reads, c.word ? 2 : 1);  // the host gives byte callbacks only
    // Holds for the count of 32 too: the unchanged operand is still written.
    EXPECT_EQ(writes, c.word ? 2 : 1);
    // The operand 0x81 is not zero, so ZF survives only if the flags are not recomputed.
    if (c.cl == 32) {
      EXPECT_EQ(S.flags & 0xFF, ZF);
    }
  }
}

}  // namespace
