// The Konami MSX player on a made-up game ROM: the SCC tone of a sound
// code, the 60 Hz interrupt routine, Stop; the PSG's force_tone, the
// layouts' sound-code hand-over, the 0xB000 data bank, the SCC's enable
// and the PSG-only subtype; and the game from the catalogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/msx/msx_family.h"
#include "drivers/msx/scc_driver.h"
#include "sound/chips/k051649.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/msx/scc_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using Options = std::vector<std::pair<std::string, int>>;

struct SccTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_msx); }
  SccDriver* scc() { return driver<SccDriver>(); }
  void Open(const std::string& type, const std::vector<uint8_t>& rom, const Options& options = {}) {
    MakeArchive("konami", {{"game.rom", rom}});
    Entry("msx", type, "konami", {{"code", "game.rom", 0}}, options);
    ASSERT_TRUE(Start()) << task().GetDriverErrorText();
    ASSERT_NE(scc(), nullptr);
  }
  uint8_t Ram(uint16_t at) { return scc()->GetRam()[at]; }
  int Ticks() { return Ram(scctest::kTicksAt) | Ram(scctest::kTicksAt + 1) << 8; }
  std::vector<double> After(const std::vector<double>& out, double seconds) {
    return std::vector<double>(out.begin() + static_cast<std::ptrdiff_t>(seconds * Rate()), out.end());
  }
};

TEST_F(SccTest, SoundCodePlaysTheSccAndTheInterruptTicks) {
  Open("scc", scctest::GameRom());
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "KONAMI MSX");
  EXPECT_TRUE(scc()->NoPlayTimeLimit());
  EXPECT_TRUE(InMixer(scc()->GetPsg()));
  EXPECT_TRUE(InMixer(scc()->GetScc()));
  // irq_adr left unset: 0x6422.
  EXPECT_EQ(Ram(0x0042), 0x22);
  EXPECT_EQ(Ram(0x0043), 0x64);

  ASSERT_TRUE(scc()->Play(0x10));
  const std::vector<double> out = Render(1.0);
  EXPECT_NEAR(Ticks(), 60, 2);
  const std::vector<double> tone = After(out, 0.2);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(tone, Rate(), 32768, 100, 4000), scctest::kSccHz), 0.0, 5.0);

  ASSERT_TRUE(scc()->Stop());
  EXPECT_LT(sigtest::AcRms(After(Render(0.5), 0.2)), 1.0);
}

TEST_F(SccTest, GameCasesByOption) {
  struct Case {
    const char* name;
    const char* type;
    Options options;
    int code;
    std::vector<std::pair<uint16_t, uint8_t>> ram;  // RAM bytes after the code
  } cases[] = {
      {"force_tone 1 turns 0 in register 7 into 38h", "scc", {{"force_tone", 1}}, 0x20, {{0xC010, 0x38}, {0xC011, 0}}},
      {"force_tone 0 passes the 0", "scc", {}, 0x20, {{0xC010, 0}, {0xC011, 0}}},
      {"sub_type 1 hands over the code's high byte", "scc", {{"sub_type", 1}}, 0x1234,
       {{0xC121, 1}, {0xC122, 0x12}, {0x0006, 0x34}}},
      {"0xB000 moves data reads, not fetches", "scc", {}, 0x40, {{0xC020, 0x5A}, {0xC021, 0x77}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.type, scctest::GameRom(), c.options);
    ASSERT_TRUE(scc()->Play(c.code));
    for (const auto& [at, value] : c.ram) EXPECT_EQ(Ram(at), value) << std::hex << at;
  }
}

TEST_F(SccTest, SccWritesLandOnlyWhileEnabled) {
  Open("scc", scctest::GameRom());
  ASSERT_TRUE(scc()->Play(0x30));
  EXPECT_EQ(scc()->GetScc()->Read(0x00), 0x00);  // before 0x9000 := 3Fh
  EXPECT_EQ(scc()->GetScc()->Read(0x01), 0x66);

  // Layouts 2 and 3 switch the SCC on at Play.
  for (int sub_type : {2, 3}) {
    Open("scc", scctest::GameRom(), {{"sub_type", sub_type}});
    EXPECT_FALSE(scc()->GetScc()->IsEnabled());
    ASSERT_TRUE(scc()->Play(1));
    EXPECT_TRUE(scc()->GetScc()->IsEnabled()) << sub_type;
  }

  // The PSG-only game has no SCC: the same writes vanish.
  Open("konami_psg", scctest::GameRom());
  EXPECT_EQ(scc()->GetScc(), nullptr);
  ASSERT_TRUE(scc()->Play(0x30));
  ASSERT_TRUE(scc()->Play(0x10));
  Render(0.2);
}

// Layout 3 copies the data bank of the code's table entry to 0xA000.
TEST_F(SccTest, Layout3CopiesTheCodesBank) {
  std::vector<uint8_t> rom = scctest::GameRom();
  for (size_t i = 0; i < 0x2000; ++i) rom[0x6000 + i] = uint8_t(i * 7 + 1);    // bank 0
  for (size_t i = 0; i < 0x2000; ++i) rom[0x10000 + i] = uint8_t(i * 3 + 9);  // bank 5
  rom[0x0400] = rom[0x0ED7] = rom[0x2000] = rom[0x2422] = 0xC9;  // the game's routines: RET
  Open("scc", rom, {{"sub_type", 3}});
  struct Case {
    int code;
    size_t bank_at;
    uint8_t code_byte;
  } cases[] = {{200, 0x6000, 0}, {4, 0x10000, 4}};
  for (const Case& c : cases) {
    ASSERT_TRUE(scc()->Play(c.code));
    EXPECT_EQ(Ram(0x0006), c.code_byte) << c.code;
    // The copy as the ROM held it before the game ran (bank 0's ROM
    // offsets 0x171F and 0x172C carry the patch).
    for (size_t i = 0; i < 0x100; ++i) EXPECT_EQ(Ram(uint16_t(0xA000 + i)), scc()->GetRom()[c.bank_at + i]) << c.code;
  }
}

}  // namespace

