// A board played as a user plays it: the fixture archive in a ROM folder of
// a scratch user set-up, a title list naming it, and the program's own
// start-up run headless (tests/support/headless_player.h). The catalogue
// reads the list; the title is opened and its code played with the keys, and
// the player's "Wav Output" records what it sends to the sound device, under
// the name the title's archive gives (ssSoundTask::OpenDriver's recording
// base name).
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/main_frame.h"
#include "app/mirl_app.h"
#include "app/resources.h"
#include "core/sound_task.h"
#include "core/wave_file.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/audio_capture.h"
#include "tests/support/headless_player.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "ui/screen.h"

namespace boardtest {

// A side of the recording. A board may wire a chip to one side alone (each
// SOUND ORCHESTRA board has one on the right), so a check names the side it
// listens to.
enum class Channel : uint8_t { kLeft, kRight };

// One title of a title list: the family and subtype, the archive with its
// members, the file items and options of the entry, and the code played.
struct CatalogueTitle {
  std::string family = {};
  std::string type = {};
  std::string archive = {};
  std::vector<Member> members = {};
  // Other archives of the ROM folder the board reads (a DSP program, say).
  std::vector<std::pair<std::string, std::vector<Member>>> extra_archives = {};
  std::vector<Rom> roms = {};
  std::vector<std::pair<std::string, int>> options = {};
  int code = 1;
  // Played for this long before the stop key.
  int play_ms = 1200;
  // The code may leave the title silent (a check of what the player says
  // then): the play waits for the time played, not for a sound.
  bool may_stay_silent = false;
  // The sides whose sound the play waits for: the time played after each
  // one's onset.
  bool listen_left = true;
  bool listen_right = false;
};

// Where the sound of a recording starts: the first frame that departs from
// the first; kNoSound while none does. On a loaded machine the code's sound
// can start some way into the recording (the player's threads get the
// processor late, and the recording opens before the code reaches the
// board), so a check measures from there.
inline constexpr size_t kNoSound = static_cast<size_t>(-1);
inline size_t FindSoundOnset(const std::vector<double>& left) {
  for (size_t i = 0; i < left.size(); ++i)
    if (std::abs(left[i] - left[0]) > 1.0) return i;
  return kNoSound;
}

// The onset, or the recording's start when it is silent.
inline size_t SoundOnset(const std::vector<double>& left) {
  const size_t onset = FindSoundOnset(left);
  return onset == kNoSound ? 0 : onset;
}

// What came out.
struct CataloguePlay {
  bool opened = false;        // the catalogue's title started a driver
  std::string error;          // the driver's error text when it did not
  std::string recording;      // the recording's file name (no folder)
  uint32_t rate = 0;          // its sampling rate
  std::vector<double> left;   // its left channel, from the code's start
  std::vector<double> right;  // and its right
  std::vector<std::string> problems;  // what went wrong on the way, if anything
  std::vector<std::string> messages;  // the screen's message-log lines from the title's opening on

  // The left or the right channel.
  const std::vector<double>& Side(Channel c) const { return c == Channel::kRight ? right : left; }

  // Where the sound of a side starts (SoundOnset).
  size_t Onset(Channel c = Channel::kLeft) const { return SoundOnset(Side(c)); }

  // A side from `seconds` after its sound starts on.
  std::vector<double> From(double seconds, Channel c = Channel::kLeft) const {
    const std::vector<double>& side = Side(c);
    const size_t first = Onset(c) + static_cast<size_t>(seconds * rate);
    return first < side.size() ? std::vector<double>(side.begin() + static_cast<std::ptrdiff_t>(first), side.end())
                               : std::vector<double>();
  }
};

// One <game> of a title list, as a user writes it; `name` is the title's
// name in the list.
inline std::string CatalogueGame(const CatalogueTitle& t, const std::string& name) {
  std::string game = "<game>\n  <name>" + name + "</name>\n";
  game += "  <driver type=\"" + t.type + "\">" + t.family + "</driver>\n";
  game += "  <romlist archive=\"" + t.archive + "\">\n";
  for (const Rom& r : t.roms) {
    char offset[16];
    std::snprintf(offset, sizeof offset, "%X", static_cast<unsigned>(r.offset));
    game += "    <rom type=\"" + r.region + "\" offset=\"0x" + offset + "\">" + r.file + "</rom>\n";
  }
  game += "  </romlist>\n";
  if (!t.options.empty()) {
    game += "  <options>\n";
    for (const auto& [option, value] : t.options)
      game += "    <option name=\"" + option + "\" value=\"" + std::to_string(value) + "\"/>\n";
    game += "  </options>\n";
  }
  char code[16];
  std::snprintf(code, sizeof code, "%X", static_cast<unsigned>(t.code));
  game += "  <titlelist>\n    <title code=\"0x" + std::string(code) + "\">Fixture code</title>\n  </titlelist>\n";
  game += "</game>\n";
  return game;
}

// The title-list file of one title.
inline std::string CatalogueTitleList(const CatalogueTitle& t) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n" +
         CatalogueGame(t, "Fixture " + t.family + " " + t.type) + "</gamelist>\n";
}

// Writes the set-up, starts the player once, and plays each title's code from
// the catalogue in turn, as a user plays one title after another: Return on
// "- all -", then for each title Return on it, "Wav Output" on (once), Return
// on the code, the stop key once `play_ms` have passed, Backspace back to the
// list and Down to the next. The titles are listed in their order (their
// names carry it); each needs an archive of its own. `config` adds settings
// of the ini's [config] section.
inline std::vector<CataloguePlay> PlayThroughCatalogue(
    const std::vector<CatalogueTitle>& titles, const std::vector<std::pair<std::string, std::string>>& config = {}) {
  std::vector<CataloguePlay> out(titles.size());
  mirl_test::UserSetup user;
  user.temp.mkdir("roms");
  user.temp.mkdir("wav");
  std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n";
  for (size_t i = 0; i < titles.size(); ++i) {
    const CatalogueTitle& t = titles[i];
    if (!mirl_test::WriteZip(user.file("roms/" + t.archive + ".zip"), t.members))
      out[i].problems.push_back("the archive could not be written");
    for (const auto& [name, members] : t.extra_archives)
      if (!mirl_test::WriteZip(user.file("roms/" + name + ".zip"), members))
        out[i].problems.push_back("archive " + name + " could not be written");
    char order[24];
    std::snprintf(order, sizeof order, "%04zu", i);
    list += CatalogueGame(t, "Fixture " + std::string(order) + " " + t.family + " " + t.type);
  }
  list += "</gamelist>\n";
  user.temp.write("mirl.xml", list);
  // These plays listen and look at nothing: the player draws with SDL's
  // software renderer (as the screen benchmark does), a fraction of the
  // offscreen GL renderer's cost, unless the caller chose one. The
  // environment is left as it was found.
  struct SoftwareRenderer {
    const bool chosen = getenv("SDL_RENDER_DRIVER") != nullptr;
    SoftwareRenderer() {
      if (!chosen) setenv("SDL_RENDER_DRIVER", "software", 1);
    }
    ~SoftwareRenderer() {
      if (!chosen) unsetenv("SDL_RENDER_DRIVER");
    }
  } renderer;
  user.Config("title_file", user.file("mirl.xml"))
      .Config("data_dir", user.file("roms"))
      .Config("wave_dir", user.file("wav"))
      .Skin(std::string(MIRL_FIXTURES_DIR) + "/../../skin/default");
  for (const auto& [key, value] : config) user.Config(key, value);
  ssSoundTask::DestroyInstance();
  {
    mirl_test::HeadlessPlayer player(user.WriteIni());
    if (!player.started() || !player.WaitForTitles()) {
      for (CataloguePlay& p : out) p.problems.push_back(player.started() ? "the title list was not shown" : "the player did not start");
      return out;
    }
    player.Key(SDLK_RETURN);  // "- all -"
    bool recording_on = false;
    for (size_t i = 0; i < titles.size(); ++i) {
      const CatalogueTitle& t = titles[i];
      std::vector<std::string>& problems = out[i].problems;
      if (i > 0) {
        player.Key(SDLK_BACKSPACE);  // back to the list
        player.Key(SDLK_DOWN);
      }
      // The message-log lines the screen adds from here to the next title.
      const int first_message = player.screen().MessageIndex();
      struct Messages {
        mirl_test::HeadlessPlayer& player;
        int first;
        std::vector<std::string>& lines;
        ~Messages() {
          for (int n = player.screen().MessageIndex(); first != n; first = (first + 1) % ssScreen::kMessageLines)
            lines.push_back(player.screen().MessageLine(first + 1));
        }
      } messages{player, first_message, out[i].messages};
      player.Key(SDLK_RETURN);  // the title
      out[i].opened = player.task().GetReadyDriver() != nullptr;
      if (!out[i].opened) {
        out[i].error = player.task().GetDriverErrorText();
        continue;
      }
      // A deferred start finishes on the sound thread; the screen takes keys
      // again once it has.
      if (!player.RunUntil([&player] { return player.task().IsPlaying(); }, 10000))
        problems.push_back("the sound task did not start playing");
      player.Run(20);
      if (!recording_on) player.app().frame()->OnCommand(app::kCmdWavOutput);
      recording_on = true;
      player.Key(SDLK_RETURN);  // the code
      // Wait for the audio, not the clock: until the recording holds the
      // time played (at 44,100 Hz or more), however loaded the machine is.
      const uint64_t want = static_cast<uint64_t>(t.play_ms) * 44100 / 1000 * ssWaveFile::kFrameBytes;
      if (!player.RunUntil([&player, want] { return player.task().GetWaveRecorder().File().DataBytes() >= want; }))
        problems.push_back("the recording did not reach " + std::to_string(t.play_ms) + " ms");
      // And the time played after the sound started on each side listened
      // to (the file holds what was written so far). Silence so far is no
      // onset: behind real time, more than the time played can be recorded
      // before the code sounds.
      const size_t want_frames = static_cast<size_t>(t.play_ms) * 44100 / 1000;
      size_t held = 0, onset = kNoSound;
      if (!player.RunUntil([&player, &t, want_frames, &held, &onset] {
            const mirl_test::WavFile so_far = mirl_test::read_wav(player.task().GetWaveRecorder().CurrentName());
            held = so_far.left.size();
            const size_t left = t.listen_left ? FindSoundOnset(so_far.left) : 0;
            const size_t right = t.listen_right ? FindSoundOnset(so_far.right) : 0;
            onset = left == kNoSound || right == kNoSound ? kNoSound : std::max(left, right);
            return onset == kNoSound ? t.may_stay_silent && held >= want_frames : held >= onset + want_frames;
          }))
        problems.push_back("the recording did not hold " + std::to_string(t.play_ms) +
                           " ms after its sound started: " + std::to_string(held) + " frames, " +
                           (onset == kNoSound ? std::string("all silent") : "sound from frame " + std::to_string(onset)));
      out[i].recording = std::filesystem::path(player.task().GetWaveRecorder().CurrentName()).filename().string();
      player.Key(SDLK_p);  // stop: the recording closes
      if (!player.RunUntil([&player] { return !player.task().GetWaveRecorder().IsRecording(); }))
        problems.push_back("the recording did not close at the stop key");
    }
  }
  for (size_t i = 0; i < titles.size(); ++i) {
    if (!out[i].opened) continue;
    const CatalogueTitle& t = titles[i];
    const std::string expected =
        std::filesystem::path(ssWaveFile::MakeName(user.file("wav"), t.archive, t.code)).filename().string();
    if (out[i].recording != expected)
      out[i].problems.push_back("recorded as \"" + out[i].recording + "\", not \"" + expected + "\"");
    const mirl_test::WavFile wav = mirl_test::read_wav(user.file("wav/" + expected));
    out[i].rate = wav.rate;
    out[i].left = wav.left;
    out[i].right = wav.right;
  }
  ssSoundTask::DestroyInstance();
  return out;
}

// Plays one title's code from the catalogue (the list above of one title);
// what went wrong on the way fails the test.
inline CataloguePlay PlayThroughCatalogue(const CatalogueTitle& t) {
  CataloguePlay p = std::move(PlayThroughCatalogue(std::vector<CatalogueTitle>{t}).front());
  for (const std::string& problem : p.problems) ADD_FAILURE() << problem;
  return p;
}

// What a tone check listens for: the pitch within 0.1 % of `hz` (the
// frequency the registers give), searched from `lo_hz` to `hi_hz` (0: no
// limit) in an FFT of `fft` samples of `channel` taken `skip` seconds after
// the code starts, at an AC level above `min_rms`.
inline constexpr double kTonePitchError = 0.001;
struct ToneCheck {
  double hz = 0;
  double skip = 0.1;
  double min_rms = 100.0;
  size_t fft = 16384;
  double lo_hz = 50.0;
  double hi_hz = 0.0;
  // The pitch's tolerance, a fraction (a chip whose rate steps in whole
  // fractions of an output frame is off its formula by up to one step).
  double error = kTonePitchError;
  Channel channel = Channel::kLeft;
};

// The tone of a recording played from the catalogue.
inline void ExpectTone(const CataloguePlay& p, const ToneCheck& c) {
  for (const std::string& problem : p.problems) ADD_FAILURE() << problem;
  ASSERT_TRUE(p.opened) << p.error;
  const std::vector<double>& side = p.Side(c.channel);
  const char* side_name = c.channel == Channel::kRight ? "right" : "left";
  ASSERT_NE(FindSoundOnset(side), kNoSound)
      << "the " << side.size() << " frames recorded are silent on the " << side_name;
  const std::vector<double> tone = p.From(c.skip, c.channel);
  ASSERT_GE(tone.size(), c.fft / 2) << "recorded " << side.size() << " frames, sound from frame "
                                    << p.Onset(c.channel) << " on the " << side_name;
  EXPECT_GT(sigtest::AcRms(tone), c.min_rms);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, p.rate, c.fft, c.lo_hz, c.hi_hz), c.hz, c.hz * c.error);
}

// Plays the title from the catalogue and checks the tone that comes out.
inline void ExpectCatalogueTone(const CatalogueTitle& t, const ToneCheck& c) {
  const CataloguePlay p = PlayThroughCatalogue(std::vector<CatalogueTitle>{t}).front();
  ExpectTone(p, c);
}

// One voice of a full-scale sample at full volume, played from the
// catalogue: fewer than 0.1 % of its samples sit at full scale, and its peak
// is `expected_peak` (the chip's level of one full voice times the board's
// mixing level) within `tolerance` (a fraction).
inline void ExpectOneFullVoiceBelowFullScale(const CatalogueTitle& t, double expected_peak, double tolerance = 0.1) {
  const CataloguePlay p = PlayThroughCatalogue(t);
  ASSERT_TRUE(p.opened) << p.error;
  const std::vector<double> voice = p.From(0.2);
  ASSERT_GT(voice.size(), size_t(p.rate / 4)) << "recorded " << p.left.size() << " frames";
  size_t at_full_scale = 0;
  double peak = 0;
  for (double v : voice) {
    if (v >= 32767 || v <= -32768) ++at_full_scale;
    peak = std::max(peak, std::fabs(v));
  }
  EXPECT_LT(double(at_full_scale), 0.001 * double(voice.size()))
      << at_full_scale << " of " << voice.size() << " samples at full scale";
  EXPECT_NEAR(peak, expected_peak, expected_peak * tolerance);
}

}  // namespace boardtest
