#include "drivers/tecmo/tecmo_family.h"

#include "drivers/tecmo/gemini_driver.h"

// Factories of the "tecmo" tag, in the order they are tried.
void ssRegisterFamily_tecmo(ssDriverRegistry& registry) {
  GeminiDriver::Register(registry);
}
