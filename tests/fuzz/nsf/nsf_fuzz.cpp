// Fuzz target for the NSF and NEZ loaders: the input is an NSF image opened
// as an ".nsf" file, or, when it starts with a zip signature, a NEZ file
// whose member holding "nsf" in its name is the image. Through the "nes"
// family's binding as a drop opens it, then a song with a short render and
// the panels' views. Each song start runs the image's init routine ahead for
// up to two emulated seconds, and Stop starts the song again: one start per
// input keeps a broken init inside the timeout under the sanitizers.
#include <cstdint>
#include <cstring>

#include "drivers/nintendo/nintendo_family.h"
#include "tests/fuzz/support/fuzz_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzplay::SetUp(&ssRegisterFamily_nintendo);
  const bool nez = size >= 2 && std::memcmp(data, "PK", 2) == 0;
  return fuzzplay::PlayFile(data, size, nez ? "fuzz.nez" : "fuzz.nsf", "nes", nez ? "nez" : "nsf", {0}, false);
}
