// Instruction and effective-address times of the 68000 (clock periods, as
// the manual's instruction execution time tables give them) and of the
// 68020 family (the cache case of the MC68020 tables).
#include "cpu/kit/m68000/m68k_private.h"

namespace m68k {

// Mode index order: Dn An (An) (An)+ -(An) d16(An) d8(An,Xn) abs.W abs.L
// d16(PC) d8(PC,Xn) #imm, and a 13th slot for "no such mode".
const uint8_t ea_cycles[2][2][13] = {
    {
        {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4, 0},      // 68000 byte, word
        {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8, 0},  // 68000 long
    },
    {
        // 68020: one 32-bit read for any size; the extension words come from
        // the cache.
        {0, 0, 4, 4, 5, 5, 7, 4, 4, 5, 7, 2, 0},
        {0, 0, 4, 4, 5, 5, 7, 4, 4, 5, 7, 4, 0},
    },
};

// MOVE writes its destination without the -(An) predecrement penalty.
const uint8_t move_dest_cycles[2][13] = {
    {0, 0, 4, 4, 4, 8, 10, 8, 12, 0, 0, 0, 0},
    {0, 0, 8, 8, 8, 12, 14, 12, 16, 0, 0, 0, 0},
};
const uint8_t move_cycles_020[13] = {2, 2, 4, 4, 5, 5, 7, 4, 6, 0, 0, 0, 0};

const uint8_t jmp_cycles[2][13] = {
    {0, 0, 8, 0, 0, 10, 14, 10, 12, 10, 14, 0, 0},
    {0, 0, 4, 0, 0, 6, 8, 4, 4, 6, 8, 0, 0},
};
const uint8_t jsr_cycles[2][13] = {
    {0, 0, 16, 0, 0, 18, 22, 18, 20, 18, 22, 0, 0},
    {0, 0, 4, 0, 0, 6, 8, 4, 4, 6, 8, 0, 0},
};
const uint8_t lea_cycles[2][13] = {
    {0, 0, 4, 0, 0, 8, 12, 8, 12, 8, 12, 0, 0},
    {0, 0, 2, 0, 0, 4, 6, 4, 4, 4, 6, 0, 0},
};
const uint8_t pea_cycles[2][13] = {
    {0, 0, 12, 0, 0, 16, 20, 16, 20, 16, 20, 0, 0},
    {0, 0, 5, 0, 0, 7, 9, 7, 7, 7, 9, 0, 0},
};

// [model][0] registers to memory, [model][1] memory to registers.
const uint8_t movem_cycles[2][2][13] = {
    {
        {0, 0, 8, 0, 8, 12, 14, 12, 16, 0, 0, 0, 0},
        {0, 0, 12, 12, 0, 16, 18, 16, 20, 16, 18, 0, 0},
    },
    {
        {0, 0, 6, 0, 6, 8, 10, 8, 8, 0, 0, 0, 0},
        {0, 0, 10, 10, 0, 12, 14, 12, 12, 12, 14, 0, 0},
    },
};

// MULU: 38 + 2n, n the number of ones in the source.
int mulu_cycles(uint32_t src) { return 38 + 2 * __builtin_popcount(src & 0xFFFF); }

// MULS: 38 + 2n, n the number of 10 or 01 bit pairs in the source with a zero
// appended below its lowest bit.
int muls_cycles(uint32_t src) {
  const uint32_t s = (src & 0xFFFF) << 1;
  return 38 + 2 * __builtin_popcount((s ^ (s >> 1)) & 0xFFFF);
}

// DIVU: the chip's restoring division spends 2 clocks per quotient bit it
// does not subtract at once; 140 at worst, 10 on overflow.
int divu_cycles(uint32_t dividend, uint32_t divisor) {
  if ((dividend >> 16) >= divisor) return 10;
  int mcycles = 38;
  const uint32_t hdivisor = divisor << 16;
  for (int i = 0; i < 15; ++i) {
    const uint32_t before = dividend;
    dividend <<= 1;
    if (before & 0x80000000u) {
      dividend -= hdivisor;
    } else {
      mcycles += 2;
      if (dividend >= hdivisor) {
        dividend -= hdivisor;
        mcycles--;
      }
    }
  }
  return mcycles * 2;
}

// DIVS: the unsigned division of the magnitudes plus sign handling; 158 at
// worst, 16 or 18 when the magnitudes overflow.
int divs_cycles(int32_t dividend, int32_t divisor) {
  int mcycles = 6;
  if (dividend < 0) mcycles++;
  const uint32_t adividend = dividend < 0 ? 0u - static_cast<uint32_t>(dividend) : static_cast<uint32_t>(dividend);
  const uint32_t adivisor = divisor < 0 ? 0u - static_cast<uint32_t>(divisor) : static_cast<uint32_t>(divisor);
  if ((adividend >> 16) >= adivisor) return (mcycles + 2) * 2;
  uint32_t aquot = adividend / adivisor;
  mcycles += 55;
  if (divisor >= 0) {
    if (dividend >= 0)
      mcycles--;
    else
      mcycles++;
  }
  for (int i = 0; i < 15; ++i) {
    if (!(aquot & 0x8000)) mcycles++;
    aquot <<= 1;
  }
  return mcycles * 2;
}

}  // namespace m68k
