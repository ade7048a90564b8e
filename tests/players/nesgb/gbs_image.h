// Synthetic GBS images for the Game Boy player's tests, the driver's tests
// and the benchmark: a header and hand-assembled LR35902 code placed at
// processor addresses from the load address on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gbstest {

struct GbsImage {
  uint8_t songs = 1;
  uint8_t first = 1;
  uint16_t load = 0x0400;
  uint16_t init = 0x0400;
  uint16_t play = 0x0440;
  uint16_t sp = 0xFFFE;
  uint8_t tma = 0xC0;
  uint8_t control = 0x04;
  std::string title, author, copyright;
  std::vector<uint8_t> data;  // from the load address on

  GbsImage& at(uint32_t address, const std::vector<uint8_t>& bytes) {
    const size_t offset = address - load;
    if (data.size() < offset + bytes.size()) data.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.begin() + std::ptrdiff_t(offset));
    return *this;
  }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(0x70, 0);
    out[0] = 'G', out[1] = 'B', out[2] = 'S', out[3] = 1;
    out[4] = songs;
    out[5] = first;
    auto put16 = [&](size_t at, uint16_t v) {
      out[at] = uint8_t(v);
      out[at + 1] = uint8_t(v >> 8);
    };
    put16(0x06, load);
    put16(0x08, init);
    put16(0x0A, play);
    put16(0x0C, sp);
    out[0x0E] = tma;
    out[0x0F] = control;
    std::copy(title.begin(), title.end(), out.begin() + 0x10);
    std::copy(author.begin(), author.end(), out.begin() + 0x30);
    std::copy(copyright.begin(), copyright.end(), out.begin() + 0x50);
    out.resize(0x70 + data.size());
    std::copy(data.begin(), data.end(), out.begin() + 0x70);
    return out;
  }
};

// LD A,value / LDH (register),A for each pair of an 0xFF00 register, then RET.
inline std::vector<uint8_t> Writes(const std::vector<std::pair<uint8_t, uint8_t>>& writes) {
  std::vector<uint8_t> code;
  for (auto [reg, value] : writes)
    for (uint8_t b : {uint8_t(0x3E), value, uint8_t(0xE0), reg}) code.push_back(b);
  code.push_back(0xC9);
  return code;
}

// INC (addr) as LD HL,addr / INC (HL) / RET: a routine that counts its calls.
inline std::vector<uint8_t> Counter(uint16_t address) {
  return {0x21, uint8_t(address), uint8_t(address >> 8), 0x34, 0xC9};
}

// Square 1 at frequency register 1750 (131072 / 298 = 439.8 Hz), duty 50 %,
// volume 15, on both sides; the timer calls a counter at 0xC000 64 times a
// second.
inline GbsImage PulseImage() {
  GbsImage image;
  image.at(0x0400, Writes({{0x26, 0x80}, {0x24, 0x77}, {0x25, 0x11}, {0x11, 0x80}, {0x12, 0xF0},
                           {0x13, 0xD6}, {0x14, 0x86}}));
  image.at(0x0440, Counter(0xC000));
  return image;
}
inline constexpr double kPulseHz = 131072.0 / (2048 - 1750);

}  // namespace gbstest
