// Base cycles of every opcode, charged after the routine has run. Memory
// operands, stacked registers, taken long branches and block loops charge
// their further cycles while the instruction runs.
#include <cstdint>

#include "cpu/cores/konami/core.h"

const uint8_t konami_cycles[256] = {
    // x0 x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
    1,  1,  1,  1,  1,  1,  1,  1,  4,  4,  4,  4,  5,  5,  5,  5,   // 0x
    2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,   // 1x
    2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,   // 2x
    2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  3,  3,  7,  6,   // 3x
    3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  4,  4,  3,  3,  4,  4,   // 4x
    4,  4,  4,  4,  4,  4,  4,  4,  3,  3,  3,  3,  3,  1,  1,  1,   // 5x
    3,  3,  3,  3,  3,  3,  3,  3,  5,  5,  5,  5,  5,  5,  5,  5,   // 6x
    3,  3,  3,  3,  3,  3,  3,  3,  5,  5,  5,  5,  5,  5,  5,  5,   // 7x
    2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  5,   // 8x
    2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  6,   // 9x
    2,  2,  2,  4,  4,  4,  4,  4,  2,  2,  2,  2,  3,  3,  2,  1,   // Ax
    3,  2,  2,  11, 22, 11, 2,  4,  3,  3,  3,  3,  3,  3,  3,  3,   // Bx
    3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  2,  2,  3,  2,   // Cx
    2,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,   // Dx
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,   // Ex
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,   // Fx
};
