// The Mega Drive Z80-only player opened through the sound task on a
// synthetic cartridge zipped into an archive with one "megadrive" entry.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drivers/sega/megadrive_z80_driver.h"
#include "drivers/sega/sega_family.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/megadrive_fixture.h"

namespace mdz80test {

using Options = std::vector<std::pair<std::string, int>>;

// Where the generic player finds the program and its request byte, and the
// code that keys the tone.
constexpr uint16_t kRequest = 0x1F00;
constexpr uint32_t kTop = 0x10000;
constexpr uint8_t kToneCode = 0x10;

// The sound program: polls the request byte; code 0x10 keys a PSG tone on
// channel 0 through 0x7F11, any other code silences it.
inline std::vector<uint8_t> Z80Program(uint16_t request = kRequest) {
  const uint8_t lo = uint8_t(0x80 | (mdtest::kTonePeriod & 0x0F)), hi = uint8_t(mdtest::kTonePeriod >> 4);
  boardtest::Image z(0x80);
  z.emit({0xF3, 0x31, 0xF0, 0x1F});  // DI / LD SP,1FF0h
  z.emit({0x06, 0x00});              // LD B,0
  // 0006: LD A,(request) / CP B / JR Z,0006 / LD B,A / CP 10h / JR NZ,silence
  z.emit({0x3A, uint8_t(request), uint8_t(request >> 8), 0xB8, 0x28, 0xFA, 0x47, 0xFE, kToneCode, 0x20, 0x11});
  for (uint8_t v : {lo, hi, uint8_t(0x90)}) z.emit({0x3E, v, 0x32, 0x11, 0x7F});
  z.emit({0x18, 0xE4});
  z.emit({0x3E, 0x9F, 0x32, 0x11, 0x7F, 0x18, 0xDD});  // silence: volume 15 / JR 0006
  return z.bytes;
}

// A cartridge with the program at kTop, and the generic player's options
// that find it.
inline std::vector<uint8_t> Cartridge(size_t size = 0x20000) {
  boardtest::Image p(size);
  p.at(kTop).emit(Z80Program());
  return p.bytes;
}

inline Options GenericOptions() {
  return {{"topaddr", int(kTop)}, {"data1", 0}, {"size1", 0x80}, {"reqaddr", kRequest}, {"stop", 0}};
}

// A sound program that streams a sawtooth through the YM2612's DAC
// (register 0x2A): one sample every 139 cycles, 256 samples a period, so
// 3,579,545 / (139 x 256) = 100.6 Hz. Placed at `top` of a 128 KB image.
constexpr double kDacSawHz = 3579545.0 / (139.0 * 256.0);
inline std::vector<uint8_t> DacCartridge(uint32_t top) {
  boardtest::Image p(0x20000);
  p.at(top).emit({0xF3, 0x31, 0xF0, 0x1F});                              // DI / LD SP,1FF0h
  p.emit({0x3E, 0x2B, 0x32, 0x00, 0x40, 0x3E, 0x80, 0x32, 0x01, 0x40});  // DAC on
  p.emit({0x3E, 0x2A, 0x32, 0x00, 0x40});                                // the DAC data register
  p.emit({0x2E, 0x00});                                                  // LD L,0
  // 0015: LD A,L / LD (4001h),A / INC L / LD B,8 / DJNZ $ / JR 0015h
  p.emit({0x7D, 0x32, 0x01, 0x40, 0x2C, 0x06, 0x08, 0x10, 0xFE, 0x18, 0xF5});
  return p.bytes;
}

struct MegaDriveZ80Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_sega); }
  bool Open(const std::string& type, const std::vector<uint8_t>& cart, const Options& options = {}) {
    MakeArchive("mdz80", {{"cart.bin", cart}});
    Entry("megadrive", type, "mdz80", {{"code", "cart.bin"}}, options);
    return Start();
  }
  MegaDriveZ80Driver* d() { return driver<MegaDriveZ80Driver>(); }
  uint8_t Z80(uint32_t a) { return d()->GetZ80()[a]; }
};

}  // namespace mdz80test
