// The OPNA rhythm from WAV files the test writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sound/fm/engines/fmsyn_opna.h"
#include "tests/sound/fm/fmsyn_opn/rhythm_wav.h"
#include "tests/sound/fm/ym2203/opn_fixture.h"

namespace {

namespace fs = std::filesystem;

using rhythmtest::Wav;
using rhythmtest::WriteWav;

// Checks how FM::OPNA loads and mixes its six rhythm samples, using WAV files generated for each
// test. WriteSet fills the temporary directory first, then Engine builds a chip that loads from
// it, so files changed later need a new engine. Samples gives both the file contents and the
// values expected back from the mixer.
class Rhythm : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep concurrently running tests out of each other's directories.
    dir_ = fs::temp_directory_path() / ("mirl_rhythm_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The six files in lower case, RIM under its other name; `changed` (0-5)
  // gets `odd` instead.
  void WriteSet(int changed = -1, const Wav& odd = {}) {
    const char* names[6] = {"2608_bd.wav", "2608_sd.wav", "2608_top.wav",
                            "2608_hh.wav", "2608_tom.wav", "2608_rym.wav"};
    for (int i = 0; i < 6; ++i) {
      Wav w;
      w.samples = Samples(i);
      w.list_chunk = i == 1;
      // A failed ASSERT returns from WriteSet only; the calling test goes on.
      ASSERT_TRUE(WriteWav(dir_ / names[i], i == changed ? odd : w));
    }
  }
  static std::vector<int16_t> Samples(int i) {
    // Each instrument gets its own length, 300 to 550 samples, so a mixed-up file shows in the
    // sample count.
    std::vector<int16_t> s(300 + 50 * size_t(i));
    for (size_t k = 0; k < s.size(); ++k) s[k] = int16_t((int(k) * 97 + i * 1000) % 20000 - 10000);
    return s;
  }
  std::unique_ptr<FM::OPNA> Engine() {
    opntest::ResetSettings();
    auto e = std::make_unique<FM::OPNA>();
    EXPECT_TRUE(e->Init(8000000, 44100, false, (dir_.string() + "/").c_str()));
    return e;
  }

  fs::path dir_;
};

TEST_F(Rhythm, InstrumentsPlayTheirFilesFoundInAnyCase) {
  WriteSet();
  auto e = Engine();
  ASSERT_TRUE(e->HasRhythm());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(e->RhythmSamples(i), Samples(i).size()) << i;
    EXPECT_EQ(e->RhythmStep(i), 1024u) << "44,100 Hz files at a 44,100 Hz output";
  }
  // SD (with a LIST chunk before its data) on the left at full level.
  e->WriteRegister(0x11, 0x3F);
  e->WriteRegister(0x19, 0x9F);
  e->WriteRegister(0x10, 0x02);
  std::vector<int32_t> buf(2 * 400, 0);
  e->Mix(buf.data(), 400);
  const auto s = Samples(1);
  for (size_t k = 0; k < s.size(); ++k) {
    // Full level is 4095/4096 and the shift rounds down: the first sample, -9000, comes out as
    // -8998.
    ASSERT_EQ(buf[2 * k], (s[k] * 4095) >> 12) << k;
    ASSERT_EQ(buf[2 * k + 1], 0);
  }
  for (size_t k = s.size(); k < 400; ++k) EXPECT_EQ(buf[2 * k], 0) << "silent after its end";
  // Muting instrument 2 (mask bit 11) silences it.
  e->SetChannelMask(1u << 11);
  e->WriteRegister(0x10, 0x02);
  std::fill(buf.begin(), buf.end(), 0);
  // These 100 frames matter to the maximum below: unmuted, the wave starts at -9000, climbs 97 a
  // sample and first turns positive at k = 93 (21).
  e->Mix(buf.data(), 100);
  EXPECT_EQ(*std::max_element(buf.begin(), buf.end()), 0);
}

TEST_F(Rhythm, UnusableFilesSilenceOnlyTheRhythm) {
  Wav stereo;
  stereo.channels = 2;
  stereo.samples.assign(200, 1000);
  Wav float_tag;
  float_tag.tag = 3;
  float_tag.samples.assign(200, 1000);
  Wav truncated;  // its data chunk claims more than the file holds
  truncated.samples.assign(100, 500);
  truncated.data_size_extra = 5000;
  struct Case {
    int file;
    Wav wav;
    bool loads;
  } cases[] = {{0, stereo, false}, {3, float_tag, false}, {4, truncated, true}};
  for (const Case& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // One rejected file is enough to make HasRhythm false for the whole set.
    WriteSet(c.file, c.wav);
    auto e = Engine();
    EXPECT_EQ(e->HasRhythm(), c.loads) << c.file;
    if (c.loads) {
      // The header declares 5200 bytes but only 200 follow, so the length must come from the 100
      // samples present.
      EXPECT_EQ(e->RhythmSamples(c.file), 100u);
    }
    // The FM part plays either way.
    opntest::SineVoice(*e, 0, 4, 1038);
    e->WriteRegister(0xB4, 0xC0);
    // Keys all six rhythm instruments, so Mix also runs with them triggered when no samples were
    // loaded.
    e->WriteRegister(0x10, 0x3F);
    std::vector<int32_t> buf(2 * 512, 0);
    e->Mix(buf.data(), 512);
    EXPECT_GT(*std::max_element(buf.begin(), buf.end()), 1000);
  }
  // Without RIM and without its other name nothing loads.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  WriteSet();
  fs::remove(dir_ / "2608_rym.wav");
  EXPECT_FALSE(Engine()->HasRhythm());
}

}  // namespace
