// Base cycle counts of the NMOS 6502 and the 65C02, by opcode (cycles.cpp).
// Other interpreters of these processors may share the tables.
#pragma once

#include <array>
#include <cstdint>

namespace m6502_core {

extern const std::array<uint8_t, 256> cycles_nmos;
extern const std::array<uint8_t, 256> cycles_cmos;

}  // namespace m6502_core
