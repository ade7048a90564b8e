// Fuzz target for the NSF and NEZ loaders: the input is an NSF image opened
// as an ".nsf" file, or, when it starts with a zip signature, a NEZ file
// whose member holding "nsf" in its name is the image. Through the "nes"
// family's binding as a drop opens it, then a song with a short render and
// the panels' views.
//
// Each song start runs the image's init routine ahead for up to two
// emulated seconds, which a fuzzed routine, never returning, always takes:
// a second an input under the sanitizers, from which the fuzzer learns
// nothing about the loader. So the harness makes the first byte of the init
// routine an RTS wherever the header's load address and banks place it in
// the file (every header field and every other byte stays as the fuzzer
// chose); the play routine still runs the fuzzed code in the render. An
// image whose init routine lies outside its data is opened and closed
// without a song start.
#include <cstdint>
#include <cstring>
#include <vector>

#include "drivers/nintendo/nintendo_family.h"
#include "tests/fuzz/support/fuzz_player.h"

namespace {

constexpr size_t kHeader = 0x80;
constexpr uint8_t kRts = 0x60;

// The file offset of the init routine's first byte, or 0 where the header
// does not place it in the file's data.
size_t InitOffset(const std::vector<uint8_t>& image) {
  if (image.size() <= kHeader || std::memcmp(image.data(), "NESM\x1A", 5) != 0) return 0;
  const unsigned load = image[0x08] | image[0x09] << 8;
  const unsigned init = image[0x0A] | image[0x0B] << 8;
  if (init < 0x8000) return 0;
  bool banked = false;
  for (size_t b = 0x70; b < 0x78; ++b) banked |= image[b] != 0;
  size_t offset;
  if (banked) {
    // 4 KB banks from the load address's place within its bank.
    const size_t bank = image[0x70 + ((init >> 12) - 8)];
    const size_t in_bank = init & 0xFFF, pad = load & 0xFFF;
    if (bank * 0x1000 + in_bank < pad) return 0;
    offset = kHeader + bank * 0x1000 + in_bank - pad;
  } else {
    if (init < load) return 0;
    offset = kHeader + (init - load);
  }
  return offset < image.size() ? offset : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzplay::SetUp(&ssRegisterFamily_nintendo);
  const bool nez = size >= 2 && std::memcmp(data, "PK", 2) == 0;
  std::vector<uint8_t> image(data, data + size);
  const size_t at = nez ? 0 : InitOffset(image);
  if (at) image[at] = kRts;
  return fuzzplay::PlayFile(image.data(), image.size(), nez ? "fuzz.nez" : "fuzz.nsf", "nes", nez ? "nez" : "nsf",
                            at || nez ? std::vector<int>{0} : std::vector<int>{}, false);
}
