// The string instructions alone and after REP/REPNE: clocks, the element
// order, the conditions of CMPS and SCAS, the stop between slices of MOVS,
// LODS and STOS with `ip` set back to the first prefix, and prefixes on
// either side of the repeat prefix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/machines/cpu286/i286_host.h"

namespace {

using namespace i286_test;

I286State& S = i286_state;

constexpr uint16_t kEs = 0x4000;  // destination segment; DS is 3000
constexpr uint32_t kSrc = 0x30000, kDst = 0x40000;

// Code at 1000:0000 followed by a far jump to the stop NOP (11 + 3 clocks).
void load_with_stop(machine& m, std::vector<uint8_t> code) {
  for (uint8_t b : {0xEA, 0x00, 0x00, 0x00, 0xF8}) code.push_back(b);
  m.code(code);
  machine::segment(I286_ES, kEs);
}
// Clocks of the instruction under test, run in slices of 1000.
int clocks_of_run(machine& m) {
  const int64_t before = i286_clocks64();
  EXPECT_TRUE(m.run_to_stop());
  return static_cast<int>(i286_clocks64() - before) - 14;
}

TEST(I286Strings, ClocksAloneAndRepeated) {
  const struct {
    const char* name;
    uint8_t opcode;
    int single, repeated_0, repeated_3;
  } cases[] = {
      {"INSB", 0x6C, 5, 5, 5 + 12},    {"INSW", 0x6D, 5, 5, 5 + 12},    {"OUTSB", 0x6E, 3, 5, 5 + 12},
      {"OUTSW", 0x6F, 3, 5, 5 + 12},   {"MOVSB", 0xA4, 5, 5, 5 + 12},   {"MOVSW", 0xA5, 5, 5, 5 + 12},
      {"CMPSB", 0xA6, 8, 5, 5 + 27},   {"CMPSW", 0xA7, 8, 5, 5 + 27},   {"STOSB", 0xAA, 3, 4, 4 + 9},
      {"STOSW", 0xAB, 3, 4, 4 + 9},    {"LODSB", 0xAC, 5, 5, 5 + 12},   {"LODSW", 0xAD, 5, 5, 5 + 12},
      {"SCASB", 0xAE, 7, 5, 5 + 24},   {"SCASW", 0xAF, 7, 5, 5 + 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      machine m;
      load_with_stop(m, {c.opcode});
      EXPECT_EQ(clocks_of_run(m), c.single);
    }
    for (uint16_t cx : {0, 3}) {
      machine m;
      load_with_stop(m, {0xF3, c.opcode});  // REPE: equal (zero) operands run to CX = 0
      S.cx = cx;
      S.si = S.di = 0x10;
      m.ports.clear();
      EXPECT_EQ(clocks_of_run(m), cx ? c.repeated_3 : c.repeated_0) << "CX " << cx;
      EXPECT_EQ(S.cx, 0);
      if (cx == 0) {
        EXPECT_TRUE(m.ports.empty());
        EXPECT_EQ(S.si, 0x10);
        EXPECT_EQ(S.di, 0x10);
      }
    }
  }
}

TEST(I286Strings, SingleFormsMoveTheirOperandsAndStepByDirection) {
  machine m;
  m.code({0xA5, 0xFD, 0xA4, 0xAD, 0xFC, 0xAB});  // MOVSW; STD; MOVSB; LODSW; CLD; STOSW
  machine::segment(I286_ES, kEs);
  S.si = 0x0100;
  S.di = 0x0200;
  m.load(kSrc + 0x100, {0xEF, 0xBE, 0x34, 0x12});
  machine::step();
  EXPECT_EQ(m.peek16(kDst + 0x200), 0xBEEF);
  EXPECT_EQ(S.si, 0x102);
  EXPECT_EQ(S.di, 0x202);
  machine::step();
  machine::step();  // MOVSB downwards: [102] -> [202]
  EXPECT_EQ(m.ram[kDst + 0x202], 0x34);
  EXPECT_EQ(S.si, 0x101);
  EXPECT_EQ(S.di, 0x201);
  machine::step();  // LODSW at 101
  EXPECT_EQ(S.ax, 0x34BE);
  EXPECT_EQ(S.si, 0x0FF);
  machine::step();
  machine::step();  // STOSW at 201 upwards
  EXPECT_EQ(m.peek16(kDst + 0x201), 0x34BE);
  EXPECT_EQ(S.di, 0x203);
}

TEST(I286Strings, RepMovswStopsBetweenSlicesOnItsFirstPrefix) {
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t first_prefix;
    uint32_t source;
  } cases[] = {
      {"F3 A5", {0xF3, 0xA5}, 0, kSrc},
      {"26 F3 A5", {0x26, 0xF3, 0xA5}, 0, kDst},  // ES: source
      {"90 F3 2E A5", {0x90, 0xF3, 0x2E, 0xA5}, 1, 0x10000},  // CS: source, after a NOP
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    machine m;
    load_with_stop(m, c.code);
    for (uint32_t i = 0; i < 2000; ++i) m.ram[c.source + 0x1000 + i] = static_cast<uint8_t>(i * 7 + 3);
    S.cx = 1000;
    S.si = 0x1000;
    S.di = 0x8000;
    std::vector<uint8_t> source(m.ram.get() + c.source + 0x1000, m.ram.get() + c.source + 0x1000 + 2000);
    int slices = 0;
    bool returned_to_prefix = true;
    while (S.cx != 0 && slices < 1000) {
      i286_execute(100);
      ++slices;
      if (S.cx != 0) returned_to_prefix = returned_to_prefix && S.ip == c.first_prefix;
    }
    EXPECT_TRUE(returned_to_prefix);
    EXPECT_GT(slices, 30);  // 4 clocks an element: about 25 elements a slice
    EXPECT_EQ(S.si, 0x1000 + 2000);
    EXPECT_EQ(S.di, 0x8000 + 2000);
    EXPECT_EQ(std::vector<uint8_t>(m.ram.get() + kDst + 0x8000, m.ram.get() + kDst + 0x8000 + 2000), source);
    EXPECT_EQ(S.cs, 0xF800);  // past the instruction, at the stop
  }
}

TEST(I286Strings, InterruptBetweenSlicesReturnsToTheFirstPrefix) {
  machine m;
  load_with_stop(m, {0x26, 0xF3, 0xA5});
  m.vector(0x20, 0x1000, 0x0100);
  m.load(linear(0x1000, 0x0100), {0xCF});  // IRET
  S.cx = 1000;
  S.flags = I286_IF;
  i286_execute(100);
  ASSERT_EQ(S.ip, 0);
  const uint16_t left = S.cx;
  i286_interrupt(0x20);
  EXPECT_EQ(m.stack_word(0), 0x0000);  // the pushed IP: the 26 byte
  EXPECT_TRUE(m.run_to_stop());
  EXPECT_EQ(S.cx, 0);
  EXPECT_LT(left, 1000);
  EXPECT_EQ(S.di, 2000);
}

TEST(I286Strings, RepeatedCompareAndScanStopOnTheirCondition) {
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t ax, cx;
    uint16_t cx_out, si_out, di_out;
    uint16_t flags_out;  // the low byte
  } cases[] = {
      // "ABCX" against "ABCD": the fourth element differs, X - D = 0x14.
      {"REPE CMPSB", {0xF3, 0xA6}, 0, 10, 6, 4, 4, I286_PF},
      {"REPNE CMPSB", {0xF2, 0xA6}, 0, 10, 9, 1, 1, I286_ZF | I286_PF},
      {"REPE CMPSW", {0xF3, 0xA7}, 0, 10, 8, 4, 4, I286_PF},  // "CX" - "CD": 0x1400
      {"REPNE SCASB for C", {0xF2, 0xAE}, 'C', 10, 7, 0, 3, I286_ZF | I286_PF},
      {"REPE SCASB for A", {0xF3, 0xAE}, 'A', 10, 8, 0, 2, I286_CF | I286_AF | I286_SF | I286_PF},  // A - B
      {"REPNE SCASB runs out", {0xF2, 0xAE}, 'Z', 3, 0, 0, 3, I286_PF},  // Z - C = 0x17
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    machine m;
    load_with_stop(m, c.code);
    m.load(kSrc, {'A', 'B', 'C', 'X'});
    m.load(kDst, {'A', 'B', 'C', 'D'});
    S.ax = c.ax;
    S.cx = c.cx;
    EXPECT_TRUE(m.run_to_stop());
    EXPECT_EQ(S.cx, c.cx_out);
    EXPECT_EQ(S.si, c.si_out);
    EXPECT_EQ(S.di, c.di_out);
    EXPECT_EQ(S.flags & 0xFF, c.flags_out);
    EXPECT_EQ(S.overflow, 0u);
  }
}

TEST(I286Strings, RepneMovsCopiesAsRepMovs) {
  machine m;
  load_with_stop(m, {0xF2, 0xA4});
  m.load(kSrc, {1, 2, 3, 4, 5});
  S.cx = 5;
  S.flags = I286_ZF;
  EXPECT_TRUE(m.run_to_stop());
  EXPECT_EQ(S.cx, 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.ram[kDst + static_cast<uint32_t>(i)], i + 1);
}

TEST(I286Strings, RepInsbRunsWholeInOneCall) {
  machine m;
  m.code({0xF3, 0x6C});
  machine::segment(I286_ES, kEs);
  S.cx = 65535;
  S.dx = 0x00D0;
  m.port_answer = 0x3C;
  const int clocks = machine::step();  // a one-clock slice
  EXPECT_EQ(clocks, 5 + 4 * 65535);
  EXPECT_EQ(S.cx, 0);
  EXPECT_EQ(S.ip, 2);
  ASSERT_EQ(m.ports.size(), 65535u);
  EXPECT_EQ(m.ports.front(), (bus_access{0xD0, false, 0x3C}));
  EXPECT_EQ(m.ram[kDst + 65534], 0x3C);
}

// A port callback during REP OUTS sees the setup and the earlier elements
// charged (each element's clocks come after its accesses).
std::vector<int64_t> clocks_seen;
TEST(I286Strings, RepOutsChargesEachElementAfterItsAccesses) {
  machine m;
  m.code({0xF3, 0x6E});
  m.load(kSrc, {9, 8, 7});
  S.cx = 3;
  clocks_seen.clear();
  const int64_t start = i286_clocks64();
  m.on_access = [] { clocks_seen.push_back(i286_clocks64()); };
  machine::step();
  m.on_access = nullptr;
  ASSERT_EQ(m.ports.size(), 3u);
  EXPECT_EQ(m.ports[2], (bus_access{S.dx, true, 7}));
  // The two opcode fetches, then a read and a port write per element.
  ASSERT_EQ(clocks_seen.size(), 8u);
  for (size_t i = 2; i < 8; ++i) EXPECT_EQ(clocks_seen[i] - start, 5 + 4 * static_cast<int64_t>((i - 2) / 2)) << i;
}

TEST(I286Strings, PrefixesOnEitherSideAndPlainOpcodes) {
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t ip_out;
    int clocks;
    uint8_t copied;  // the byte at ES:0 afterwards
  } cases[] = {
      {"F3 2E A4 reads CS:SI", {0xF3, 0x2E, 0xA4}, 3, 5 + 4, 0x2E},
      {"2E F3 A4 reads CS:SI", {0x2E, 0xF3, 0xA4}, 3, 5 + 4, 0xF3},
      {"F3 90 is a NOP", {0xF3, 0x90}, 2, 3, 0},
      {"F2 F3 A4 repeats from DS:SI", {0xF2, 0xF3, 0xA4}, 3, 5 + 4, 0x99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    machine m;
    m.code(c.code);
    machine::segment(I286_ES, kEs);
    S.cx = 1;
    S.si = 1;
    m.ram[kSrc + 1] = 0x99;
    EXPECT_EQ(machine::step(), c.clocks);
    EXPECT_EQ(S.ip, c.ip_out);
    EXPECT_EQ(S.prefix_depth, 0);
    EXPECT_EQ(m.ram[kDst], c.copied);
    EXPECT_EQ(S.cx, c.copied ? 0 : 1);
  }
}

TEST(I286Strings, EighthPrefixRaisesInvalidOpcode) {
  machine m;
  m.code({0xF3, 0x26, 0xF3, 0x2E, 0xF3, 0x36, 0xF3, 0x3E, 0xA4});
  m.vector(6, 0x1000, 0x0200);
  machine::step();
  EXPECT_EQ(S.ip, 0x0200);
  EXPECT_EQ(m.stack_word(0), 8);  // past the eighth prefix
  EXPECT_EQ(S.prefix_depth, 0);
}

}  // namespace
