// The H8/3002 tone program of the ND-1 and System 12 boards' tests.
#pragma once

#include <cstdint>
#include <vector>

#include <utility>
#include "drivers/namco/h8c352_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/namco/m37710_asm.h"
#include "tests/drivers/namco/namco_fixture.h"

namespace h8c352test {

inline constexpr uint16_t kToneCode = 0x10;
inline constexpr uint16_t kPitch = 0x8000;
inline constexpr size_t kPeriod = 64;

// H8/300H (advanced mode) pieces, big-endian.
// MOV.W #value,R0 / MOV.W R0,@address:24 for each pair.
inline std::vector<uint8_t> H8Stores(const std::vector<std::pair<uint32_t, uint16_t>>& stores) {
  std::vector<uint8_t> out;
  for (const auto& [a, v] : stores)
    for (uint8_t b : {uint8_t(0x79), uint8_t(0x00), uint8_t(v >> 8), uint8_t(v), uint8_t(0x6B), uint8_t(0xA0),
                      uint8_t(0x00), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)})
      out.push_back(b);
  return out;
}

// The program at 0x100 (the reset vector's target): waits until the word
// at `request` holds the tone request, keys C352 voice 0 at `chip`, stays.
//   loop: MOV.W @request:24,R0 / CMP.W #(40h << 8 | code),R0 / BNE loop
inline std::vector<uint8_t> ToneProgram(uint32_t request, uint32_t chip) {
  boardtest::Image p(0x1000);
  p.emit({0x00, 0x00, 0x01, 0x00});
  p.at(0x100).emit({0x6B, 0x20, 0x00, uint8_t(request >> 16), uint8_t(request >> 8), uint8_t(request)});
  p.emit({0x79, 0x20, 0x40, uint8_t(kToneCode), 0x46, 0xF4});
  p.emit(H8Stores(namcotest::C352VoiceWords(chip, kPitch, 0x0FFF)));
  p.emit({0x40, 0xFE});
  return p.bytes;
}

// The program as System 12 keeps it: every word low byte first.
inline std::vector<uint8_t> Swapped(std::vector<uint8_t> bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

}  // namespace h8c352test
