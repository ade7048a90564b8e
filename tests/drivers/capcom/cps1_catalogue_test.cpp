// The CPS-1 board found through the catalogue and played by the program.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/drivers/capcom/cps1_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"

namespace {

// The YM2151's output filter with its corner at or past half the output rate
// (which a title may well give for "no filter") passes the tone as it is; at
// such corners the filter's poles used to sit on the unit circle and turn
// the chip into noise.
TEST(Cps1Catalogue, FilterCornersFromHalfTheRateUpPassTheTone) {
  auto play = [](int corner) {
    boardtest::CatalogueTitle t{.family = "capcom", .type = "cps1", .archive = "cps1lpf",
                                .members = {{"sound.bin", cps1test::SoundProgram()}, {"phrases.bin", cps1test::PhraseRom()}},
                                .roms = {{"code", "sound.bin"}, {"pcm", "phrases.bin"}}, .code = 0x10};
    if (corner) t.options = {{"opm_lpf_freq", corner}};
    return boardtest::PlayThroughCatalogue(t);
  };
  const boardtest::CataloguePlay plain = play(0);
  ASSERT_TRUE(plain.opened) << plain.error;
  const double level = sigtest::AcRms(plain.From(0.2));
  ASSERT_GT(level, 100.0);
  for (int corner : {int(plain.rate / 2), 1000000}) {
    SCOPED_TRACE(corner);
    const boardtest::CataloguePlay p = play(corner);
    ASSERT_TRUE(p.opened) << p.error;
    const std::vector<double> tone = p.From(0.2);
    EXPECT_NEAR(20 * std::log10(sigtest::AcRms(tone) / level), 0.0, 1.0);
    EXPECT_NEAR(sigtest::PeakFrequency(tone, p.rate, 16384, 50.0, 0.0), cps1test::kToneHz,
                cps1test::kToneHz * boardtest::kTonePitchError);
  }
}

}  // namespace
