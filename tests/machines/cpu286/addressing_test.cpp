// Effective addresses with their default segments, offset wrap, segment
// overrides and prefix nesting, and the faults the core raises with the
// offsets they return to.
#include <gtest/gtest.h>

#include <vector>

#include "tests/machines/cpu286/i286_host.h"

namespace {

using namespace i286_test;

// The registers live in one global state and not in the machine object, so a test works on one
// machine at a time.
I286State& S = i286_state;

// Real mode forms a physical address as segment * 16 + offset, so these are the addresses of
// offset 0 in the two segments.
constexpr uint32_t kDataBase = machine::kDataSegment << 4;
constexpr uint32_t kStackBase = machine::kStackSegment << 4;

// The address of the last data read (the code fetches come before it).
uint32_t last_read(const machine& m) {
  for (auto it = m.memory.rbegin(); it != m.memory.rend(); ++it)
    if (!it->write) return it->address;
  return 0;
}

TEST(I286Addressing, TheTwentyFourFormsAndTheirSegments) {
  // Offsets with BX 0x0100, SI 0x0020, DI 0x0004, BP 0x0300; BP-based forms
  // use SS, the others DS (mod 0 rm 6 is a direct offset through DS).
  constexpr uint16_t kBase[8] = {0x0120, 0x0104, 0x0320, 0x0304, 0x0020, 0x0004, 0x0300, 0x0100};
  constexpr bool kStack[8] = {false, false, true, true, false, false, true, false};
  // Mod 3 names a register instead of memory and is left out, which gives 3 * 8 forms.
  for (int mod = 0; mod < 3; ++mod) {
    for (int rm = 0; rm < 8; ++rm) {
      SCOPED_TRACE(testing::Message() << "mod " << mod << " rm " << rm);
      machine m;
      const auto modrm = static_cast<uint8_t>(mod << 6 | rm);
      std::vector<uint8_t> code = {0x8A, modrm};  // MOV AL, r/m8
      uint16_t offset = kBase[rm];
      bool stack = kStack[rm];
      // Takes the slot that would be plain [BP]: two offset bytes follow, low byte first, and the
      // segment changes from SS to DS.
      if (mod == 0 && rm == 6) {
        code.insert(code.end(), {0x34, 0x12});
        offset = 0x1234;
        stack = false;
      } else if (mod == 1) {
        code.push_back(0x05);
        offset = static_cast<uint16_t>(offset + 5);
      } else if (mod == 2) {
        // Low byte first, so the displacement is 0x1000.
        code.insert(code.end(), {0x00, 0x10});
        offset = static_cast<uint16_t>(offset + 0x1000);
      }
      m.code(code);
      S.bx = 0x0100;
      S.si = 0x0020;
      S.di = 0x0004;
      S.bp = 0x0300;
      const uint32_t expected = (stack ? kStackBase : kDataBase) + offset;
      // Plants the marker at the expected address alone. AL then shows that the value came from
      // there, and the trace shows which address was used.
      m.ram[expected] = 0x6B;
      m.trace = true;
      EXPECT_EQ(machine::step(), 5);
      EXPECT_EQ(last_read(m), expected);
      EXPECT_EQ(S.ax & 0xFF, 0x6B);
      // Code starts at offset 0, so IP equals the code size only if exactly the displacement bytes
      // of this form were consumed.
      EXPECT_EQ(S.ip, code.size());
    }
  }
}

// The sum of the parts is cut to 16 bits: 0xFFFF + 0x0002 gives offset 0x0001. An 8-bit
// displacement is sign-extended, so 0x0200 with 0x80 gives 0x0180. The second byte of a word is
// found by adding 1 to the physical address, so at offset 0xFFFF it lies at base + 0x10000 and not
// back at the base.
TEST(I286Addressing, OffsetsWrapAtSixteenBitsButWordsDoNot) {
  struct row {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t bx, si;
    std::vector<uint32_t> reads;  // the data reads, in order
  };
  const row rows[] = {
      {"[BX+SI] wraps", {0x8A, 0x00}, 0xFFFF, 0x0002, {kDataBase + 0x0001}},
      {"disp8 0x80 subtracts 128", {0x8A, 0x47, 0x80}, 0x0200, 0, {kDataBase + 0x0180}},
      {"a word at 0xFFFF goes to base + 0xFFFF", {0x8B, 0x07}, 0xFFFF, 0, {kDataBase + 0xFFFF, kDataBase + 0x10000}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    machine m;
    m.code(r.code);
    S.bx = r.bx;
    S.si = r.si;
    m.trace = true;
    machine::step();
    // Code is fetched from below the data segment, so the address test leaves the operand reads.
    std::vector<uint32_t> reads;
    for (const bus_access& a : m.memory)
      if (!a.write && a.address >= kDataBase) reads.push_back(a.address);
    EXPECT_EQ(reads, r.reads);
  }
}

TEST(I286Addressing, MemoryDestinationIsReadOnceAndWrittenLast) {
  machine m;
  m.code({0x00, 0x07, 0x38, 0x07});  // ADD [BX],AL; CMP [BX],AL
  S.bx = 0x10;
  S.ax = 0x01;
  m.ram[kDataBase + 0x10] = 0x41;
  m.trace = true;
  machine::step();
  std::vector<bus_access> data;
  for (const bus_access& a : m.memory)
    if (a.address >= kDataBase) data.push_back(a);
  // The trace must hold one read of 0x41 and one write of 0x42 for the ADD. A second read would
  // matter for memory-mapped hardware that reacts to being read.
  EXPECT_EQ(data, (std::vector<bus_access>{{kDataBase + 0x10, false, 0x41}, {kDataBase + 0x10, true, 0x42}}));
  m.memory.clear();
  machine::step();
  data.clear();
  for (const bus_access& a : m.memory)
    if (a.address >= kDataBase) data.push_back(a);
  // CMP sees the sum stored by the ADD and writes nothing back.
  EXPECT_EQ(data, (std::vector<bus_access>{{kDataBase + 0x10, false, 0x42}}));
}

TEST(I286Addressing, OverrideAppliesToBpFormsAndIsUndoneAfter) {
  machine m;
  m.code({0x26, 0x8B, 0x46, 0x02, 0x8B, 0x46, 0x02});  // ES: MOV AX,[BP+2]; MOV AX,[BP+2]
  machine::segment(I286_ES, 0x5000);
  S.bp = 0x0100;
  // Both candidate words are planted, at ES:0x0102 and SS:0x0102, so the value in AX tells which
  // segment was used.
  m.poke16(0x50102, 0x1111);
  m.poke16(kStackBase + 0x102, 0x2222);
  machine::step();
  EXPECT_EQ(S.ax, 0x1111);
  // The prefix works by redirecting these two bases for one instruction. Were they not put back,
  // the second MOV would read 0x1111 again.
  EXPECT_EQ(S.ea_ss_base, S.ss_base);
  EXPECT_EQ(S.ea_ds_base, S.ds_base);
  EXPECT_EQ(S.prefix_depth, 0);
  machine::step();
  EXPECT_EQ(S.ax, 0x2222);
}

TEST(I286Addressing, EighthNestedPrefixRaisesInvalidOpcode) {
  machine m;
  // The eighth prefix raises the fault before the NOP is reached, so the 20 clocks are those of
  // the fault alone.
  m.code({0x26, 0x2E, 0x36, 0x3E, 0x26, 0x2E, 0x36, 0x3E, 0x90});
  m.vector(6, 0x1000, 0x0200);
  EXPECT_EQ(machine::step(), 20);
  EXPECT_EQ(S.ip, 0x0200);
  EXPECT_EQ(m.stack_word(0), 8);  // just past the eighth prefix
  // Depth and bases have to be restored on the fault path too, or the handler would run with the
  // last override still in force.
  EXPECT_EQ(S.prefix_depth, 0);
  EXPECT_EQ(S.ea_ds_base, S.ds_base);
  EXPECT_EQ(S.ea_ss_base, S.ss_base);

  // Seven prefixes still run their instruction.
  machine n;
  n.code({0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0xA0, 0x00, 0x00});  // ES: x7 MOV AL,[0]
  machine::segment(I286_ES, 0x5000);
  n.ram[0x50000] = 0x77;
  machine::step();
  EXPECT_EQ(S.ax & 0xFF, 0x77);
  // Seven prefixes and the three bytes of the MOV.
  EXPECT_EQ(S.ip, 10);
}

// ---- Faults -------------------------------------------------------------------------------------

struct fault_case {
  const char* name;
  std::vector<uint8_t> code;
  uint16_t ax, bx, dx;
  int vector;      // -1: no fault
  uint16_t pushed;  // return offset
  int clocks;
};

TEST(I286Faults, VectorsReturnOffsetsAndClocks) {
  // The clocks are written as the cost of the instruction plus 20 for entering the handler. Divide
  // errors, and the faults that push 0 or 1 here, return to the opcode itself, after any prefix;
  // BOUND and INT return past the bytes they used. DIV 0x0400 / 4 is 0x100, too large for AL,
  // while 0x03FF / 4 is 0xFF with rest 3 and fits. For IDIV the limits are signed, so 128 / 1
  // fails and -128 / 1 passes.
  const fault_case cases[] = {
      {"0F with a bad second byte", {0x0F, 0xFF}, 0, 0, 0, 6, 0, 20},
      {"0F 00 in real mode", {0x0F, 0x00, 0xC8}, 0, 0, 0, 6, 0, 20},
      {"0F 05 is a two-byte no-op (a NOP runs after it)", {0x0F, 0x05, 0x90}, 0, 0, 0, -1, 0, 3},
      {"SGDT on a register", {0x0F, 0x01, 0xC0}, 0, 0, 0, 6, 0, 11 + 20},
      {"SIDT on a register", {0x0F, 0x01, 0xC8}, 0, 0, 0, 6, 0, 12 + 20},
      {"LGDT on a register", {0x0F, 0x01, 0xD0}, 0, 0, 0, 6, 0, 11 + 20},
      {"LIDT on a register", {0x0F, 0x01, 0xD8}, 0, 0, 0, 6, 0, 12 + 20},
      {"CALL far on a register", {0xFF, 0xD8}, 0, 0, 0, 6, 0, 16 + 20},
      {"JMP far on a register", {0xFF, 0xE8}, 0, 0, 0, 6, 0, 11 + 20},
      {"DIV 0x0400 / 4", {0xF6, 0xF3}, 0x0400, 4, 0, 0, 0, 14 + 20},
      {"DIV 0x03FF / 4", {0xF6, 0xF3}, 0x03FF, 4, 0, -1, 0, 14},
      {"DIV by 0", {0xF7, 0xF3}, 0x0001, 0, 0, 0, 0, 22 + 20},
      {"IDIV -128 / 1", {0xF6, 0xFB}, 0xFF80, 1, 0, -1, 0, 17},
      {"IDIV 128 / 1", {0xF6, 0xFB}, 0x0080, 1, 0, 0, 0, 17 + 20},
      {"IDIV 0x80000000 / -1", {0xF7, 0xFB}, 0x0000, 0xFFFF, 0x8000, 0, 0, 25 + 20},
      {"IDIV word -32768 fits", {0xF7, 0xFB}, 0x8000, 0x0001, 0xFFFF, -1, 0, 25},
      {"divide error after ES: returns to the opcode", {0x26, 0xF6, 0xF3}, 0x0400, 4, 0, 0, 1, 14 + 20},
      {"divide error with a displacement", {0xF6, 0x77, 0x10}, 0x0400, 0, 0, 0, 0, 17 + 20},
      {"BOUND outside", {0x62, 0x07}, 0xFFFF, 0x0010, 0, 5, 2, 13 + 20},
      {"BOUND inside", {0x62, 0x07}, 0x0005, 0x0020, 0, -1, 0, 13},
      {"BOUND on a register", {0x62, 0xC0}, 0, 0, 0, 6, 2, 13 + 20},
      {"0x63 register form", {0x63, 0xC0}, 0, 0, 0, 6, 2, 10 + 20},
      {"0x63 memory form consumes one more byte", {0x63, 0x06, 0x34, 0x12}, 0, 0, 0, 6, 3, 11 + 20},
      {"LEA on a register", {0x8D, 0xC0}, 0, 0, 0, 6, 0, 3 + 20},
      {"LEA on a register after ES:", {0x26, 0x8D, 0xC0}, 0, 0, 0, 6, 1, 3 + 20},
      {"LES on a register", {0xC4, 0xC0}, 0, 0, 0, 6, 0, 3 + 20},
      {"LDS on a register", {0xC5, 0xC0}, 0, 0, 0, 6, 0, 3 + 20},
      {"MOV CS,AX", {0x8E, 0xC8}, 0, 0, 0, 6, 0, 2 + 20},
      {"MOV CS,[BX]", {0x8E, 0x0F}, 0, 0, 0, 6, 0, 5 + 20},
      {"MOV with reg 5 is CS too", {0x8E, 0xE8}, 0, 0, 0, 6, 0, 2 + 20},
      {"0x64", {0x64}, 0, 0, 0, 6, 0, 20},
      {"0x65", {0x65}, 0, 0, 0, 6, 0, 20},
      {"0x66", {0x66}, 0, 0, 0, 6, 0, 20},
      {"0x67", {0x67}, 0, 0, 0, 6, 0, 20},
      {"AAM 0", {0xD4, 0x00}, 0x0012, 0, 0, 0, 0, 16 + 20},
      {"INT 3 returns past it", {0xCC}, 0, 0, 0, 3, 1, 3 + 20},
      {"INT 0x21", {0xCD, 0x21}, 0, 0, 0, 0x21, 2, 3 + 20},
  };
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.name);
    machine m;
    m.code(c.code);
    // Each vector gets its own handler offset, 0x0860 for 6 and 0x0A10 for 0x21, so IP after the
    // step identifies the vector taken.
    for (int v : {0, 3, 4, 5, 6, 0x21}) m.vector(v, 0x1000, static_cast<uint16_t>(0x0800 + v * 0x10));
    // BOUND pairs: [BX] = 0x0010 holds 0, 10; 0x0020 holds -10, 10.
    m.poke16(kDataBase + 0x10, 0);
    m.poke16(kDataBase + 0x12, 10);
    // 0xFFF6 is -10. The bounds are compared as signed words: 5 lies between -10 and 10, and an AX
    // of 0xFFFF is -1 and falls below the lower bound 0 of the first pair.
    m.poke16(kDataBase + 0x20, 0xFFF6);
    m.poke16(kDataBase + 0x22, 10);
    S.ax = c.ax;
    S.bx = c.bx;
    S.dx = c.dx;
    EXPECT_EQ(machine::step(), c.clocks);
    if (c.vector < 0) {
      // Without a fault the step ends right behind the code, and the pushed field of the row is
      // not used.
      EXPECT_EQ(S.ip, c.code.size());
      continue;
    }
    EXPECT_EQ(S.ip, 0x0800 + c.vector * 0x10);
    // The return offset is pushed last and so lies on top, with the code segment above it in
    // memory.
    EXPECT_EQ(m.stack_word(0), c.pushed);
    EXPECT_EQ(m.stack_word(1), machine::kCodeSegment);
    // AAM 0 also takes vector 0, but is not held to this check.
    if (c.vector == 0 && c.code[0] != 0xD4) {  // a divide error keeps the registers
      EXPECT_EQ(S.ax, c.ax);
      EXPECT_EQ(S.dx, c.dx);
    }
  }
}

// Byte forms divide AX and leave the quotient in AL and the rest in AH; word forms divide DX:AX
// and leave them in AX and DX. Signed division rounds toward zero and the rest takes the sign of
// the dividend: -7 / 2 gives AL 0xFD and AH 0xFF, which reads as 0xFFFD.
TEST(I286Faults, DivisionResults) {
  struct row {
    std::vector<uint8_t> code;
    uint16_t ax, dx, bx;
    uint16_t ax_out, dx_out;
  };
  const row rows[] = {
      {{0xF6, 0xF3}, 0x03FF, 0, 4, 0x03FF, 0},          // AL 0xFF, AH 3
      {{0xF6, 0xFB}, 0xFF80, 0, 1, 0x0080, 0},          // IDIV -128 / 1
      {{0xF6, 0xFB}, 0xFFF9, 0, 2, 0xFFFD, 0},          // -7 / 2 = -3 rest -1
      {{0xF7, 0xF3}, 0x0005, 0x0001, 0x0010, 0x1000, 0x0005},  // 0x10005 / 16
      {{0xF7, 0xFB}, 0xFFF9, 0xFFFF, 0xFFFE, 0x0003, 0xFFFF},  // -7 / -2 = 3 rest -1
  };
  for (const row& r : rows) {
    machine m;
    m.code(r.code);
    S.ax = r.ax;
    S.dx = r.dx;
    S.bx = r.bx;
    machine::step();
    EXPECT_EQ(S.ax, r.ax_out);
    EXPECT_EQ(S.dx, r.dx_out);
  }
}

}  // namespace
