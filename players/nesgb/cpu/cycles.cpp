// Base cycle counts: the published NMOS counts the processor kit keeps, with
// BRK at 0, since this interpreter charges BRK's 7 cycles when it serves the
// request.
#include "cpu/kit/m6502/cycles.h"
#include "players/nesgb/cpu/core.h"

namespace nsf6502 {

namespace {

std::array<uint8_t, 256> make_cycles() {
  std::array<uint8_t, 256> t = m6502_core::cycles_nmos;
  t[0x00] = 0;  // BRK
  return t;
}

}  // namespace

// The kit's table is constant-initialised, so it is ready before this copy.
const std::array<uint8_t, 256> base_cycles = make_cycles();

}  // namespace nsf6502
