// Fuzz target for the GBS and GBR loaders: the input is opened as a ".gbs"
// file through the "gb" family's binding as a drop opens it, then two songs
// with a short render each and the panels' views.
#include <cstdint>

#include "drivers/nintendo/nintendo_family.h"
#include "tests/fuzz/support/fuzz_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzplay::SetUp(&ssRegisterFamily_nintendo);
  return fuzzplay::PlayFile(data, size, "fuzz.gbs", "gb", "gbs", {0, 3});
}
