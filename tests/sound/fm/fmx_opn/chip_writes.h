// A register write to an fmx OPN-family chip through its ports: the YM2203
// has one address port for everything; the others take registers 0x100 and
// up through the upper address and data pair.
#pragma once

#include <cstdint>
#include <type_traits>

#include "sound/fm/engines/fmx/fmx_opn_chips.h"

namespace fmx_test {

template <class Chip>
void reg(Chip& chip, uint16_t r, uint8_t data)
{
    if constexpr (std::is_same_v<Chip, fmx::ym2203>) {
        chip.WriteAddress(uint8_t(r));
        chip.WriteData(data);
    } else if (r & 0x100) {
        chip.WriteAddressHi(uint8_t(r));
        chip.WriteDataHi(data);
    } else {
        chip.WriteAddress(uint8_t(r));
        chip.WriteData(data);
    }
}

} // namespace fmx_test
