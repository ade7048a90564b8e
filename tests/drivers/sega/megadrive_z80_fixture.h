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

namespace mdz80test {

using Options = std::vector<std::pair<std::string, int>>;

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
