// Cycle counts of the HuC6280 by opcode, from Hudson's instruction table.
// The HuC6280 has no page-crossing penalties; a taken branch adds 2, T mode 3,
// decimal ADC/SBC 1, and a block transfer 6 per byte moved. In low-speed mode
// each cycle is four input clocks.
#include "cpu/kit/h6280/core.h"

namespace h6280_core {

// clang-format off
constinit const std::array<uint8_t, 256> cycles = {
//  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    8, 7, 3, 4, 6, 4, 6, 7, 3, 2, 2, 2, 7, 5, 7, 6,  // 0x
    2, 7, 7, 4, 6, 4, 6, 7, 2, 5, 2, 2, 7, 5, 7, 6,  // 1x
    7, 7, 3, 4, 4, 4, 6, 7, 4, 2, 2, 2, 5, 5, 7, 6,  // 2x
    2, 7, 7, 2, 4, 4, 6, 7, 2, 5, 2, 2, 5, 5, 7, 6,  // 3x
    7, 7, 3, 4, 8, 4, 6, 7, 3, 2, 2, 2, 4, 5, 7, 6,  // 4x
    2, 7, 7, 5, 3, 4, 6, 7, 2, 5, 3, 2, 2, 5, 7, 6,  // 5x
    7, 7, 2, 2, 4, 4, 6, 7, 4, 2, 2, 2, 7, 5, 7, 6,  // 6x
    2, 7, 7,17, 4, 4, 6, 7, 2, 5, 4, 2, 7, 5, 7, 6,  // 7x
    2, 7, 2, 7, 4, 4, 4, 7, 2, 2, 2, 2, 5, 5, 5, 6,  // 8x
    2, 7, 7, 8, 4, 4, 4, 7, 2, 5, 2, 2, 5, 5, 5, 6,  // 9x
    2, 7, 2, 7, 4, 4, 4, 7, 2, 2, 2, 2, 5, 5, 5, 6,  // Ax
    2, 7, 7, 8, 4, 4, 4, 7, 2, 5, 2, 2, 5, 5, 5, 6,  // Bx
    2, 7, 2,17, 4, 4, 6, 7, 2, 2, 2, 2, 5, 5, 7, 6,  // Cx
    2, 7, 7,17, 3, 4, 6, 7, 2, 5, 3, 2, 2, 5, 7, 6,  // Dx
    2, 7, 2,17, 4, 4, 6, 7, 2, 2, 2, 2, 5, 5, 7, 6,  // Ex
    2, 7, 7,17, 2, 4, 6, 7, 2, 5, 4, 2, 2, 5, 7, 6,  // Fx
};
// clang-format on

}  // namespace h6280_core
