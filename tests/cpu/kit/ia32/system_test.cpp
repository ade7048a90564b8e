// Strings under REP/REPE/REPNE with CX and ECX, the stack-frame
// instructions, conversions, far-pointer loads, undefined opcodes, system
// registers, descriptor loads under PE and unreal mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/cpu/kit/ia32/ia32_host.h"

namespace {

using namespace ia32_test;

IA32State& S = ia32_state;
constexpr uint32_t kDs = 0x30000, kEs = 0x40000;

void text(machine& m, uint32_t at, const std::string& s) { std::memcpy(m.ram.get() + at, s.data(), s.size()); }

struct StringCase {
  const char* name;
  std::vector<uint8_t> code;
  uint32_t ecx, esi, edi, eax;
  bool backwards;
  // After:
  uint32_t out_ecx, out_esi, out_edi;
  int zf;  // -1: not compared
};

TEST(IA32Strings, RepeatPrefixesWithCxAndEcx) {
  // Source DS:SI holds "ABCDEFGH", destination ES:DI "ABXDEFGH".
  const StringCase cases[] = {
      {"rep movsb, cx", {0xF3, 0xA4}, 0xFFFF0003, 0, 0, 0, false, 0xFFFF0000, 3, 3, -1},
      {"rep movsb, ecx (67)", {0x67, 0xF3, 0xA4}, 3, 0, 0, 0, false, 0, 3, 3, -1},
      {"rep movsd", {0xF3, 0x66, 0xA5}, 2, 0, 0x10, 0, false, 0, 8, 0x18, -1},
      {"rep movsw backwards", {0xF3, 0xA5}, 2, 6, 6, 0, true, 0, 2, 2, -1},
      {"rep with cx 0 does nothing", {0xF3, 0xA4}, 0xFFFF0000, 0, 0, 0, false, 0xFFFF0000, 0, 0, -1},
      {"repe cmpsb stops at a difference", {0xF3, 0xA6}, 8, 0, 0, 0, false, 5, 3, 3, 0},
      {"repne cmpsb stops at an equal", {0xF2, 0xA6}, 8, 0, 0, 0, false, 7, 1, 1, 1},
      {"repne scasb finds the byte", {0xF2, 0xAE}, 8, 0, 0, 'D', false, 4, 0, 4, 1},
      {"repe scasb with ecx runs out", {0x67, 0xF3, 0xAE}, 1, 0, 0, 'A', false, 0, 0, 1, 1},
      {"rep stosw with cx", {0xF3, 0xAB}, 0x00010002, 0, 0x20, 0x4241, false, 0x00010000, 0, 0x24, -1},
      {"lodsd", {0x66, 0xAD}, 0, 4, 0, 0, false, 0, 8, 0, -1},
  };
  for (const StringCase& c : cases) {
    machine m;
    m.code(c.code);
    machine::segment(IA32_ES, 0x4000);
    text(m, kDs, "ABCDEFGH");
    text(m, kEs, "ABXDEFGH");
    S.ecx = c.ecx;
    S.esi = c.esi;
    S.edi = c.edi;
    S.eax = c.eax;
    if (c.backwards) S.eflags |= IA32_DF;
    machine::run_one();
    EXPECT_EQ(S.ecx, c.out_ecx) << c.name;
    EXPECT_EQ(S.esi, c.out_esi) << c.name;
    EXPECT_EQ(S.edi, c.out_edi) << c.name;
    if (c.zf >= 0) {
      EXPECT_EQ((S.eflags & IA32_ZF) != 0, c.zf == 1) << c.name;
    }
  }
  // What the copies and stores left behind.
  machine m;
  m.code({0xF3, 0x66, 0xA5, 0xF3, 0xAB, 0x64, 0xAC});  // REP MOVSD; REP STOSW; FS: LODSB
  machine::segment(IA32_ES, 0x4000);
  machine::segment(IA32_FS, 0x5000);
  text(m, kDs, "ABCDEFGH");
  S.ecx = 2;
  machine::run_one();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.ram.get()) + kEs, 8), "ABCDEFGH");
  S.ecx = 2;
  S.eax = 0x5A59;
  S.edi = 0;
  machine::run_one();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.ram.get()) + kEs, 6), "YZYZEF");
  m.ram[0x50008] = 0x77;
  machine::run_one();
  EXPECT_EQ(S.eax & 0xFF, 0x77u);
}

TEST(IA32Strings, PortStrings) {
  machine m;
  m.code({0xF3, 0x6E, 0xF3, 0x66, 0x6D});  // REP OUTSB; REP INSD
  machine::segment(IA32_ES, 0x4000);
  text(m, kDs, "xy");
  S.ecx = 2;
  S.edx = 0x7D0;
  machine::run_one();
  S.ecx = 1;
  machine::run_one();
  EXPECT_EQ(m.ports, (std::vector<bus_access>{{0x7D0, 1, true, 'x'}, {0x7D0, 1, true, 'y'}, {0x7D0, 4, false, 0x5A5A5A5A}}));
  EXPECT_EQ(m.peek(kEs, 4), 0x5A5A5A5Au);
  EXPECT_EQ(S.edi, 4u);
}

TEST(IA32Strings, ARepeatGivesUpTheSliceAndResumes) {
  machine m;
  m.code({0xF3, 0xA4, 0x90});  // REP MOVSB; NOP
  machine::segment(IA32_ES, 0x4000);
  text(m, kDs, "ABCDEFGHIJ");
  S.ecx = 10;
  // 5 setup + 4 per byte: a 20-clock slice moves 4 bytes and stops on the
  // instruction's first byte.
  EXPECT_EQ(ia32_execute(20), 20);
  EXPECT_EQ(S.ecx, 6u);
  EXPECT_EQ(S.eip, 0u);
  EXPECT_EQ(S.edi, 4u);
  // The rest pays no second setup: 6 x 4, then the NOP.
  ia32_execute(27);
  EXPECT_EQ(S.ecx, 0u);
  EXPECT_EQ(S.eip, 3u);
  EXPECT_EQ(ia32_clocks64(), 5 + 4 * 10 + 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.ram.get()) + kEs, 10), "ABCDEFGHIJ");
}

TEST(IA32Stack, PushadPopadAndPusha) {
  machine m;
  m.code({0x66, 0x60, 0x66, 0x61, 0x60});  // PUSHAD; POPAD; PUSHA
  const uint32_t values[8] = {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x1000, 0x66666666, 0x77777777, 0x88888888};
  for (int n = 0; n < 8; ++n) S.regs[n] = values[n];
  machine::step();
  EXPECT_EQ(S.esp, 0x1000u - 32);
  for (int n = 0; n < 8; ++n)
    EXPECT_EQ(m.peek(linear(machine::kStackSegment, static_cast<uint16_t>(0x1000 - 4 * (n + 1))), 4), values[n]) << n;
  m.poke(linear(machine::kStackSegment, 0x1000 - 20), 4, 0xDEAD);  // the pushed ESP is skipped
  for (int n = 0; n < 8; ++n)
    if (n != 4) S.regs[n] = 0;
  machine::step();
  for (int n = 0; n < 8; ++n) EXPECT_EQ(S.regs[n], values[n]) << n;
  machine::step();
  EXPECT_EQ(S.esp, 0x1000u - 16);
  EXPECT_EQ(m.stack_word(7), 0x1111);  // AX pushed first
  EXPECT_EQ(m.stack_word(3), 0x1000);  // the SP before PUSHA
}

TEST(IA32Stack, EnterAndLeave) {
  machine m;
  m.code({0xC8, 0x08, 0x00, 0x00,   // ENTER 8,0
          0xC9,                     // LEAVE
          0xC8, 0x04, 0x00, 0x02,   // ENTER 4,2
          0x66, 0xC8, 0x00, 0x00, 0x01});  // ENTER 0,1 with 32-bit frames
  S.ebp = 0x0F00;
  m.poke(linear(machine::kStackSegment, 0x0EFE), 2, 0xAAAA);  // the outer frame's display entry
  machine::step();
  EXPECT_EQ(S.ebp, 0x0FFEu);
  EXPECT_EQ(S.esp, 0x0FF6u);
  EXPECT_EQ(m.stack_word(4), 0x0F00);
  machine::step();
  EXPECT_EQ(S.ebp, 0x0F00u);
  EXPECT_EQ(S.esp, 0x1000u);
  machine::step();
  // Pushes old BP, the word at BP-2, then the new frame pointer.
  EXPECT_EQ(S.ebp, 0x0FFEu);
  EXPECT_EQ(S.esp, 0x0FFAu - 4);
  EXPECT_EQ(m.stack_word(2), 0x0FFE);
  EXPECT_EQ(m.stack_word(3), 0xAAAA);
  EXPECT_EQ(m.stack_word(4), 0x0F00);
  const uint32_t sp = S.esp;
  machine::step();
  EXPECT_EQ(S.esp, sp - 8);
  EXPECT_EQ(S.ebp, sp - 4);
  EXPECT_EQ(m.peek(linear(machine::kStackSegment, static_cast<uint16_t>(sp - 8)), 4), sp - 4);
}

TEST(IA32Stack, ConversionsAndFarPointerLoads) {
  machine m;
  m.code({0x66, 0x98, 0x66, 0x99, 0x98, 0x99,  // CWDE; CDQ; CBW; CWD
          0x0F, 0xB4, 0x07,                    // LFS AX,[BX]
          0x66, 0x0F, 0xB5, 0x07,              // LGS EAX,[BX]
          0x0F, 0xB2, 0x67, 0x08,              // LSS SP,[BX+8]
          0x90});
  S.eax = 0x00008000;
  machine::step();
  EXPECT_EQ(S.eax, 0xFFFF8000u);
  S.eax = 0x80000000;
  machine::step();
  EXPECT_EQ(S.edx, 0xFFFFFFFFu);
  S.eax = 0x12340080;
  machine::step();
  EXPECT_EQ(S.eax, 0x1234FF80u);
  machine::step();
  EXPECT_EQ(S.edx, 0xFFFFFFFFu);
  S.ebx = 0x10;
  m.poke(kDs + 0x10, 4, 0x56781234);
  m.poke(kDs + 0x14, 2, 0x9ABC);
  m.poke(kDs + 0x18, 2, 0x0200);
  m.poke(kDs + 0x1A, 2, 0x2100);
  machine::step();
  EXPECT_EQ(S.eax & 0xFFFF, 0x1234u);
  EXPECT_EQ(S.fs, 0x5678);
  EXPECT_EQ(S.seg[IA32_FS].base, 0x56780u);
  machine::step();
  EXPECT_EQ(S.eax, 0x56781234u);
  EXPECT_EQ(S.gs, 0x9ABC);
  EXPECT_EQ(S.seg[IA32_GS].base, 0x9ABC0u);
  // LSS, like MOV SS, lets the next instruction run in the same slice.
  machine::step();
  EXPECT_EQ(S.ss, 0x2100);
  EXPECT_EQ(S.esp & 0xFFFF, 0x0200u);
  EXPECT_EQ(S.eip, 18u);
}

TEST(IA32System, UndefinedOpcodesRaiseVector6) {
  const std::vector<std::vector<uint8_t>> cases = {
      {0x0F, 0x0B},        // UD2 (not a 386 opcode either)
      {0x0F, 0xA2},        // CPUID: later processors
      {0x0F, 0xC1, 0xC0},  // XADD: 486
      {0x0F, 0xC8},        // BSWAP: 486
      {0x0F, 0xFF},
      {0x63, 0xC0},        // ARPL in real mode
      {0xD6},
      {0xF1},
      {0xFE, 0xD0},        // FE /2
      {0xFF, 0xF8},        // FF /7
      {0x8E, 0xC8},        // MOV CS,AX
      {0x8D, 0xC0},        // LEA with a register operand
      {0xC4, 0xC0},        // LES with a register operand
      {0x0F, 0x00, 0xC0},  // SLDT in real mode
      {0x0F, 0x20, 0xC8},  // MOV EAX,CR1
      {0x0F, 0xBA, 0xE0 - 0x20, 0x01},  // 0F BA /0
      {0x66, 0xF3, 0x0F, 0x0B},  // prefixes count in the return address
  };
  for (const auto& code : cases) {
    machine m;
    m.vector(6, 0x6000, 0x0066);
    m.code(code);
    S.eip = 0;
    machine::step();
    EXPECT_EQ(S.cs, 0x6000) << std::hex << int(code[0]) << " " << int(code[1]);
    EXPECT_EQ(S.eip, 0x66u);
    EXPECT_EQ(m.stack_word(0), 0) << "returns to the opcode's first byte";
    EXPECT_EQ(m.stack_word(1), machine::kCodeSegment);
  }
}

TEST(IA32System, ControlDebugAndTestRegisters) {
  machine m;
  m.code({0x0F, 0x22, 0xD8,   // MOV CR3,EAX
          0x0F, 0x20, 0xD9,   // MOV ECX,CR3
          0x0F, 0x23, 0xF8,   // MOV DR7,EAX
          0x0F, 0x21, 0xFA,   // MOV EDX,DR7
          0x0F, 0x26, 0xF0,   // MOV TR6,EAX
          0x0F, 0x24, 0xF3,   // MOV EBX,TR6
          0x0F, 0x01, 0xE6,   // SMSW SI
          0x0F, 0x01, 0xF0,   // LMSW AX
          0x0F, 0x06});       // CLTS
  S.eax = 0x12345008;
  S.cr[0] = 0x10;
  for (int i = 0; i < 7; ++i) machine::step();
  EXPECT_EQ(S.cr[3], 0x12345008u);
  EXPECT_EQ(S.ecx, 0x12345008u);
  EXPECT_EQ(S.dr[7], 0x12345008u);
  EXPECT_EQ(S.edx, 0x12345008u);
  EXPECT_EQ(S.ebx, 0x12345008u);
  EXPECT_EQ(S.esi & 0xFFFF, 0x10u);
  machine::step();
  EXPECT_EQ(S.cr[0], 0x18u);  // LMSW loads TS (bit 3), PE stays clear
  machine::step();
  EXPECT_EQ(S.cr[0], 0x10u);
}

// The GDT of the programs below at linear 0x10100: a null descriptor, a
// 4 GB flat data segment (selector 08) and a data segment at 0x12345678
// with byte granularity and B set (selector 10).
void gdt(machine& m) {
  m.load(0x10100, {0, 0, 0, 0, 0, 0, 0, 0,                           //
                   0xFF, 0xFF, 0x00, 0x00, 0x00, 0x92, 0xCF, 0x00,   // base 0, limit FFFFF x 4 KB
                   0xFF, 0x0F, 0x78, 0x56, 0x34, 0x92, 0x40, 0x12});  // base 12345678, limit 0FFF
  m.load(0x100F0, {0x17, 0x00, 0x00, 0x01, 0x01, 0x00});             // limit 17h, base 00010100
}

TEST(IA32System, SegmentLoadsUnderPeTakeTheDescriptor) {
  machine m;
  gdt(m);
  m.code({0x0F, 0x01, 0x16, 0xF0, 0x00,  // LGDT [00F0] (DS = CS here)
          0x66, 0x83, 0xC8, 0x01,        // OR EAX,1
          0x0F, 0x22, 0xC0,              // MOV CR0,EAX
          0x8E, 0xE3,                    // MOV FS,BX
          0x66, 0x0F, 0x01, 0x06, 0xE0, 0x00});  // SGDT [00E0]
  machine::segment(IA32_DS, machine::kCodeSegment);
  S.eax = 0;
  S.ebx = 0x10;
  for (int i = 0; i < 5; ++i) machine::step();
  EXPECT_EQ(S.gdtr.base, 0x10100u);
  EXPECT_EQ(S.gdtr.limit, 0x17u);
  EXPECT_EQ(S.fs, 0x10);
  EXPECT_EQ(S.seg[IA32_FS].base, 0x12345678u);
  EXPECT_EQ(S.seg[IA32_FS].limit, 0x0FFFu);
  EXPECT_TRUE(S.seg[IA32_FS].big);
  EXPECT_EQ(m.peek(0x100E0, 2), 0x17u);
  EXPECT_EQ(m.peek(0x100E2, 4), 0x10100u);
}

TEST(IA32System, UnrealModeCopiesToExtendedMemory) {
  machine m;
  gdt(m);
  m.code({
      0x2E, 0x0F, 0x01, 0x16, 0xF0, 0x00,  // LGDT CS:[00F0]
      0x0F, 0x20, 0xC0,                    // MOV EAX,CR0
      0x0C, 0x01,                          // OR AL,1
      0x0F, 0x22, 0xC0,                    // MOV CR0,EAX        protected mode
      0xBB, 0x08, 0x00,                    // MOV BX,8
      0x8E, 0xDB,                          // MOV DS,BX          4 GB limit cached
      0x8E, 0xC3,                          // MOV ES,BX
      0x24, 0xFE,                          // AND AL,FEh
      0x0F, 0x22, 0xC0,                    // MOV CR0,EAX        back to real mode
      0x31, 0xC0,                          // XOR AX,AX
      0x8E, 0xD8,                          // MOV DS,AX          base 0, limit kept
      0x8E, 0xC0,                          // MOV ES,AX
      0x66, 0xBE, 0x00, 0x00, 0x02, 0x00,  // MOV ESI,00020000h
      0x66, 0xBF, 0x00, 0x00, 0x11, 0x00,  // MOV EDI,00110000h
      0x66, 0xB9, 0x00, 0x40, 0x00, 0x00,  // MOV ECX,4000h      64 KB in dwords
      0xFC,                                // CLD
      0xF3, 0x66, 0x67, 0xA5,              // REP MOVSD with 32-bit addresses
      0xEA, 0x00, 0x00, 0x00, 0xF8,        // JMP F800:0000
  });
  for (uint32_t i = 0; i < 0x10000; ++i) m.ram[0x20000 + i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  ia32_set_a20_mask(IA32_A20_ON);
  m.trace = true;
  ASSERT_TRUE(m.run_to_stop());
  EXPECT_EQ(std::memcmp(m.ram.get() + 0x110000, m.ram.get() + 0x20000, 0x10000), 0);
  int write32_calls = 0;
  for (const bus_access& a : m.memory)
    if (a.write && a.address >= 0x110000 && a.address < 0x120000) {
      EXPECT_EQ(a.width, 4);
      ++write32_calls;
    }
  EXPECT_EQ(write32_calls, 0x4000);
  EXPECT_EQ(S.esi, 0x30000u);
  EXPECT_EQ(S.edi, 0x120000u);
  EXPECT_EQ(S.ecx, 0u);
  EXPECT_EQ(S.cr[0] & IA32_CR0_PE, 0u);
  EXPECT_EQ(S.seg[IA32_DS].base, 0u);
  EXPECT_EQ(S.seg[IA32_DS].limit, 0xFFFFFFFFu);
}

}  // namespace
