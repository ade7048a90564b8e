// The CPS-1 board found through the catalogue and played by the program.
#include <gtest/gtest.h>

#include "tests/drivers/capcom/cps1_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"

namespace {

TEST(Cps1Catalogue, ToneCodePlaysA440) {
  boardtest::ExpectCatalogueTone(
      {.family = "capcom", .type = "cps1", .archive = "cps1cat",
       .members = {{"sound.bin", cps1test::SoundProgram()}, {"phrases.bin", cps1test::PhraseRom()}},
       .roms = {{"code", "sound.bin"}, {"pcm", "phrases.bin"}}, .code = 0x10},
      {.hz = cps1test::kToneHz});
}

}  // namespace
