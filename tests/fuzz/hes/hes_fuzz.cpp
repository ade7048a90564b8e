// Fuzz target for the HES loader (header, data blocks, load addresses): the
// input is opened as a ".hes" file through the "pcengine" family's binding
// as a drop opens it, then two codes with a short render each and the
// panels' views.
//
// Each open runs the image's own reset code for two emulated seconds and
// 512 vertical blanks, which a fuzzed program always takes in full: a
// twentieth of a second an input under the sanitizers, from which the
// fuzzer learns nothing about the loader. So the harness makes the image's
// reset code a loop that ends each run at once (SEI, the I/O bank at
// logical 0000h, STA $1FFF again and again, placed at physical 1FE0h, or
// lower where the data block would lay one file byte over both the loop
// and the reset vector, with the reset vector at 1FFEh pointing there),
// wherever the header's data block puts those bytes in the file; a file of 20h bytes or more that ends
// before 2000h is first padded with zeros up to there. Every header field
// and every other byte stays as the fuzzer chose; the init routine and the
// play code still run the fuzzed program in the song start and the render.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "drivers/pcengine/pcengine_family.h"
#include "tests/fuzz/support/fuzz_player.h"

namespace {

constexpr size_t kHeader = 0x20;
constexpr uint32_t kImageSize = 0x100000;
constexpr uint32_t kCodeAt = 0x1FE0;
// SEI; LDA #$FF; TAM #$01; loop: STA $1FFF; BRA loop
constexpr uint8_t kEndingLoop[] = {0x78, 0xA9, 0xFF, 0x53, 0x01, 0x8D, 0xFF, 0x1F, 0x80, 0xFB};
constexpr uint32_t kResetVector = 0x1FFE;

uint32_t Le32(const std::vector<uint8_t>& image, size_t at) {
  return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | uint32_t(image[at + 3]) << 24;
}

// The file offset of the byte the loader places at physical address `p`
// (the data block moves file bytes from 20h to the load address; every
// other byte stays where the file has it).
uint64_t FileOffset(const std::vector<uint8_t>& image, uint32_t p) {
  const uint64_t length = Le32(image, 0x14), load = Le32(image, 0x18);
  const uint64_t n = load >= kImageSize ? 0 : std::min<uint64_t>({length, image.size() - kHeader, kImageSize - load});
  return p >= load && p < load + n ? kHeader + (p - load) : p;
}

// Where the loop goes: at 1FE0h unless the data block puts one file byte
// both in the loop and in the reset vector (a moved copy and the unmoved
// original), when no file could hold both; then lower down, where the
// loop's bytes and the vector's are all different file bytes.
uint32_t LoopAt(const std::vector<uint8_t>& image) {
  for (uint32_t at : {kCodeAt, 0x1000u, 0x0800u, 0x0400u}) {
    std::vector<uint64_t> used = {FileOffset(image, kResetVector), FileOffset(image, kResetVector + 1)};
    for (uint32_t i = 0; i < sizeof(kEndingLoop); ++i) used.push_back(FileOffset(image, at + i));
    std::sort(used.begin(), used.end());
    if (std::adjacent_find(used.begin(), used.end()) == used.end()) return at;
  }
  return kCodeAt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzplay::SetUp(&ssRegisterFamily_pcengine);
  std::vector<uint8_t> image(data, data + size);
  if (image.size() >= kHeader) {
    if (image.size() < kResetVector + 2) image.resize(kResetVector + 2);
    const uint32_t at = LoopAt(image);
    for (uint32_t i = 0; i < sizeof(kEndingLoop); ++i) image[FileOffset(image, at + i)] = kEndingLoop[i];
    // logical E000h + at (MPR7 is 0 at reset)
    image[FileOffset(image, kResetVector)] = static_cast<uint8_t>(at);
    image[FileOffset(image, kResetVector + 1)] = static_cast<uint8_t>(0xE0 | at >> 8);
  }
  return fuzzplay::PlayFile(image.data(), image.size(), "fuzz.hes", "pcengine", "hes", {0, 1});
}
