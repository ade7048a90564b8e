// The M37710 BIOS and tone program of the System 22 boards' tests.
#pragma once

#include <cstdint>
#include <vector>

#include <string>
#include <utility>
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/namco/m37710_asm.h"
#include "tests/drivers/namco/namco_fixture.h"

namespace s22test {

using namcotest::M37710Stores;

inline constexpr uint16_t kToneCode = 0x10;
inline constexpr uint16_t kPitch = 0x8000;
inline constexpr size_t kPeriod = 64;

inline std::vector<std::pair<uint16_t, uint16_t>> VoiceStores() {
  std::vector<std::pair<uint16_t, uint16_t>> out;
  for (const auto& [a, v] : namcotest::C352VoiceWords(0x2000, kPitch, 0x0FFF)) out.push_back({uint16_t(a), v});
  return out;
}

// A BIOS image: `id` at 0xC000, `program` at 0xC010, the reset vector to it
// and INT2 to `int2` (0: none).
inline std::vector<uint8_t> Bios(const std::string& id, const std::vector<uint8_t>& program,
                          const std::vector<uint8_t>& int2 = {}) {
  boardtest::Image b(NamcoS22Driver::kBiosSize);
  b.at(0xC000);
  for (char c : id) b.emit({uint8_t(c)});
  b.at(0xC010).emit(program);
  if (!int2.empty()) b.at(0xC800).emit(int2).at(0xFFF0).emit({0x00, 0xC8});
  b.at(0xFFFE).emit({0x10, 0xC0});
  return b.bytes;
}

// The tone program of System 22: waits for the tone code at the NSTX
// request word (0x5000), then keys voice 0 and stays.
inline std::vector<uint8_t> ToneProgram() {
  std::vector<uint8_t> p = namcotest::M37710WaitFor(0x5000, uint16_t(0x4000 | kToneCode));
  const std::vector<uint8_t> keys = M37710Stores(VoiceStores());
  p.insert(p.end(), keys.begin(), keys.end());
  p.insert(p.end(), std::begin(namcotest::kM37710BraSelf), std::end(namcotest::kM37710BraSelf));
  return p;
}

}  // namespace s22test
