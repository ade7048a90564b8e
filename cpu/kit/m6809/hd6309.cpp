// HD6309 additions of the prefixed opcode pages.
#include "cpu/kit/m6809/core.h"

namespace m6809_core {

bool Core::step_page2_6309(uint8_t) { return false; }
bool Core::step_page3_6309(uint8_t) { return false; }

}  // namespace m6809_core
