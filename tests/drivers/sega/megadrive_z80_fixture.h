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
