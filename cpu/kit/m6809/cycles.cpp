// Cycle tables of the 6809 and of the HD6309 in native mode: base cycles per
// opcode (including the prefix byte of pages 0x10 and 0x11) and the extra
// cycles of the indexed postbytes. Conditional long branches add one when
// taken; stack instructions add their bytes; interrupts and
// traps charge their entry cycles where they are taken.
#include <initializer_list>

#include "cpu/kit/m6809/core.h"

namespace m6809_core {

namespace {

// 0x80-0xFF register group: cycles by addressing mode (immediate, direct,
// indexed, extended).
struct ModeCycles {
  uint8_t imm, dir, idx, ext;
};

constexpr void set_group(uint8_t* t, unsigned base, ModeCycles m) {
  t[base] = m.imm;
  t[base + 0x10] = m.dir;
  t[base + 0x20] = m.idx;
  t[base + 0x30] = m.ext;
}

constexpr CycleTables make_tables(bool nat) {
  CycleTables ct{};
  for (auto& page : ct.page)
    for (auto& v : page) v = nat ? 1 : 2;  // undefined opcodes (6809 no-ops; HD6309 traps add their own)

  uint8_t* p = ct.page[0];
  for (unsigned op = 0x00; op < 0x10; ++op) p[op] = nat ? 5 : 6;        // direct read-modify-write
  for (unsigned op = 0x40; op < 0x60; ++op) p[op] = nat ? 1 : 2;        // inherent A/B
  for (unsigned op = 0x60; op < 0x70; ++op) p[op] = 6;                  // indexed read-modify-write
  for (unsigned op = 0x70; op < 0x80; ++op) p[op] = nat ? 6 : 7;        // extended read-modify-write
  for (unsigned op = 0x20; op < 0x30; ++op) p[op] = 3;                  // short branches
  p[0x0D] = nat ? 4 : 6;  // TST direct
  p[0x6D] = nat ? 5 : 6;
  p[0x7D] = nat ? 5 : 7;
  p[0x0E] = nat ? 2 : 3;  // JMP
  p[0x6E] = 3;
  p[0x7E] = nat ? 3 : 4;
  p[0x01] = p[0x02] = p[0x05] = 6;  // OIM, AIM, EIM direct
  p[0x0B] = 4;                      // TIM direct: reads, never writes back
  p[0x61] = p[0x62] = p[0x65] = 7;
  p[0x6B] = 5;
  p[0x71] = p[0x72] = p[0x75] = 7;
  p[0x7B] = 5;
  p[0x10] = p[0x11] = 0;  // charged by the page
  p[0x12] = nat ? 1 : 2;  // NOP
  p[0x13] = nat ? 3 : 4;  // SYNC
  p[0x14] = 4;            // SEXW
  p[0x16] = nat ? 4 : 5;  // LBRA
  p[0x17] = nat ? 7 : 9;  // LBSR
  p[0x19] = nat ? 1 : 2;  // DAA
  p[0x1A] = nat ? 2 : 3;  // ORCC
  p[0x1C] = 3;            // ANDCC
  p[0x1D] = nat ? 1 : 2;  // SEX
  p[0x1E] = nat ? 5 : 8;  // EXG
  p[0x1F] = nat ? 4 : 6;  // TFR
  p[0x30] = p[0x31] = p[0x32] = p[0x33] = 4;  // LEA
  p[0x34] = p[0x35] = p[0x36] = p[0x37] = nat ? 4 : 5;  // PSH/PUL
  p[0x39] = nat ? 4 : 5;   // RTS
  p[0x3A] = nat ? 1 : 3;   // ABX
  p[0x3B] = 6;             // RTI (entire state adds the rest)
  p[0x3C] = nat ? 22 : 20; // CWAI
  p[0x3D] = nat ? 10 : 11; // MUL
  p[0x3F] = nat ? 21 : 19; // SWI

  const ModeCycles byte_op = nat ? ModeCycles{2, 3, 4, 4} : ModeCycles{2, 4, 4, 5};
  const ModeCycles word_op = nat ? ModeCycles{3, 4, 5, 5} : ModeCycles{4, 6, 6, 7};    // SUBD ADDD CMPX
  const ModeCycles word_ld = nat ? ModeCycles{3, 4, 5, 5} : ModeCycles{3, 5, 5, 6};    // LDD LDX LDU STx
  for (unsigned base : {0x80u, 0xC0u}) {
    for (unsigned lo = 0; lo < 16; ++lo) set_group(p, base + lo, byte_op);
    set_group(p, base + 0x3, word_op);
    set_group(p, base + 0xE, word_ld);
    set_group(p, base + 0xF, word_ld);
  }
  set_group(p, 0x8C, word_op);  // CMPX
  set_group(p, 0xCC, word_ld);  // LDD
  set_group(p, 0xCD, word_ld);  // STD (immediate: LDQ)
  p[0xCD] = 5;
  set_group(p, 0x8D, nat ? ModeCycles{6, 6, 6, 7} : ModeCycles{7, 7, 7, 8});  // BSR / JSR

  // Page 0x10.
  uint8_t* p2 = ct.page[1];
  for (unsigned op = 0x21; op < 0x30; ++op) p2[op] = 5;  // LBcc (+1 when taken)
  p2[0x3F] = nat ? 22 : 20;                             // SWI2
  const ModeCycles cmp16 = nat ? ModeCycles{4, 5, 6, 6} : ModeCycles{5, 7, 7, 8};
  const ModeCycles ld16 = nat ? ModeCycles{4, 5, 6, 6} : ModeCycles{4, 6, 6, 7};
  set_group(p2, 0x83, cmp16);  // CMPD
  set_group(p2, 0x8C, cmp16);  // CMPY
  set_group(p2, 0x8E, ld16);   // LDY
  set_group(p2, 0x8F, ld16);   // STY
  set_group(p2, 0xCE, ld16);   // LDS
  set_group(p2, 0xCF, ld16);   // STS
  // HD6309: 16-bit accumulator ops on D and W.
  for (unsigned lo : {0x0u, 0x1u, 0x2u, 0x4u, 0x5u, 0x6u, 0x7u, 0x8u, 0x9u, 0xAu, 0xBu})
    set_group(p2, 0x80 + lo, cmp16);
  set_group(p2, 0x86, ld16);  // LDW
  set_group(p2, 0x87, ld16);  // STW
  set_group(p2, 0xCC, nat ? ModeCycles{5, 7, 8, 8} : ModeCycles{5, 8, 8, 9});  // LDQ (imm is page 0)
  set_group(p2, 0xCD, nat ? ModeCycles{5, 7, 8, 8} : ModeCycles{5, 8, 8, 9});  // STQ
  for (unsigned op = 0x30; op < 0x38; ++op) p2[op] = 4;  // ADDR .. CMPR
  p2[0x38] = p2[0x39] = p2[0x3A] = p2[0x3B] = 6;        // PSHSW PULSW PSHUW PULUW
  for (unsigned op = 0x40; op < 0x60; ++op) p2[op] = nat ? 2 : 3;  // inherent D / W

  // Page 0x11.
  uint8_t* p3 = ct.page[2];
  p3[0x3F] = nat ? 22 : 20;  // SWI3
  set_group(p3, 0x83, cmp16);  // CMPU
  set_group(p3, 0x8C, cmp16);  // CMPS
  for (unsigned base : {0x80u, 0xC0u}) {  // E and F ops
    for (unsigned lo : {0x0u, 0x1u, 0x6u, 0x7u, 0xBu})
      set_group(p3, base + lo, nat ? ModeCycles{3, 4, 5, 5} : ModeCycles{3, 5, 5, 6});
  }
  set_group(p3, 0x8D, nat ? ModeCycles{25, 26, 27, 27} : ModeCycles{25, 27, 27, 28});  // DIVD
  set_group(p3, 0x8E, nat ? ModeCycles{34, 35, 36, 36} : ModeCycles{34, 36, 36, 37});  // DIVQ
  set_group(p3, 0x8F, nat ? ModeCycles{28, 29, 30, 30} : ModeCycles{28, 30, 30, 31});  // MULD
  for (unsigned op = 0x30; op < 0x38; ++op) p3[op] = nat ? 6 : 7;  // bit ops
  p3[0x38] = p3[0x39] = p3[0x3A] = p3[0x3B] = 6;                   // TFM (+3 per byte)
  p3[0x3C] = 4;                                                    // BITMD
  p3[0x3D] = 5;                                                    // LDMD
  for (unsigned op = 0x40; op < 0x60; ++op) p3[op] = nat ? 2 : 3;  // inherent E / F
  return ct;
}

constexpr IndexedCycles make_indexed(bool nat) {
  IndexedCycles t{};
  // Non-indirect extra cycles by the low five bits of a 1xxxxxxx postbyte.
  // ,R+ ,R++ ,-R ,--R ,R B,R A,R E,R n8,R n16,R F,R D,R n8,PC n16,PC W,R [n16]:
  // the 16-bit accumulator offsets D,R and W,R take the 16-bit adder's time.
  constexpr uint8_t emu[16] = {2, 3, 2, 3, 0, 1, 1, 1, 1, 4, 1, 4, 1, 5, 4, 0};
  constexpr uint8_t natv[16] = {1, 2, 1, 2, 0, 1, 1, 1, 1, 3, 1, 2, 1, 3, 2, 0};
  const uint8_t* base = nat ? natv : emu;
  for (unsigned post = 0; post < 256; ++post) {
    if (!(post & 0x80)) {
      t.v[post] = 1;  // 5-bit offset
      continue;
    }
    const unsigned m = post & 0x0F;
    if (post & 0x10) t.v[post] = (post & 0x1F) == 0x1F ? (nat ? 4 : 5) : static_cast<uint8_t>(base[m] + 3);
    else t.v[post] = base[m];
  }
  // HD6309 W-based forms.
  t.v[0x8F] = 0;
  t.v[0x90] = 3;
  t.v[0xAF] = 2;
  t.v[0xB0] = 5;
  t.v[0xCF] = t.v[0xEF] = 1;
  t.v[0xD0] = t.v[0xF0] = 4;
  return t;
}

}  // namespace

const IndexedCycles indexed_6809 = make_indexed(false);
const IndexedCycles indexed_native = make_indexed(true);

const CycleTables cycles_6809 = make_tables(false);
const CycleTables cycles_native = make_tables(true);


}  // namespace m6809_core
