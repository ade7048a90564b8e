// Effective addresses: the eight 16-bit forms with their displacements and
// wrap, 32-bit ModR/M with SIB (scales, no index, EBP and ESP bases on SS,
// disp32 alone), 66 and 67 from 16-bit and from 32-bit code, and the
// segment overrides including FS and GS.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/ia32/ia32_host.h"

namespace {

using namespace ia32_test;

IA32State& S = ia32_state;

constexpr uint32_t kDs = 0x30000, kSs = 0x20000, kEs = 0x40000, kFs = 0x50000, kGs = 0x60000;

// Runs one instruction and returns its data accesses (everything outside
// the code at 0x10000-0x100FF).
std::vector<bus_access> data_accesses(const std::vector<uint8_t>& code, bool big_code, bool a20_on) {
  machine m;
  m.code(code);
  if (a20_on) ia32_set_a20_mask(IA32_A20_ON);
  machine::segment(IA32_ES, 0x4000);
  machine::segment(IA32_FS, 0x5000);
  machine::segment(IA32_GS, 0x6000);
  S.seg[IA32_CS].big = big_code;
  S.eax = 0x100;
  S.ebx = 0x12340200;  // the upper halves must not reach a 16-bit address
  S.ecx = 0x10;
  S.edx = 0x20;
  S.esp = 0x1000;
  S.ebp = 0x400;
  S.esi = 0xABC40020;
  S.edi = 0x00000030;
  m.trace = true;
  machine::step();
  std::vector<bus_access> data;
  for (const bus_access& a : m.memory)
    if (a.address < 0x10000 || a.address >= 0x10100) data.push_back({a.address, a.width, a.write, 0});
  return data;
}

struct Case {
  const char* name;
  std::vector<uint8_t> code;
  uint32_t address;
  int width;
};

void check(const Case& c, bool big_code = false, bool a20_on = false) {
  const std::vector<bus_access> data = data_accesses(c.code, big_code, a20_on);
  ASSERT_EQ(data.size(), 1u) << c.name;
  EXPECT_EQ(data[0].address, c.address) << c.name;
  EXPECT_EQ(data[0].width, c.width) << c.name;
}

TEST(IA32Addressing, SixteenBitForms) {
  // MOV AX,[form]: BX = 0200, SI = 0020, DI = 0030, BP = 0400.
  const Case cases[] = {
      {"[bx+si]", {0x8B, 0x00}, kDs + 0x220, 2},
      {"[bx+di]", {0x8B, 0x01}, kDs + 0x230, 2},
      {"[bp+si] on ss", {0x8B, 0x02}, kSs + 0x420, 2},
      {"[bp+di] on ss", {0x8B, 0x03}, kSs + 0x430, 2},
      {"[si]", {0x8B, 0x04}, kDs + 0x20, 2},
      {"[di]", {0x8B, 0x05}, kDs + 0x30, 2},
      {"disp16 alone", {0x8B, 0x06, 0x34, 0x12}, kDs + 0x1234, 2},
      {"[bx]", {0x8B, 0x07}, kDs + 0x200, 2},
      {"[bp+disp8] negative", {0x8B, 0x46, 0xFF}, kSs + 0x3FF, 2},
      {"[bx+si+disp16] wraps at 64 KB", {0x8B, 0x80, 0xF0, 0xFF}, kDs + 0x210, 2},
      {"es override on [bp+si]", {0x26, 0x8B, 0x02}, kEs + 0x420, 2},
      {"66: a dword operand", {0x66, 0x8B, 0x07}, kDs + 0x200, 4},
      {"byte operand", {0x8A, 0x07}, kDs + 0x200, 1},
  };
  for (const Case& c : cases) check(c);
}

TEST(IA32Addressing, ThirtyTwoBitFormsWithSib) {
  // 67 MOV AX,[form]: EAX = 100, EBX = 12340200, ECX = 10, ESP = 1000,
  // EBP = 400, ESI = ABC40020.
  const uint32_t ebx = 0x12340200;
  const Case cases[] = {
      {"[ebx]", {0x67, 0x8B, 0x03}, kDs + ebx, 2},
      {"[ebx+ecx]", {0x67, 0x8B, 0x04, 0x0B}, kDs + ebx + 0x10, 2},
      {"[ebx+ecx*2]", {0x67, 0x8B, 0x04, 0x4B}, kDs + ebx + 0x20, 2},
      {"[ebx+ecx*4]", {0x67, 0x8B, 0x04, 0x8B}, kDs + ebx + 0x40, 2},
      {"[ebx+ecx*8]", {0x67, 0x8B, 0x04, 0xCB}, kDs + ebx + 0x80, 2},
      {"no index, scale ignored", {0x67, 0x8B, 0x04, 0xE3}, kDs + ebx, 2},
      {"[esp] on ss", {0x67, 0x8B, 0x04, 0x24}, kSs + 0x1000, 2},
      {"[esp+4] on ss", {0x67, 0x8B, 0x44, 0x24, 0x04}, kSs + 0x1004, 2},
      {"[ebp+8] on ss", {0x67, 0x8B, 0x45, 0x08}, kSs + 0x408, 2},
      {"[ebp+ecx*4+10] on ss", {0x67, 0x8B, 0x44, 0x8D, 0x10}, kSs + 0x450, 2},
      {"disp32 alone", {0x67, 0x8B, 0x05, 0x45, 0x23, 0x01, 0x00}, kDs + 0x12345, 2},
      {"[ecx*4+disp32], no base, on ds", {0x67, 0x8B, 0x04, 0x8D, 0x00, 0x01, 0x00, 0x00}, kDs + 0x140, 2},
      {"[eax+disp32] wraps at 4 GB", {0x67, 0x8B, 0x80, 0xF0, 0xFF, 0xFF, 0xFF}, kDs + 0xF0, 2},
      {"[ebp+disp32] on ss", {0x67, 0x8B, 0x85, 0x00, 0x00, 0x01, 0x00}, kSs + 0x10400, 2},
      {"fs override", {0x64, 0x67, 0x8B, 0x03}, kFs + ebx, 2},
      {"gs override beats the ss default", {0x65, 0x67, 0x8B, 0x04, 0x24}, kGs + 0x1000, 2},
      {"66 67 together", {0x66, 0x67, 0x8B, 0x46, 0x00}, kDs + 0xABC40020, 4},
  };
  // A20 on, so that the 32-bit addresses are not wrapped at 1 MB.
  for (const Case& c : cases) check(c, false, true);
}

TEST(IA32Addressing, PrefixesReverseTheSizesOfThirtyTwoBitCode) {
  // In a code segment whose descriptor has D set, 8B 03 is MOV EAX,[EBX]
  // and 66 67 8B 07 is MOV AX,[BX].
  const Case cases[] = {
      {"default 32/32", {0x8B, 0x04, 0x24}, kSs + 0x1000, 4},
      {"66: word operand", {0x66, 0x8B, 0x04, 0x24}, kSs + 0x1000, 2},
      {"67: 16-bit address", {0x67, 0x8B, 0x07}, kDs + 0x200, 4},
      {"66 67: both", {0x66, 0x67, 0x8B, 0x02}, kSs + 0x420, 2},
  };
  for (const Case& c : cases) check(c, true);
}

TEST(IA32Addressing, MemoryOffsetsLeaAndXlat) {
  const Case cases[] = {
      {"mov al,[moffs16]", {0xA0, 0x34, 0x12}, kDs + 0x1234, 1},
      {"67 mov eax,[moffs32] with fs", {0x64, 0x66, 0x67, 0xA1, 0x00, 0x00, 0x01, 0x00}, kFs + 0x10000, 4},
      {"mov [moffs16],ax with es", {0x26, 0xA3, 0x10, 0x00}, kEs + 0x10, 2},
      {"xlat: [bx+al]", {0xD7}, kDs + 0x200, 1},
  };
  for (const Case& c : cases) check(c);
  // LEA computes the offset alone, truncated to the operand size.
  machine m;
  m.code({0x66, 0x67, 0x8D, 0x44, 0x4B, 0x08, 0x8D, 0x40, 0xFF});  // LEA EAX,[EBX+ECX*2+8]; LEA AX,[BX+SI-1]
  S.ebx = 0x10000;
  S.ecx = 3;
  S.esi = 0;
  machine::step();
  EXPECT_EQ(S.eax, 0x1000Eu);
  machine::step();
  EXPECT_EQ(S.eax, 0x1FFFFu);  // BX+SI-1 = FFFF, upper half kept
}

}  // namespace
