// Fuzz target for the GBS and GBR loaders: the input is opened as a ".gbs"
// file through the "gb" family's binding as a drop opens it, then a song with
// a short render and the panels' views. Each song start runs the init
// routine ahead for up to five emulated seconds, and Stop starts the song
// again: one start per input keeps a broken init inside the timeout under
// the sanitizers.
#include <cstdint>

#include "drivers/nintendo/nintendo_family.h"
#include "tests/fuzz/support/fuzz_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzplay::SetUp(&ssRegisterFamily_nintendo);
  return fuzzplay::PlayFile(data, size, "fuzz.gbs", "gb", "gbs", {0}, false);
}
