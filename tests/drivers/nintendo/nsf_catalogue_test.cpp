// NSF and GBS titles as a user plays them from the catalogue: the start of a
// title is as quiet as the silence before it (the engine's output stage
// starts from the engine's own resting level), and music files written by
// others play at pitch, unclipped, from quiet first samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/drivers/catalogue_play.h"
#include "tests/players/nesgb/gbs_image.h"
#include "tests/players/nesgb/nsf_image.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/audio_capture.h"
#include "tests/support/testdata.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"

namespace {

// -60 dBFS of the 16-bit range, peak to peak.
constexpr double kQuietPeakToPeak = 65536.0 / 1000.0;

double PeakToPeak(const std::vector<double>& x, size_t from, size_t to) {
  if (from >= to) return 0.0;
  const auto [lo, hi] = std::minmax_element(x.begin() + std::ptrdiff_t(from), x.begin() + std::ptrdiff_t(to));
  return *hi - *lo;
}

size_t FirstAbove(const std::vector<double>& x, double level) {
  for (size_t i = 0; i < x.size(); ++i)
    if (std::fabs(x[i]) > level) return i;
  return x.size();
}

size_t SignChanges(const std::vector<double>& x, size_t from, size_t to) {
  size_t n = 0;
  for (size_t i = from + 1; i < to && i < x.size(); ++i) n += (x[i] < 0) != (x[i - 1] < 0);
  return n;
}

// Songs whose play routine keys a 440 Hz tone on its sixth call: the first
// 100 ms of the title are the engine at rest.
std::vector<uint8_t> LateNsfTone() {
  nsftest::NsfImage image;
  image.at(0x8000, {0xA9, 0x00, 0x85, 0x00, nsftest::RTS});  // LDA #0 / STA $00
  const std::vector<uint8_t> key =
      nsftest::Writes({{0x4015, 0x01}, {0x4000, 0xBF}, {0x4001, 0x00}, {0x4002, 0xFD}, {0x4003, 0x00}});
  // INC $00 / LDA $00 / CMP #6 / BNE to the RTS at the end of the writes.
  std::vector<uint8_t> play = {0xE6, 0x00, 0xA5, 0x00, 0xC9, 0x06, 0xD0, uint8_t(key.size() - 1)};
  play.insert(play.end(), key.begin(), key.end());
  image.at(0x8080, play);
  return image.bytes();
}
std::vector<uint8_t> LateGbsTone() {
  gbstest::GbsImage image;
  image.control = 0;  // play from the vertical blank, 59.7 times a second
  image.at(0x0400, {0xAF, 0xEA, 0x00, 0xC0, 0xC9});  // XOR A / LD ($C000),A / RET
  // LD HL,$C000 / INC (HL) / LD A,(HL) / CP 6 / RET NZ, then the square's writes.
  std::vector<uint8_t> play = {0x21, 0x00, 0xC0, 0x34, 0x7E, 0xFE, 0x06, 0xC0};
  const std::vector<uint8_t> key = gbstest::Writes(
      {{0x26, 0x80}, {0x24, 0x77}, {0x25, 0x11}, {0x11, 0x80}, {0x12, 0xF0}, {0x13, 0xD6}, {0x14, 0x86}});
  play.insert(play.end(), key.begin(), key.end());
  image.at(0x0440, play);
  return image.bytes();
}

boardtest::CatalogueTitle Title(const char* family, const char* type, const std::string& archive,
                                const std::string& member, const std::vector<uint8_t>& image, int play_ms) {
  return {.family = family, .type = type, .archive = archive, .members = {{member, image}},
          .roms = {{"code", member, 0}}, .code = 0, .play_ms = play_ms};
}

// Before the tone, the recording holds the silence before the title and the
// title's own first 83 ms: together below -60 dBFS, with no step where the
// title starts. The first thing that rises above it is the tone itself,
// which crosses zero where a step would only decay.
TEST(NsfCatalogue, TitlesStartAsQuietAsTheSilenceBeforeThem) {
  const std::vector<boardtest::CataloguePlay> plays = boardtest::PlayThroughCatalogue({
      Title("nes", "nsf", "latensf", "song.nsf", LateNsfTone(), 400),
      Title("gb", "gbs", "lategbs", "song.gbs", LateGbsTone(), 400),
  });
  const char* names[] = {"NSF", "GBS"};
  for (size_t t = 0; t < plays.size(); ++t) {
    SCOPED_TRACE(names[t]);
    const boardtest::CataloguePlay& p = plays[t];
    for (const std::string& problem : p.problems) ADD_FAILURE() << problem;
    ASSERT_TRUE(p.opened) << p.error;
    const size_t tone = FirstAbove(p.left, kQuietPeakToPeak / 2);
    // The tone comes with the sixth play call, some 83 ms into the title.
    const size_t before = static_cast<size_t>(0.07 * p.rate);
    ASSERT_GE(tone, before) << "the recording holds less than the title's quiet start";
    ASSERT_LT(tone + p.rate / 100, p.left.size()) << "no tone";
    EXPECT_LT(PeakToPeak(p.left, 0, tone), kQuietPeakToPeak);
    EXPECT_GE(SignChanges(p.left, tone, tone + p.rate / 100), 3u) << "a step, not the tone";
  }
}

// ---- Music files written by others --------------------------------------------

struct RealFile {
  const char* file;    // below the test-data folder
  const char* family;
  const char* type;
  const char* member;  // as zipped for the title list
  int play_ms;         // played for this long
  double note_from;    // seconds after the music starts where a held note sounds
  double note_hz;      // its pitch on equal temperament (A = 440 Hz)
  double cents;        // how far from it the note may lie
};

// The notes were found in renders of each file: Pently's opening D3, the
// FamiTone example's E5, the test tones' 440 Hz of the 2A03 square and (in
// the second file, after the 2A03's) of the VRC6 square, and DevSound's C#2.
constexpr RealFile kRealFiles[] = {
    {"music/pently_music.nsf", "nes", "nsf", "song.nsf", 700, 0.2, 146.832, 2.0},
    {"music/famitonegb_sounds.nsf", "nes", "nsf", "song.nsf", 700, 0.2, 659.255, 2.0},
    {"music/naudio_db_apu.nsf", "nes", "nsf", "song.nsf", 2000, 1.5, 440.0, 2.0},
    {"music/naudio_db_vrc6.nsf", "nes", "nsf", "song.nsf", 5000, 4.5, 440.0, 1.57},  // 0.4 Hz
    {"music/devsound_demo.gbs", "gb", "gbs", "song.gbs", 1400, 0.9, 69.296, 3.0},
};

std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The renderer from the title's very first sample, through the program's own
// start-up of a title.
std::vector<double> RenderFromTheStart(const mirl_test::UserSetup& user, const std::string& archive,
                                       const RealFile& f, double seconds, uint32_t& rate) {
  const mirl_test::WavFile wav =
      boardtest::RunRenderTool(user.root(), "--archive " + archive + " --family " + f.family + " --type " + f.type +
                                                " --rom code:0:" + f.member + " --code 0",
                               seconds, user.file(archive + ".wav"));
  rate = wav.rate;
  return wav.left;
}

TEST(NsfCatalogue, MusicFilesWrittenByOthersPlayCleanAndAtPitch) {
  for (const RealFile& f : kRealFiles) MIRL_NEED_TESTDATA(f.file);
  std::vector<boardtest::CatalogueTitle> titles;
  mirl_test::UserSetup render_user;
  for (size_t i = 0; i < std::size(kRealFiles); ++i) {
    const RealFile& f = kRealFiles[i];
    const std::vector<uint8_t> image = ReadWhole(mirl_test::testdata_path(f.file));
    ASSERT_FALSE(image.empty()) << f.file;
    const std::string archive = "real" + std::to_string(i);
    titles.push_back(Title(f.family, f.type, archive, f.member, image, f.play_ms));
    ASSERT_TRUE(mirl_test::WriteZip(render_user.file(archive + ".zip"), {{f.member, image}}));
  }
  const std::vector<boardtest::CataloguePlay> plays = boardtest::PlayThroughCatalogue(titles);
  for (size_t i = 0; i < std::size(kRealFiles); ++i) {
    const RealFile& f = kRealFiles[i];
    SCOPED_TRACE(f.file);
    const boardtest::CataloguePlay& p = plays[i];
    for (const std::string& problem : p.problems) ADD_FAILURE() << problem;
    ASSERT_TRUE(p.opened) << p.error;

    // The title's first samples, from its very start.
    uint32_t rate = 0;
    const std::vector<double> start = RenderFromTheStart(render_user, "real" + std::to_string(i), f, 0.2, rate);
    ASSERT_GT(start.size(), size_t(rate / 100));
    EXPECT_LE(std::fabs(start[0]), 4.0) << "the first sample steps from the silence before";
    const size_t music = FirstAbove(start, kQuietPeakToPeak / 2);
    EXPECT_LT(PeakToPeak(start, 0, std::min(music, size_t(rate / 100))), kQuietPeakToPeak);

    // What the player heard: no sample at either end of the range.
    double peak = 0;
    for (double v : p.left) peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 32767.0) << "clipped";
    EXPECT_GT(sigtest::AcRms(p.left), 100.0);
    const std::vector<double> note = p.From(f.note_from);
    ASSERT_GE(note.size(), size_t(16384));
    const double hz = sigtest::PeakFrequency(std::vector<double>(note.begin(), note.begin() + 16384), p.rate, 16384,
                                             50.0, 4000.0);
    EXPECT_NEAR(sigtest::Cents(hz, f.note_hz), 0.0, f.cents) << hz << " Hz";
  }
}

}  // namespace
