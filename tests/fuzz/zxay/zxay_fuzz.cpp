// Fuzz target for the ZX Spectrum and Amstrad AY file: the input is opened
// as an ".ay" file through the "zxspectrum" family's binding as a drop
// opens it, then two songs with a short render each and the panels' views.
#include <cstdint>

#include "drivers/zxspectrum/zxspectrum_family.h"
#include "tests/fuzz/support/fuzz_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzplay::SetUp(&ssRegisterFamily_zxspectrum);
  return fuzzplay::PlayFile(data, size, "fuzz.ay", "zxspectrum", "zxayemul", {0, 1});
}
