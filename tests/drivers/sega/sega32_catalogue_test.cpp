// System 32 and Multi 32 through the player: a title found in the catalogue
// and played by the sound task, its code polled by the Z80 from RAM.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/sega/ym3438_tone.h"

namespace {

using boardtest::Image;

constexpr int kToneCode = 0x10;

// DI / LD SP,0FFF0h / poll: LD A,(code) / CP 10h / JR NZ,poll / CALL 0100h
// / XOR A / LD (code),A / JR poll. At 0100h the tone through ports 80h/81h.
std::vector<uint8_t> PollingProgram(uint16_t code) {
  const uint8_t lo = uint8_t(code), hi = uint8_t(code >> 8);
  Image p(0x4000);
  p.emit({0xF3, 0x31, 0xF0, 0xFF});
  p.emit({0x3A, lo, hi, 0xFE, kToneCode, 0x20, 0xF9, 0xCD, 0x00, 0x01, 0xAF, 0x32, lo, hi, 0x18, 0xF1});
  p.at(0x0100).emit(boardtest::Z80WritesOut(segatest::Ym3438ToneWrites(), 0x80, 0x81)).emit({0xC9});
  return p.bytes;
}

TEST(Sega32Catalogue, ToneThroughThePlayer) {
  struct Case {
    const char* type;
    uint16_t code_address;  // System 32: the code_addr default; Multi 32: a code below 0x100
  };
  for (const Case& c : {Case{"system32", 0xE000}, Case{"system_multi", 0xE700}}) {
    SCOPED_TRACE(c.type);
    boardtest::ExpectCatalogueTone({.family = "sega",
                                    .type = c.type,
                                    .archive = c.type,
                                    .members = {{"main.bin", PollingProgram(c.code_address)}},
                                    .roms = {{"code", "main.bin"}},
                                    .code = kToneCode},
                                   {.hz = segatest::Ym3438ToneHz(), .lo_hz = 200.0});
  }
}

}  // namespace
