/*
 * Drives the emulated chip through its memory-mapped writes and checks what comes back in the
 * channel records, the register image, the dump and the rendered samples. The first group lets the
 * chip make its own sound, so results are judged by peak-to-peak level and strongest frequency.
 * The second group installs a fake device manager first, because the chip looks for a cartridge
 * during Init; from then on the recorded writes are the result and the chip itself renders zeros.
 * Expected write lists are compared whole, so both the order and the count of writes matter.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "hwout/recording_stream.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/k051649.h"
#include "tests/sound/chips/konami/konami_fixture.h"

namespace {

using namespace konamitest;

constexpr uint32_t kClock = 1789772;  // half the cartridge's clock

// Stores the 32 steps as signed bytes, 32 addresses per channel. On page 0x98 only channels 0 to 3
// fit: channel 4 would start at 0x9880, which is the period register of channel 0.
void WriteSine(ss051649& scc, int channel, uint32_t page = 0x9800) {
  const std::vector<int> sine = SineSteps(120, 0);
  for (int i = 0; i < 32; ++i) scc.Write(page + 32 * channel + i, uint8_t(int8_t(sine[i])));
}

// Channel c playing period p at volume 15 in the SCC layout.
void Play(ss051649& scc, int c, int period, uint8_t keys) {
  // The period is split into its low byte and the rest, so 0x1FF goes out as 0xFF and 0x01.
  scc.Write(0x9880 + 2 * c, uint8_t(period));
  scc.Write(0x9881 + 2 * c, uint8_t(period >> 8));
  scc.Write(0x988A + c, 15);
  // The key register holds one bit per channel, so this write replaces the keys of all five
  // channels, not just that of c.
  scc.Write(0x988F, keys);
}

class Scc : public ::testing::Test {
 protected:
  void SetUp() override {
    UseOutputRate();
    scc.Init(kClock, kRate);
  }
  ss051649 scc{ss051649::kTypeSCC};
};

TEST_F(Scc, ChannelsThreeAndFourShareAWaveformOnlyInTheSccLayout) {
  EXPECT_STREQ(scc.GetChannelInfo(0)->name, "SCC #0");
  EXPECT_STREQ(scc.GetChannelInfo(4)->name, "SCC #4");
  EXPECT_EQ(scc.GetChannelInfo(5), nullptr);
  // 0x65 is 3 * 32 + 5, step 5 of the fourth waveform; on page 0x98 the byte lands in channels 3
  // and 4 alike.
  scc.Write(0x9865, 0x42);
  EXPECT_EQ(scc.GetChannel(3).wave[5], 0x42);
  EXPECT_EQ(scc.GetChannel(4).wave[5], 0x42);
  scc.Write(0xB865, 0x17);  // SCC+ layout: five waveforms of their own
  EXPECT_EQ(scc.GetChannel(3).wave[5], 0x17);
  EXPECT_EQ(scc.GetChannel(4).wave[5], 0x42);
  // 0x85 is 4 * 32 + 5. On page 0xB8 this is waveform memory, where page 0x98 has its control
  // registers.
  scc.Write(0xB885, 0x23);
  EXPECT_EQ(scc.GetChannel(4).wave[5], 0x23);
}

TEST_F(Scc, SecondControlBlockMirrorsTheFirst) {
  scc.Write(0x9890, 0x20);  // period low of channel 0
  scc.Write(0x9891, 0xF1);  // period high nibble
  scc.Write(0x989A, 0x0C);  // volume of channel 0
  scc.Write(0x989F, 0x01);  // keys
  // A reference to the live record, so the key check after the later write to 0x989F sees the new
  // state.
  const ss051649::Channel& ch = scc.GetChannel(0);
  // Only the low nibble of 0xF1 counts: 0x1 above 0x20 gives 0x120.
  EXPECT_EQ(ch.period, 0x120);
  EXPECT_EQ(ch.volume, 12);
  EXPECT_TRUE(ch.key);
  // A write to the mirror shows in the image at its own offset and at that of the first block.
  EXPECT_EQ(scc.GetImage()[0x90], 0x20);
  EXPECT_EQ(scc.GetImage()[0x80], 0x20);
  // The level is the volume times 8: 12 * 8 = 96.
  EXPECT_EQ(scc.GetChannelInfo(0)->levels[0], 96);
  EXPECT_EQ(scc.GetChannelInfo(0)->status, 255);
  EXPECT_EQ(scc.GetChannelInfo(0)->note, note_from_frequency(kClock / (0x121 * 32.0)));
  scc.Write(0x989F, 0x00);
  EXPECT_FALSE(ch.key);
  // Key off clears the lower bits of the status and leaves the top bit set.
  EXPECT_EQ(scc.GetChannelInfo(0)->status, 0x80);
}

TEST_F(Scc, PeriodOfEightOrLessStaysSilent) {
  WriteSine(scc, 0);
  struct Case {
    int period;
    bool sounds;
  } cases[] = {{0, false}, {8, false}, {9, true}, {0xFFF, true}};
  // The cases share one chip without a reset. 4000 frames are enough for the longest period: 0xFFF
  // gives about 27 Hz, or some 1600 frames per cycle.
  for (const Case& c : cases) {
    Play(scc, 0, c.period, 0x01);
    EXPECT_EQ(sigtest::PeakToPeak(RenderMono<int16_t>(scc, 4000)) > 0, c.sounds) << c.period;
  }
  // Volume 0 or the key off silence it too.
  scc.Write(0x988A, 0);
  EXPECT_EQ(sigtest::PeakToPeak(RenderMono<int16_t>(scc, 500)), 0.0);
  scc.Write(0x988A, 15);
  // 0x1E sets the keys of channels 1 to 4 and clears bit 0, the key of channel 0.
  scc.Write(0x988F, 0x1E);
  EXPECT_EQ(sigtest::PeakToPeak(RenderMono<int16_t>(scc, 500)), 0.0);
}

TEST_F(Scc, PeriodSoundsAtClockOverSixteenPeriodsPlusOne) {
  WriteSine(scc, 2);
  for (int period : {0x1FF, 0x80}) {
    Play(scc, 2, period, 0x04);
    // PeakFrequency needs 65536 samples, hence 70000 frames. Its bins are 44100 / 65536 = 0.67 Hz
    // wide, so the tolerance of 1.5 Hz spans about two. Period 0x1FF should give 1789772 / (16 *
    // 512), about 218.5 Hz.
    const std::vector<double> out = RenderMono<int16_t>(scc, 70000);
    EXPECT_NEAR(PeakFrequency(out, kRate), kClock / (16.0 * (period + 1)), 1.5) << period;
    // Full volume: (120 x 15) >> 3 = 225 through the output curve (x 128 / 5).
    EXPECT_NEAR(sigtest::PeakToPeak(out), 2 * 225 * 128 / 5, 60.0);
  }
  scc.SetMuteMask(1 << 2);
  EXPECT_EQ(sigtest::PeakToPeak(RenderMono<int16_t>(scc, 500)), 0.0);
}

TEST_F(Scc, ImageHalvesSwapWithThePage) {
  scc.Write(0x9800, 0x11);
  EXPECT_EQ(scc.GetPage(), 0x98);
  EXPECT_EQ(scc.GetImage()[0], 0x11);
  // Writing to the other page brings its half to the front: the byte written through 0x9800 moves
  // from offset 0 to offset 256.
  scc.Write(0xB800, 0x22);
  EXPECT_EQ(scc.GetPage(), 0xB8);
  EXPECT_EQ(scc.GetImage()[0], 0x22);
  EXPECT_EQ(scc.GetImage()[256], 0x11);
  scc.Write(0x9801, 0x33);
  EXPECT_EQ(scc.GetImage()[0], 0x11);
  EXPECT_EQ(scc.GetImage()[1], 0x33);
  EXPECT_EQ(scc.GetImage()[256], 0x22);

  std::vector<uint8_t> dump(64, 0xEE);
  // The dump area ends at 384, so from 352 only 32 of the 64 bytes are copied, and the rest of the
  // buffer keeps its 0xEE.
  EXPECT_EQ(scc.DumpRegisters(dump.data(), 64, 352), 32);
  EXPECT_EQ(dump[32], 0xEE);
  EXPECT_EQ(scc.DumpRegisters(dump.data(), 64, 384), 0);
  EXPECT_EQ(scc.DumpRegisters(dump.data(), 2, 0), 2);
  EXPECT_EQ(dump[0], 0x11);
  EXPECT_EQ(dump[1], 0x33);

  scc.SetEnabled(true);
  scc.Reset();
  EXPECT_FALSE(scc.IsEnabled());
  EXPECT_EQ(scc.GetPage(), 0x98);
  EXPECT_EQ(scc.GetImage()[0], 0);
  EXPECT_EQ(scc.GetImage()[256], 0);
}

// ---- real cartridges ----------------------------------------------------------

class SccDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    UseOutputRate();
    ssSetDirectDeviceManager(&devices);
  }
  // Runs before the member is destroyed, so the global pointer never outlives the manager it
  // refers to.
  void TearDown() override { ssSetDirectDeviceManager(nullptr); }
  ssFakeDirectDeviceManager devices;
};

// The writes a reset sends to the cartridge.
std::vector<std::pair<int, int>> ResetWrites(bool scc_plus_in_scc_mode, bool plus_layout) {
  std::vector<std::pair<int, int>> w;
  // The plus layout decides first; the other flag is not looked at then.
  if (plus_layout) {
    w = {{0xBFFE, 32}, {0xB000, 128}};
    // The end address is included, giving 224 clears.
    for (int a = 0xB800; a <= 0xB8DF; ++a) w.emplace_back(a, 0);
    return w;
  }
  if (scc_plus_in_scc_mode) w = {{0xBFFE, 0}, {0x9000, 63}};
  for (int a = 0x9800; a <= 0x98DF; ++a) w.emplace_back(a, 0);
  return w;
}

// Sixteen zero writes from base upwards; with 0x9880 they cover the periods, the volumes and the
// key register.
std::vector<std::pair<int, int>> ControlClears(int base) {
  std::vector<std::pair<int, int>> w;
  for (int a = base; a < base + 16; ++a) w.emplace_back(a, 0);
  return w;
}

template <typename T>
std::vector<T> Cat(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(SccDevice, TypesTakeTheirCartridgeKindAtTwiceTheClock) {
  struct Case {
    int type;
    std::vector<std::pair<int, uint32_t>> present;
    int kind;  // 0: none taken
  } cases[] = {
      {ss051649::kTypeSCC, {{SS_DEV_SCC, 2 * kClock}, {SS_DEV_SCCPLUS, 2 * kClock}}, SS_DEV_SCC},
      {ss051649::kType051649, {{SS_DEV_SCCPLUS, 2 * kClock}}, SS_DEV_SCCPLUS},
      {ss051649::kType052539, {{SS_DEV_SCC, 2 * kClock}}, 0},
      {ss051649::kType052539, {{SS_DEV_SCC, 2 * kClock}, {SS_DEV_SCCPLUS, 2 * kClock}}, SS_DEV_SCCPLUS},
      {ss051649::kTypeSCC, {{SS_DEV_SCC, kClock}}, 0},
  };
  for (const Case& c : cases) {
    // Each case gets its own manager, so the devices and the release count start afresh.
    ssFakeDirectDeviceManager m;
    ssSetDirectDeviceManager(&m);
    for (auto [kind, clock] : c.present) m.AddDevice(kind, clock);
    {
      // The chip lives in an inner scope because the cartridge is released by its destructor, and
      // the count is read after that.
      ss051649 chip(c.type);
      chip.Init(kClock, kRate);
      ssIDirectDevice* d = chip.GetDirectDevice();
      EXPECT_EQ(d ? d->GetKind() : 0, c.kind) << c.type;
      if (d) {
        auto* rec = static_cast<ssRecordingDirectDevice*>(d);
        const bool plus = c.type == ss051649::kType052539;
        // Init sends the control clears first, at 0x9880 even for the plus type, and then the
        // reset writes.
        const auto expected =
            Cat(ControlClears(0x9880), ResetWrites(c.kind == SS_DEV_SCCPLUS && !plus, plus));
        EXPECT_EQ(rec->writes, expected) << c.type;
      }
    }
    EXPECT_EQ(m.released, c.kind ? 1 : 0);
    // Puts the fixture's manager back before m goes out of scope.
    ssSetDirectDeviceManager(&devices);
  }
}

TEST_F(SccDevice, CartridgePlaysWhileTheRecordsFollowAndTheChipIsSilent) {
  ssRecordingDirectDevice* dev = devices.AddDevice(SS_DEV_SCC, 2 * kClock);
  auto scc = std::make_unique<ss051649>(ss051649::kTypeSCC);
  scc->Init(kClock, kRate);
  ASSERT_EQ(scc->GetDirectDevice(), dev);
  EXPECT_STREQ(scc->GetChannelInfo(1)->name, "SCC #1(D)");
  dev->writes.clear();

  WriteSine(*scc, 0);
  scc->SetMuteMask(0x02);
  // Drops the waveform writes and whatever the mask change sent, leaving just the four writes of
  // Play.
  dev->writes.clear();
  Play(*scc, 0, 0x100, 0x03);
  const std::vector<std::pair<int, int>> sent = {
      {0x9880, 0x00}, {0x9881, 0x01}, {0x988A, 15}, {0x988F, 0x01}};
  EXPECT_EQ(dev->writes, sent);  // channel 1 muted: its key bit cleared
  EXPECT_EQ(scc->GetImage()[0x8F], 0x03);
  // With a cartridge attached, the emulated channel takes neither period nor key; the image and
  // the channel info do.
  EXPECT_EQ(scc->GetChannel(0).period, 0);
  EXPECT_FALSE(scc->GetChannel(0).key);
  EXPECT_EQ(scc->GetChannel(0).wave[8], 120);  // waveforms still follow
  EXPECT_EQ(scc->GetChannelInfo(0)->status, 255);
  EXPECT_EQ(scc->GetChannelInfo(1)->status, 255);
  EXPECT_EQ(scc->GetChannelInfo(0)->levels[0], 120);
  EXPECT_EQ(RenderMono<int16_t>(*scc, 500), std::vector<double>(500, 0.0));

  // Changing the mask rewrites the key register; the same mask does not.
  dev->writes.clear();
  scc->SetMuteMask(0x01);
  scc->SetMuteMask(0x01);
  // The unmasked keys are kept: 0x03 without bit 0 gives 0x02.
  const std::vector<std::pair<int, int>> rekey = {{0x988F, 0x02}};
  EXPECT_EQ(dev->writes, rekey);

  dev->writes.clear();
  scc.reset();
  EXPECT_EQ(dev->writes, ResetWrites(false, false));
  EXPECT_EQ(devices.released, 1);
}

}  // namespace
