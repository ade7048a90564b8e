// Whole songs with expansion sound through the engine's entry points, in the
// chip class's calling order: synthetic NSF images whose header names the
// device and whose init routine starts a tone on it. The pitch of what
// nsf_render writes is measured; write hooks and song starts are watched.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "classic/sound/ay8910.h"
#include "classic/sound/ym2413.h"
#include "players/nesgb/fds/fds.h"
#include "players/nesgb/mmc5/mmc5.h"
#include "players/nesgb/n163/n163.h"
#include "players/nesgb/sunsoft5b/sunsoft5b.h"
#include "players/nesgb/vrc6/vrc6.h"
#include "players/nesgb/vrc7/vrc7.h"
#include "tests/players/nesgb/expansion_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using nsftest::NsfImage;
using nsftest::RTS;
using Writes = nsftest::WriteList;
using nsftest::FdsSine;
using nsftest::N163Sine;
using nsftest::Vrc7Sine;

constexpr double kCpu = 21477270.0 / 12;

NsfImage Song(int devices, const Writes& init) {
  NsfImage image;
  image.devices = uint8_t(devices);
  image.at(0x8000, nsftest::Writes(init));
  image.at(0x8400, {RTS});
  image.play = 0x8400;
  return image;
}

std::vector<double> RenderSong(uint32_t rate, size_t frames) {
  std::vector<int16_t> pcm(size_t(rate / 5) + frames);
  nsf_render(pcm.data(), uint32_t(pcm.size()));
  return std::vector<double>(pcm.begin() + ptrdiff_t(rate / 5), pcm.end());
}

// The strongest frequency between lo and hi Hz.
double Peak(const std::vector<double>& x, double rate, double lo, double hi) {
  return sigtest::PeakFrequency(x, rate, 1 << 16, lo, hi);
}

// ---- pitch of each device ---------------------------------------------------------

struct PitchCase {
  std::string name;
  int devices;
  Writes init;
  double hz;
  std::function<void()> options;  // set before the load, as the chip class does
};

TEST(NsfExpansionSong, EachDeviceSoundsAtItsRegistersPitch) {
  const uint32_t n163_freq = 0x1480;
  const double n163_hz = 21477270.0 * n163_freq / (45.0 * 262144 * 16);
  const PitchCase cases[] = {
      {"FDS", NSF_DEVICE_FDS, FdsSine(0x400), kCpu * 0x400 / 4194304, [] {}},
      {"VRC6 pulse", NSF_DEVICE_VRC6, {{0x9000, 0x7F}, {0x9001, 0x00}, {0x9002, 0x81}}, kCpu / (16 * 257), [] {}},
      {"VRC6 saw", NSF_DEVICE_VRC6, {{0xB000, 0x20}, {0xB001, 0x00}, {0xB002, 0x81}}, kCpu / (14 * 257), [] {}},
      {"VRC7", NSF_DEVICE_VRC7, Vrc7Sine(4, 0x120), 0x120 * 8 * 3579545.0 / 72 / 262144, [] {}},
      {"Sunsoft 5B", NSF_DEVICE_SUNSOFT5B,
       {{0xC000, 0}, {0xE000, 0x00}, {0xC000, 1}, {0xE000, 0x01}, {0xC000, 7}, {0xE000, 0x3E}, {0xC000, 8},
        {0xE000, 0x0F}},
       894886.0 / (16 * 256), [] {}},
      {"MMC5", NSF_DEVICE_MMC5, {{0x5015, 0x01}, {0x5000, 0xBF}, {0x5002, 0xFD}, {0x5003, 0x00}}, kCpu / (16 * 254),
       [] {}},
      {"N163 mode 0", NSF_DEVICE_N163, N163Sine(n163_freq), n163_hz, [] { nsf_n163_set_real_mode(0); }},
      {"N163 mode 2", NSF_DEVICE_N163, N163Sine(n163_freq), n163_hz, [] { nsf_n163_set_real_mode(2); }},
  };
  for (const PitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.options();
    ASSERT_EQ(nsftest::Start(Song(c.devices, c.init)), NSF_LOAD_OK);
    const auto x = RenderSong(44100, 1 << 16);
    EXPECT_GT(sigtest::PeakToPeak(x), 2000.0);
    EXPECT_NEAR(sigtest::Cents(Peak(x, 44100, 100, 2000), c.hz), 0.0, 5.0) << "expected " << c.hz << " Hz";
  }
  nsf_n163_set_real_mode(NSF_N163_REAL_MODE_DEFAULT);
}

// The cores behind the VRC7 and the Sunsoft 5B follow an output rate set
// after their first song start.
TEST(NsfExpansionSong, CoreDevicesKeepTheirPitchAfterTheRateChanges) {
  struct Case {
    const char* name;
    int devices;
    Writes init;
    double hz;
  } cases[] = {
      {"VRC7", NSF_DEVICE_VRC7, Vrc7Sine(4, 0x120), 0x120 * 8 * 3579545.0 / 72 / 262144},
      {"Sunsoft 5B", NSF_DEVICE_SUNSOFT5B,
       {{0xC000, 0}, {0xE000, 0x00}, {0xC000, 1}, {0xE000, 0x01}, {0xC000, 7}, {0xE000, 0x3E}, {0xC000, 8},
        {0xE000, 0x0F}},
       894886.0 / (16 * 256)},
  };
  for (const Case& c : cases) {
    for (uint32_t rate : {22050u, 48000u}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(rate));
      ASSERT_EQ(nsftest::Start(Song(c.devices, c.init), 1, 44100), NSF_LOAD_OK);
      nsf_set_frequency(rate);
      nsf_reset();
      const NsfVolumes neutral{};
      nsf_set_volumes(&neutral);
      const auto x = RenderSong(rate, 1 << 16);
      EXPECT_NEAR(sigtest::Cents(Peak(x, rate, 100, 2000), c.hz), 0.0, 5.0);
    }
  }
  nsf_set_frequency(44100);
}

// ---- two devices, hooks, resets --------------------------------------------------

TEST(NsfExpansionSong, Vrc6AndN163TogetherRenderBothPitchesAndReportTheirWrites) {
  const uint32_t n163_freq = 0x2900;
  const double n163_hz = 21477270.0 * n163_freq / (45.0 * 262144 * 16);
  const double vrc6_hz = kCpu / (16 * 257);
  Writes init = {{0x9000, 0x7F}, {0x9001, 0x00}, {0x9002, 0x81}};
  for (auto w : N163Sine(n163_freq)) init.push_back(w);
  const std::vector<uint8_t> image = Song(NSF_DEVICE_VRC6 | NSF_DEVICE_N163, init).bytes();

  // The chip class's order: load, rate, hooks, then the song start.
  ASSERT_EQ(nsf_load(image.data(), uint32_t(image.size())), NSF_LOAD_OK);
  nsf_set_frequency(44100);
  nsftest::HookLog vrc6, n163;
  nsf_vrc6_set_write_hook(nsftest::HookLog::Note, &vrc6);
  nsf_n163_set_write_hook(nsftest::HookLog::Note, &n163);
  nsf_set_song(1);
  nsf_reset();
  const NsfVolumes neutral{};
  nsf_set_volumes(&neutral);
  nsf_set_channels(1);

  ASSERT_EQ(vrc6.count, 3);
  EXPECT_EQ(vrc6.all[0], std::make_pair(0u, 0x7Fu));
  EXPECT_EQ(vrc6.all[2], std::make_pair(2u, 0x81u));
  ASSERT_EQ(n163.count, 16);
  EXPECT_EQ(n163.all[8], std::make_pair(0x78u, n163_freq & 0xFF));
  EXPECT_EQ(n163.all[15], std::make_pair(0x7Fu, 0x0Fu));

  const auto x = RenderSong(44100, 1 << 16);
  EXPECT_NEAR(sigtest::Cents(Peak(x, 44100, 300, 600), vrc6_hz), 0.0, 5.0);
  EXPECT_NEAR(sigtest::Cents(Peak(x, 44100, 900, 1600), n163_hz), 0.0, 5.0);
  nsf_vrc6_set_write_hook(nullptr, nullptr);
  nsf_n163_set_write_hook(nullptr, nullptr);
}

// What a register write left in each device, and whether it is still there.
struct ResetCase {
  const char* name;
  Writes writes;
  std::function<bool()> dirty;
};

TEST(NsfExpansionSong, SongStartAndStopResetEveryDevice) {
  const ResetCase cases[] = {
      {"VRC6", {{0x9000, 0x5F}}, [] { return nsf_vrc6_pulse(0).regs[0] != 0; }},
      {"VRC7", {{0x9010, 0x30}, {0x9030, 0x7F}}, [] { return nsf_vrc7_core()->inst_volume[0] != 0; }},
      {"FDS", {{0x4082, 0x55}}, [] { return nsf_fds_state().wave.frequency != 0; }},
      {"MMC5", {{0x5015, 0x03}}, [] { return nsf_mmc5_square(0).enabled; }},
      {"N163", {{0xF800, 0x80}, {0x4800, 0x12}}, [] { return nsf_n163_ram()[0] != 0; }},
      {"Sunsoft 5B", {{0xC000, 8}, {0xE000, 0x0F}}, [] { return nsf_sunsoft5b_core()->regs[8] != 0; }},
  };
  NsfImage image;
  image.devices = 0x3F;
  image.at(0x8000, {RTS}).at(0x8080, {RTS});
  ASSERT_EQ(nsftest::Start(image), NSF_LOAD_OK);
  for (int round = 0; round < 2; ++round) {  // a stop, then a song start
    for (const ResetCase& c : cases) nsftest::BusWrites(c.writes);
    for (const ResetCase& c : cases) EXPECT_TRUE(c.dirty()) << c.name;
    if (round == 1) nsf_set_song(1);
    nsf_reset();
    for (const ResetCase& c : cases) EXPECT_FALSE(c.dirty()) << c.name << " round " << round;
  }
}

TEST(NsfExpansionSong, HeaderBitsInstallOnlyTheNamedDevices) {
  // Without bit 0 the VRC6 page ignores writes; with it they land.
  for (int devices : {0, NSF_DEVICE_VRC6}) {
    NsfImage image;
    image.devices = uint8_t(devices);
    image.at(0x8000, nsftest::Writes({{0x9000, 0x5F}})).at(0x8080, {RTS});
    // What an earlier song left there (a device not installed is not reset).
    const uint8_t before = nsf_vrc6_pulse(0).regs[0];
    ASSERT_EQ(nsftest::Start(image), NSF_LOAD_OK);
    EXPECT_EQ(nsf_vrc6_pulse(0).regs[0], devices ? 0x5F : before) << devices;
  }
}

}  // namespace
