// The CPS-1 board found through the catalogue and played by the program.
#include <gtest/gtest.h>

#include "tests/drivers/capcom/cps1_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"

namespace {

TEST(Cps1Catalogue, ToneCodePlaysA440) {
  boardtest::CatalogueTitle t;
  t.family = "capcom";
  t.type = "cps1";
  t.archive = "cps1cat";
  t.members = {{"sound.bin", cps1test::SoundProgram()}, {"phrases.bin", cps1test::PhraseRom()}};
  t.roms = {{"code", "sound.bin"}, {"pcm", "phrases.bin"}};
  t.code = 0x10;
  const boardtest::CataloguePlay p = boardtest::PlayThroughCatalogue(t);
  ASSERT_TRUE(p.opened) << p.error;
  ASSERT_GT(p.left.size(), p.rate / 2);
  EXPECT_GT(sigtest::AcRms(p.left), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(p.left, p.rate, 16384, 50.0), cps1test::kToneHz, 5.0);
}

}  // namespace
