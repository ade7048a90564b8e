// The rhythm unit on each engine: the fmsyn engine plays WAV files from the
// current directory, the classic and fmx engines the internal rhythm ROM
// from the "ym2608" archive set, accepted only with its CRC-32.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "sound/fm/engines/fmsyn_opna.h"
#include "sound/fm/ym2608.h"
#include "sound/fm/ym2608_fmx.h"
#include "tests/archive/zip_fixture.h"
#include "tests/sound/fm/fmsyn_opn/rhythm_wav.h"
#include "tests/sound/fm/ym2608/opna_fixture.h"

using namespace opnatest;

namespace {

// Samples of instrument i: a square of a period of its own.
std::vector<int16_t> RhythmSamples(int i) {
  std::vector<int16_t> s(2000 + 500 * size_t(i));
  for (size_t k = 0; k < s.size(); ++k) s[k] = int16_t(((k / (10 + 4 * size_t(i))) & 1) ? 8000 : -8000);
  return s;
}

// The test's folder is the current directory (the fmsyn rhythm files) and
// the only data directory (the "ym2608" archive).
class YM2608Rhythm : public ArchiveFolderTest {
 protected:
  void SetUp() override {
    // The sound task hands its data directories to the archive search when
    // it is made: make it first.
    ResetSettings();
    ArchiveFolderTest::SetUp();
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    ASSERT_EQ(chdir(tmp.dir().c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
    ArchiveFolderTest::TearDown();
  }

  void WriteWavs() {
    // Found whatever the letter case.
    const char* names[6] = {"2608_BD.WAV", "2608_sd.wav", "2608_Top.Wav", "2608_HH.wav", "2608_TOM.WAV", "2608_rim.WAV"};
    for (int i = 0; i < 6; ++i) {
      rhythmtest::Wav w;
      w.samples = RhythmSamples(i);
      ASSERT_TRUE(rhythmtest::WriteWav(tmp.file(names[i]), w));
    }
  }
  void WriteRom(const std::vector<uint8_t>& rom) {
    ASSERT_TRUE(mirl_test::WriteZip(tmp.file("ym2608.zip"), {{ssYM2608::kRhythmRomName, rom}}));
  }

  // Energy of instrument i keyed alone, both sides at full level.
  static double Play(ssYM2608& chip, int i) {
    Regs(chip, {{0x11, 0x3F}, {0x18 + i, 0xDF}, {0x10, 1 << i}});
    return Energy(RenderMix(chip, 4096, 0));
  }

  std::string old_cwd_;
};

TEST_F(YM2608Rhythm, FmsynPlaysTheWavFilesOfTheCurrentDirectory) {
  WriteWavs();
  auto chip = Make(SS_ENGINE_FMSYN);
  auto* opna = static_cast<ssym2608_fmsyn*>(chip.get())->GetEngine();
  ASSERT_TRUE(opna->HasRhythm());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(opna->RhythmSamples(i), RhythmSamples(i).size()) << i;
    EXPECT_GT(Play(*chip, i), 1000.0) << i;
    // Played to its end, the instrument is silent.
    RenderMix(*chip, 4096, 0);
    EXPECT_EQ(Peak(RenderMix(*chip, 1024, 0)), 0.0) << i;
  }
  // Left only (0x18 bits 7-6 = 2), and muted by its view channel.
  Regs(*chip, {{0x18, 0x9F}, {0x10, 0x01}});
  std::vector<double> right;
  const auto left = RenderMix(*chip, 1024, 0, &right);
  EXPECT_GT(Peak(left), 1000.0);
  EXPECT_EQ(Peak(right), 0.0);
  chip->SetMuteMask(1ull << (chip->GetRhythmRecord() + 3));
  EXPECT_EQ(Play(*chip, 0), 0.0);
}

TEST_F(YM2608Rhythm, FmsynWithoutTheFilesHasASilentRhythm) {
  auto chip = Make(SS_ENGINE_FMSYN);
  ASSERT_TRUE(chip->HasEngine());
  EXPECT_EQ(Play(*chip, 0), 0.0);
}

TEST_F(YM2608Rhythm, ClassicAndFmxPlayTheRomWithItsCrc) {
  WriteRom(RhythmRom());
  for (int engine : {SS_ENGINE_CLASSIC, SS_ENGINE_FMX}) {
    auto chip = Make(engine);
    const uint8_t* rom = engine == SS_ENGINE_FMX ? static_cast<ssym2608_fmx*>(chip.get())->GetRhythmRom()
                                                 : static_cast<ssym2608_classic*>(chip.get())->GetRhythmRom();
    EXPECT_EQ(std::vector<uint8_t>(rom, rom + ssYM2608::kRhythmRom), RhythmRom()) << EngineName(engine);
    for (int i = 0; i < 6; ++i) EXPECT_GT(Play(*chip, i), 300.0) << EngineName(engine) << " instrument " << i;
  }
}

TEST_F(YM2608Rhythm, RomWithAnotherCrcIsRefused) {
  WriteRom(RhythmRom(0x12345678));
  for (int engine : {SS_ENGINE_CLASSIC, SS_ENGINE_FMX}) {
    auto chip = Make(engine);
    const uint8_t* rom = engine == SS_ENGINE_FMX ? static_cast<ssym2608_fmx*>(chip.get())->GetRhythmRom()
                                                 : static_cast<ssym2608_classic*>(chip.get())->GetRhythmRom();
    EXPECT_TRUE(std::all_of(rom, rom + ssYM2608::kRhythmRom, [](uint8_t b) { return b == 0x80; }))
        << EngineName(engine);
    // The 0x80 filling keeps the accumulator near zero.
    EXPECT_LT(Play(*chip, 0), 300.0) << EngineName(engine);
  }
}

TEST_F(YM2608Rhythm, FmxRhythmIsSilentWithoutTheArchive) {
  auto chip = Make(SS_ENGINE_FMX);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Peak(RenderMix(*chip, 16, 0)), 0.0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Play(*chip, i), 0.0) << i;
}

}  // namespace
