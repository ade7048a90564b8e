#include "drivers/tehkan/tehkan_family.h"

// Factories of the "tehkan" tag.
void ssRegisterFamily_tehkan(ssDriverRegistry&) {}
