// Fuzz target for the HES loader (header, data blocks, load addresses): the
// input is opened as a ".hes" file through the "pcengine" family's binding
// as a drop opens it, then two codes with a short render each and the
// panels' views.
#include <cstdint>

#include "drivers/pcengine/pcengine_family.h"
#include "tests/fuzz/support/fuzz_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzplay::SetUp(&ssRegisterFamily_pcengine);
  return fuzzplay::PlayFile(data, size, "fuzz.hes", "pcengine", "hes", {0, 1});
}
