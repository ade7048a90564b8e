// Hand-assembled programs of the kind music drivers hold, run to the host's
// stop hook: registers, memory and total clocks against values worked out
// from the 80386 clock table. Then 16-bit programs run on this core and on
// the 80286 core give the same registers, memory and defined flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "machines/cpu286/i286.h"
#include "tests/cpu/kit/ia32/ia32_host.h"
#include "tests/machines/cpu286/i286_host.h"

namespace {

using ia32_test::machine;
IA32State& S = ia32_state;
constexpr uint32_t kData = machine::kDataSegment << 4;

TEST(IA32Programs, FixedPointVolumeLoop) {
  // Scales four 16.16 values by 1.5 with IMUL and SHRD.
  machine m;
  m.code({
      0xBE, 0x00, 0x00,                    // MOV SI,0              2
      0xB9, 0x04, 0x00,                    // MOV CX,4              2
      0x66, 0xBB, 0x00, 0x80, 0x01, 0x00,  // MOV EBX,00018000h     2
      0x66, 0x8B, 0x04,                    // loop: MOV EAX,[SI]    4
      0x66, 0xF7, 0xEB,                    // IMUL EBX              38
      0x66, 0x0F, 0xAC, 0xD0, 0x10,        // SHRD EAX,EDX,16       3
      0x66, 0x89, 0x44, 0x10,              // MOV [SI+10h],EAX      2
      0x83, 0xC6, 0x04,                    // ADD SI,4              2
      0xE2, 0xEC,                          // LOOP loop             12 taken, 11 not
      0xEA, 0x00, 0x00, 0x00, 0xF8,        // JMP F800:0000         13, then the NOP 3
  });
  const uint32_t in[4] = {0x00020000, 0xFFFF0000, 0x00008000, 0x00100000};  // 2, -1, 0.5, 16
  for (uint32_t i = 0; i < 4; ++i) m.poke(kData + 4 * i, 4, in[i]);
  ASSERT_TRUE(m.run_to_stop(100));
  const uint32_t out[4] = {0x00030000, 0xFFFE8000, 0x0000C000, 0x00180000};  // 3, -1.5, 0.75, 24
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(m.peek(kData + 0x10 + 4 * i, 4), out[i]) << i;
  EXPECT_EQ(S.esi, 0x10u);
  EXPECT_EQ(S.ecx, 0u);
  EXPECT_EQ(S.eax, 0x00180000u);
  EXPECT_EQ(S.edx, 0x18u);
  EXPECT_EQ(S.cs, 0xF800);
  EXPECT_EQ(S.eip, 1u);
  // 6 + 4 x 49 + 3 x 12 + 11 + 13 + 3
  EXPECT_EQ(ia32_clocks64(), 265);
}

TEST(IA32Programs, RepMovsdCopy) {
  machine m;
  m.code({
      0xBE, 0x00, 0x00,              // MOV SI,0             2
      0xBF, 0x00, 0x01,              // MOV DI,100h          2
      0xB9, 0x40, 0x00,              // MOV CX,64            2
      0xFC,                          // CLD                  2
      0xF3, 0x66, 0xA5,              // REP MOVSD            5 + 4 x 64
      0xEA, 0x00, 0x00, 0x00, 0xF8,  // JMP F800:0000        13, NOP 3
  });
  for (uint32_t i = 0; i < 256; ++i) m.ram[kData + i] = static_cast<uint8_t>(i ^ 0x5A);
  ASSERT_TRUE(m.run_to_stop(100));
  EXPECT_EQ(std::memcmp(m.ram.get() + kData + 0x100, m.ram.get() + kData, 256), 0);
  EXPECT_EQ(S.esi, 0x100u);
  EXPECT_EQ(S.edi, 0x200u);
  EXPECT_EQ(S.ecx, 0u);
  EXPECT_EQ(ia32_clocks64(), 8 + 261 + 16);
}

TEST(IA32Programs, FrequencyTableWalkThroughFs) {
  // Sums the FS-segment table entries of three note numbers.
  machine m;
  m.code({
      0xB8, 0x00, 0x50,                                      // MOV AX,5000h          2
      0x8E, 0xE0,                                            // MOV FS,AX             2
      0x31, 0xDB,                                            // XOR BX,BX             2
      0xB9, 0x03, 0x00,                                      // MOV CX,3              2
      0x66, 0x31, 0xD2,                                      // XOR EDX,EDX           2
      0x66, 0x0F, 0xB6, 0x07,                                // loop: MOVZX EAX,[BX]  6
      0x64, 0x66, 0x67, 0x03, 0x14, 0x85, 0, 0, 0, 0,        // ADD EDX,FS:[EAX*4]    6
      0x43,                                                  // INC BX                2
      0xE2, 0xEF,                                            // LOOP loop             12 / 11
      0x66, 0x89, 0x16, 0x40, 0x00,                          // MOV [40h],EDX         2
      0xEA, 0x00, 0x00, 0x00, 0xF8,                          // JMP F800:0000         13, NOP 3
  });
  m.load(kData, {2, 0, 5});
  for (uint32_t i = 0; i < 8; ++i) m.poke(0x50000 + 4 * i, 4, 0x1000 * (i + 1) + i);
  ASSERT_TRUE(m.run_to_stop(100));
  EXPECT_EQ(m.peek(kData + 0x40, 4), 0x3002u + 0x1000u + 0x6005u);
  EXPECT_EQ(S.eax, 5u);
  EXPECT_EQ(S.ebx, 3u);
  EXPECT_EQ(S.fs, 0x5000);
  // 10 + 3 x 14 + 2 x 12 + 11 + 2 + 13 + 3
  EXPECT_EQ(ia32_clocks64(), 105);
}

// ---- The same 16-bit programs on both cores -------------------------------------------------

struct Program {
  const char* name;
  std::vector<uint8_t> code;
  std::vector<uint8_t> data;  // at DS:0000
  uint16_t interrupt_60 = 0;  // handler offset in the code segment, or 0
};

struct Outcome {
  uint16_t regs[8];
  uint16_t sregs[4];
  uint16_t ip;
  uint16_t flags;  // CF, PF, ZF, SF, OF
  std::vector<uint8_t> data;
};

constexpr uint16_t kDefinedFlags = IA32_CF | IA32_PF | IA32_ZF | IA32_SF | IA32_OF;

Outcome run_ia32(const Program& p) {
  machine m;
  m.code(p.code);
  std::copy(p.data.begin(), p.data.end(), m.ram.get() + kData);
  if (p.interrupt_60) m.vector(0x60, machine::kCodeSegment, p.interrupt_60);
  EXPECT_TRUE(m.run_to_stop(100)) << p.name;
  Outcome o{};
  for (int n = 0; n < 8; ++n) o.regs[n] = static_cast<uint16_t>(S.regs[n]);
  for (int n = 0; n < 4; ++n) o.sregs[n] = S.sregs[n];
  o.ip = static_cast<uint16_t>(S.eip);
  o.flags = ia32_flags() & kDefinedFlags;
  o.data.assign(m.ram.get() + kData, m.ram.get() + kData + 0x100);
  return o;
}

Outcome run_i286(const Program& p) {
  i286_test::machine m;
  m.code(p.code);
  std::copy(p.data.begin(), p.data.end(), m.ram.get() + kData);
  if (p.interrupt_60) m.vector(0x60, machine::kCodeSegment, p.interrupt_60);
  EXPECT_TRUE(m.run_to_stop(100)) << p.name;
  Outcome o{};
  for (int n = 0; n < 8; ++n) o.regs[n] = i286_state.regs[n];
  for (int n = 0; n < 4; ++n) o.sregs[n] = i286_state.sregs[n];
  o.ip = i286_state.ip;
  o.flags = static_cast<uint16_t>((i286_state.flags | (i286_state.overflow ? I286_OF : 0)) & kDefinedFlags);
  o.data.assign(m.ram.get() + kData, m.ram.get() + kData + 0x100);
  return o;
}

TEST(IA32Programs, SixteenBitProgramsMatchThe80286Core) {
  const Program programs[] = {
      {"packed BCD adder",
       {
           0xBE, 0x00, 0x00,              // MOV SI,0
           0xBF, 0x10, 0x00,              // MOV DI,10h
           0xBB, 0x20, 0x00,              // MOV BX,20h
           0xB9, 0x04, 0x00,              // MOV CX,4
           0xF8,                          // CLC
           0x8A, 0x04,                    // loop: MOV AL,[SI]
           0x12, 0x05,                    // ADC AL,[DI]
           0x27,                          // DAA
           0x88, 0x07,                    // MOV [BX],AL
           0x46, 0x47, 0x43,              // INC SI, DI, BX
           0xE2, 0xF4,                    // LOOP loop
           0x3C, 0x50,                    // CMP AL,50h
           0xEA, 0x00, 0x00, 0x00, 0xF8,  // JMP F800:0000
       },
       {0x46, 0x37, 0x28, 0x19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x88, 0x77, 0x66, 0x55}},
      {"checksum with calls, pushes and a software interrupt",
       {
           0x31, 0xC0,                    // XOR AX,AX
           0x31, 0xD2,                    // XOR DX,DX
           0xBE, 0x00, 0x00,              // MOV SI,0
           0xB9, 0x08, 0x00,              // MOV CX,8
           0x03, 0x04,                    // loop: ADD AX,[SI]
           0x13, 0x54, 0x02,              // ADC DX,[SI+2]
           0x51,                          // PUSH CX
           0xE8, 0x11, 0x00,              // CALL mix
           0x59,                          // POP CX
           0x83, 0xC6, 0x04,              // ADD SI,4
           0xE2, 0xF1,                    // LOOP loop
           0xCD, 0x60,                    // INT 60h
           0x89, 0x16, 0x80, 0x00,        // MOV [80h],DX
           0xEA, 0x00, 0x00, 0x00, 0xF8,  // JMP F800:0000
           0x31, 0xC2,                    // mix: XOR DX,AX
           0xF7, 0xD2,                    // NOT DX
           0x87, 0xD0,                    // XCHG DX,AX
           0xC3,                          // RET
           0x29, 0xD0,                    // int60: SUB AX,DX
           0xCF,                          // IRET
       },
       {0x11, 0x22, 0x33, 0x44, 0xFF, 0xEE, 0xDD, 0xCC, 0x01, 0x80, 0x7F, 0x00, 0x55, 0xAA, 0x12, 0x34,
        0x00, 0x01, 0x02, 0x03, 0xF0, 0x0F, 0x10, 0x20, 0x99, 0x88, 0x77, 0x66, 0x42, 0x24, 0x81, 0x18},
       0x002B},
      {"multiply, divide and sign extension",
       {
           0xB8, 0x34, 0x12,              // MOV AX,1234h
           0xBB, 0x56, 0x00,              // MOV BX,56h
           0xF7, 0xE3,                    // MUL BX
           0x89, 0x06, 0x00, 0x00,        // MOV [0],AX
           0x89, 0x16, 0x02, 0x00,        // MOV [2],DX
           0xB9, 0x07, 0x00,              // MOV CX,7
           0xF7, 0xF1,                    // DIV CX
           0x98,                          // CBW
           0x99,                          // CWD
           0xF7, 0xF9,                    // IDIV CX
           0x8D, 0x78, 0xFD,              // LEA DI,[BX+SI-3]
           0xF7, 0xDF,                    // NEG DI
           0x01, 0xF8,                    // ADD AX,DI
           0xEA, 0x00, 0x00, 0x00, 0xF8,  // JMP F800:0000
       },
       {}},
  };
  for (const Program& p : programs) {
    const Outcome a = run_ia32(p);
    const Outcome b = run_i286(p);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(a.regs[n], b.regs[n]) << p.name << " register " << n;
    for (int n = 0; n < 4; ++n) EXPECT_EQ(a.sregs[n], b.sregs[n]) << p.name << " segment " << n;
    EXPECT_EQ(a.ip, b.ip) << p.name;
    EXPECT_EQ(a.flags, b.flags) << p.name;
    EXPECT_EQ(a.data, b.data) << p.name;
  }
}

}  // namespace
