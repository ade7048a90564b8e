// Fuzz target for the GBS and GBR loaders: the input is opened as a ".gbs"
// file through the "gb" family's binding as a drop opens it, then a song with
// a short render and the panels' views.
//
// Each song start runs the init routine ahead for up to five emulated
// seconds, which a fuzzed routine, never returning, always takes: seconds an
// input under the sanitizers, from which the fuzzer learns nothing about the
// loader. So the harness makes the start of a GBS image's init routine a
// jump to where the player's boot code waits for it to return, wherever the
// header's load address places it in the file (every header field and
// every other byte stays as the fuzzer chose, a stack pointer that a
// return would need included); the play routine still runs the fuzzed code
// in the render. An image whose init routine lies outside its data (and
// every GBR image) is opened and closed without a song start.
#include <cstdint>
#include <cstring>
#include <vector>

#include "drivers/nintendo/nintendo_family.h"
#include "players/nesgb/gbs_player.h"
#include "tests/fuzz/support/fuzz_player.h"

namespace {

constexpr size_t kGbsHeader = 0x70;
// JP to the boot code's wait after its CALL of the init routine.
constexpr uint8_t kJp = 0xC3;
constexpr uint16_t kBootWait = GBS_BOOT_ADDRESS + 3;

// The file offset of the init routine's first byte in a GBS image (banks 0
// and 1 hold the image from its load address on), or 0 where the header
// does not place its first three bytes in the file.
size_t InitOffset(const std::vector<uint8_t>& image) {
  if (image.size() <= kGbsHeader || std::memcmp(image.data(), "GBS", 3) != 0) return 0;
  const unsigned load = image[0x06] | image[0x07] << 8;
  const unsigned init = image[0x08] | image[0x09] << 8;
  if (init < load || init >= 0x8000) return 0;
  const size_t offset = kGbsHeader + (init - load);
  return offset + 2 < image.size() ? offset : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzplay::SetUp(&ssRegisterFamily_nintendo);
  std::vector<uint8_t> image(data, data + size);
  const size_t at = InitOffset(image);
  if (at) {
    image[at] = kJp;
    image[at + 1] = uint8_t(kBootWait);
    image[at + 2] = uint8_t(kBootWait >> 8);
  }
  return fuzzplay::PlayFile(image.data(), image.size(), "fuzz.gbs", "gb", "gbs",
                            at ? std::vector<int>{0} : std::vector<int>{}, false);
}
