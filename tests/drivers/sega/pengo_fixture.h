// The Pengo stand-in game and wave ROM of the board's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/sega/sega_pengo_driver.h"
#include "tests/drivers/board_fixture.h"

namespace pengotest {

inline constexpr uint16_t kTuneCopy = 0x8E00;
inline constexpr uint16_t kEffectCopy = 0x8E01;
inline constexpr uint16_t kTicks = 0x8E10;
// Voice 0 at frequency 2000h: 96,000 x 2000h / 2^20 Hz.
inline constexpr double kToneHz = 96000.0 * 0x2000 / 1048576.0;

// LD A,value / LD (address),A.
inline std::vector<uint8_t> Store(uint16_t address, uint8_t value) {
  return {0x3E, value, 0x32, uint8_t(address), uint8_t(address >> 8)};
}

// A game in miniature: it starts in the command loop Open writes with
// interrupts on, counts them, and has the two tune starts. The tune start
// keeps B and sounds voice 0 on waveform 0; the effect start keeps B.
inline std::vector<uint8_t> GameProgram() {
  boardtest::Image p(PengoDriver::kProgramSize);
  for (size_t i = 0; i < p.bytes.size(); ++i) p.bytes[i] = uint8_t(i * 3 + 5);
  p.at(0x0000).emit({0xF3, 0x31, 0xF0, 0x8F, 0xED, 0x56, 0xFB, 0xC3, 0x31, 0x04});  // DI/LD SP/IM 1/EI/JP 0431h
  p.at(0x0038).emit({0xF5, 0x3A, uint8_t(kTicks), uint8_t(kTicks >> 8), 0x3C, 0x32, uint8_t(kTicks),
                     uint8_t(kTicks >> 8), 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x1889).emit({0xC3, 0x00, 0x20});                                         // JP 2000h
  p.at(0x2000).emit({0x78, 0x32, uint8_t(kTuneCopy), uint8_t(kTuneCopy >> 8)});  // LD A,B / LD (8E00h),A
  for (const auto& [reg, value] : std::vector<std::pair<uint16_t, uint8_t>>{
           {0x9005, 0x00}, {0x9010, 0x00}, {0x9011, 0x00}, {0x9012, 0x00}, {0x9013, 0x02}, {0x9014, 0x00},
           {0x9015, 0x0F}})
    p.emit(Store(reg, value));
  p.emit({0xFB, 0xC9});
  p.at(0x18AF).emit({0x78, 0x32, uint8_t(kEffectCopy), uint8_t(kEffectCopy >> 8), 0xFB, 0xC9});
  return p.bytes;
}

// Waveform 0 a square of one sample a byte; the rest a ramp.
inline std::vector<uint8_t> WaveRom() {
  std::vector<uint8_t> wave(PengoDriver::kWaveSize);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = i < 32 ? (i < 16 ? 0x0F : 0x00) : uint8_t(i);
  return wave;
}

}  // namespace pengotest
