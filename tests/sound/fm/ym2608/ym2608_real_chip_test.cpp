// The YM2608 mirrored to real hardware: device binding, what the chip and
// the engine each receive, rhythm and carrier gains, mute re-sends and the
// ADPCM memory upload.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/sound_task.h"
#include "hwout/recording_stream.h"
#include "tests/sound/fm/ym2203/real_chip_fixture.h"
#include "sound/fm/ym2608.h"
#include "tests/sound/fm/ym2608/opna_fixture.h"

using namespace opnatest;

namespace {

using Writes = std::vector<std::pair<int, int>>;

// An fmsyn YM2608 that records what reaches its engine.
class SpyChip : public opntest::EngineSpy<ssym2608_fmsyn> {
 public:
  // With the slot view off and ADPCM on, the records sit at fixed places: FM 0-5, SSG 6-8, ADPCM
  // 9, rhythm 10-15. The tests below use these numbers for GetChannelInfo and for the bits of the
  // mute mask.
  SpyChip(int real_chip, bool adpcm = true) : EngineSpy(1, 2, real_chip, adpcm, false, ssTaskChipSettings()) {}
};

using opntest::AskingManager;

// OnDevice lends the chip a direct device, whose writes Sent() hands back; OnStream plugs in a
// module whose writes collect in stream_. Both discard what Init produced, so a test compares only
// the traffic it causes itself.
class YM2608RealChip : public opntest::RealChipTest {
 protected:
  void SetUp() override { ResetSettings(); }
  // A chip on a YM2608 lent at its clock.
  std::unique_ptr<SpyChip> OnDevice(int fm_gain = 0, int rhythm_gain = 0) {
    ssSetDirectDeviceManager(&manager_);
    device_ = log_.device = manager_.AddDevice(SS_DEV_YM2608, kClock);
    // Each call adds a new device with its own log, so the read position goes back to the start.
    log_.seen = 0;
    auto chip = std::make_unique<SpyChip>(0);
    chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    chip->SetRealChipFmGain(fm_gain);
    chip->SetRealChipRhythmGain(rhythm_gain);
    // Draining the log and clearing the spy after the gains are set leaves both sides empty for
    // the test.
    Sent();
    chip->engine.clear();
    return chip;
  }
  // A chip on stream module 1; full: the module is a complete YM2608.
  std::unique_ptr<SpyChip> OnStream(bool full) {
    // The OPN3L bit is present either way; the OPNA bit alone decides whether the module also
    // takes the ADPCM registers.
    stream_.present_kinds = SS_REAL_OPN3L | (full ? SS_REAL_OPNA : 0);
    ssRomeoStream::SetInstance(&stream_);
    auto chip = std::make_unique<SpyChip>(1);
    chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    stream_.writes.clear();
    chip->engine.clear();
    return chip;
  }
};

TEST_F(YM2608RealChip, DeviceKindsAreAskedAtTheClock) {
  ssSetDirectDeviceManager(&manager_);
  auto plain = Make(SS_ENGINE_FMSYN);
  ASSERT_GE(manager_.asked.size(), 2u);
  // With no device to lend, both kinds are tried, YM2608 before YMF288, and at the chip's own
  // clock.
  EXPECT_EQ(Writes(manager_.asked.begin(), manager_.asked.begin() + 2),
            Writes({{SS_DEV_YM2608, int(kClock)}, {SS_DEV_YMF288, int(kClock)}}));
  EXPECT_FALSE(plain->HasRealChip());
  plain.reset();

  auto* ymf288 = manager_.AddDevice(SS_DEV_YMF288, kClock);
  for (int engine : kEngines) {
    auto chip = Make(engine);
    EXPECT_EQ(chip->RealChip().GetDirectDevice(), ymf288) << EngineName(engine);
    EXPECT_EQ(chip->GetChannelInfo(0)->real_chip, 1);
    EXPECT_EQ(chip->GetChannelInfo(9)->real_chip, 1) << "the ADPCM record";
    EXPECT_EQ(chip->GetChannelInfo(10)->real_chip, 1) << "a rhythm record";
  }
  // One release per engine: each chip gives the device back when its loop pass ends. The first
  // chip never held one.
  EXPECT_EQ(manager_.released, 3);
}

// With a direct device the engine keeps only what its flags need: the
// rhythm and ADPCM units run without pan and level, FM and SSG stay silent.
TEST_F(YM2608RealChip, DeviceGetsTheWritesAndTheEngineOnlyItsFlags) {
  auto chip = OnDevice();
  // `engine` lists what must reach the engine. It is empty where the write is for the hardware
  // alone, and holds a 0 where the engine needs the register but not its pan or level, as with
  // 0x18: 0xDF goes out, 0 goes in.
  struct Case {
    int reg, data;
    Writes engine;
  } cases[] = {
      {0x18, 0xDF, {{0x18, 0}}},   {0x1D, 0x5F, {{0x1D, 0}}}, {0x11, 0x3F, {{0x11, 0}}},
      {0x10, 0x01, {{0x10, 0x01}}}, {0x12, 0x05, {{0x12, 0x05}}}, {0x28, 0xF0, {}},
      {0xA0, 0x55, {}},            {0x07, 0x38, {}},          {0x24, 0x12, {}},
      {0x100, 0x20, {{0x100, 0x20}}}, {0x101, 0xC0, {{0x101, 0}}}, {0x10B, 0xFF, {{0x10B, 0}}},
      {0x109, 0x34, {{0x109, 0x34}}}, {0x1A0, 0x11, {}},
  };
  for (const Case& c : cases) {
    chip->engine.clear();
    Reg(*chip, c.reg, c.data);
    EXPECT_EQ(chip->engine, c.engine) << std::hex << c.reg;
    EXPECT_EQ(Sent(), Writes({{c.reg, c.data}})) << std::hex << c.reg;
    // The register mirror keeps the byte as written, even where the engine was given 0.
    EXPECT_EQ(chip->GetRegister(c.reg), c.data);
  }
  EXPECT_EQ(chip->GetSsg()->GetRegister(7), 0x38) << "the SSG view still follows register 7";
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 0xFF) << "the key view still follows 0x28";
}

TEST_F(YM2608RealChip, StreamModuleWithoutAdpcmMemory) {
  auto chip = OnStream(false);
  // Stream modules count from 1 in the constructor and from 0 in the port codes.
  const int module = 0;
  for (int r = 0x100; r <= 0x10F; ++r) Reg(*chip, r, 0x11);
  EXPECT_TRUE(stream_.writes.empty()) << "the ADPCM registers stay with the engine";
  EXPECT_EQ(chip->engine.size(), 16u);
  // Only the two mode bits of 0x27 go out, 0xFF & 0xC0 = 0xC0; the timer bits stay behind. 0x1B4
  // leaves through the second pair of ports as 0xB4.
  Reg(*chip, 0x27, 0xFF);
  Reg(*chip, 0x1B4, 0xC0);
  EXPECT_EQ(stream_.writes, Writes({{SS_PORT_OPNA_ADDRESS1 | module, 0x27},
                                    {SS_PORT_OPNA_DATA1 | module, 0xC0},
                                    {SS_PORT_OPNA_ADDRESS2 | module, 0xB4},
                                    {SS_PORT_OPNA_DATA2 | module, 0xC0}}));
  // The engine keeps timers out of the way and plays only the ADPCM unit.
  EXPECT_EQ(chip->engine.back(), std::make_pair(0x1B4, 0xC0));
  chip->engine.clear();
  Regs(*chip, {{0x27, 0x3F}, {0x08, 0x0F}, {0x18, 0xDF}, {0xA0, 0x20}});
  EXPECT_EQ(chip->engine, Writes({{0xA0, 0x20}}));
  // A clear bit means the unit is heard: the module has no ADPCM, so the engine must play it.
  EXPECT_FALSE(chip->EngineMask(0) & (1u << ssYM2608::kEngineAdpcm));
  chip->SetRealChipFmGain(5);
  EXPECT_EQ(chip->GetRealChipFmGain(), 5);
}

TEST_F(YM2608RealChip, FullOpnaModulePlaysTheAdpcmItself) {
  auto chip = OnStream(true);
  Reg(*chip, 0x10B, 0x80);
  EXPECT_EQ(stream_.writes, Writes({{SS_PORT_OPNA_ADDRESS2, 0x0B}, {SS_PORT_OPNA_DATA2, 0x80}}));
  EXPECT_TRUE(chip->EngineMask(0) & (1u << ssYM2608::kEngineAdpcm)) << "the engine's ADPCM is muted";
  EXPECT_EQ(chip->GetChannelInfo(9)->real_chip, 1);
  // The same FM gain call takes effect on the partial module in the test above.
  chip->SetRealChipFmGain(5);
  chip->SetRealChipRhythmGain(5);
  EXPECT_EQ(chip->GetRealChipFmGain(), 0) << "ignored on a full module";
  EXPECT_EQ(chip->GetRealChipRhythmGain(), 0);
}

// Register 0x11 is a level, larger being louder, so the gain is subtracted and the result held to
// 0-63: 0x3F - 1 = 0x3E, 0 - 1 stays 0, 0x3F + 2 stays 63, 0x10 + 2 = 0x12. FM total levels are
// attenuations and go the other way.
TEST_F(YM2608RealChip, RhythmTotalLevelFollowsTheRhythmGain) {
  struct Case {
    int data, gain, sent;
  } cases[] = {{0x3F, 1, 0x3E}, {0x00, 1, 0}, {0x3F, -2, 63}, {0x10, -2, 0x12}, {0x3F, 0, 0x3F}};
  for (const Case& c : cases) {
    auto chip = OnDevice(0, c.gain);
    Reg(*chip, 0x11, c.data);
    EXPECT_EQ(Sent(), Writes({{0x11, c.sent}})) << c.data << " gain " << c.gain;
    // Cleans up between cases, before OnDevice installs the next device. gtest calls TearDown once
    // more at the end, so it has to bear repeated calls.
    TearDown();
  }
}

// FM carriers on either part get the FM gain, limited; a muted channel's
// carriers go to 127 and its key to off.
TEST_F(YM2608RealChip, CarrierGainAndMutesOnBothParts) {
  auto chip = OnDevice(3);
  // Algorithm 0 on channel 1 leaves slot 4 (0x4C) as the one carrier; algorithm 7 on channel 5
  // makes all four slots carriers. The gain test below depends on this difference.
  Regs(*chip, {{0xB0, 0}, {0x1B1, 7}});
  Sent();
  Regs(*chip, {{0x4C, 0x7E}, {0x40, 0x10}, {0x141, 0x10}, {0x14D, 0x20}});
  // Carriers get 3 added: 0x7E + 3 = 129 is held at 127, and 0x10 becomes 0x13. 0x40 is a
  // modulator on channel 1 and passes unchanged, because a gain there would alter the timbre.
  EXPECT_EQ(Sent(), Writes({{0x4C, 127}, {0x40, 0x10}, {0x141, 0x13}, {0x14D, 0x23}}));
  chip->SetMuteMask(1u << 4);  // FM channel 5
  EXPECT_EQ(Sent(), Writes({{0x141, 127}, {0x145, 127}, {0x149, 127}, {0x14D, 127}}));
  // The low three bits of 0x28 pick the channel, 5 being channel 5. Its slot bits are cleared,
  // while 0xF1 for channel 2 goes out whole.
  Reg(*chip, 0x28, 0xF5);
  EXPECT_EQ(Sent(), Writes({{0x28, 0x05}}));
  Reg(*chip, 0x28, 0xF1);
  EXPECT_EQ(Sent(), Writes({{0x28, 0xF1}}));
  // Algorithm 7 to 0 on channel 5: three carriers become modulators.
  Regs(*chip, {{0x141, 0x01}, {0x145, 0x02}, {0x149, 0x03}});
  chip->SetMuteMask(0);
  Sent();
  Reg(*chip, 0x1B1, 0);
  // The three slots that stop being carriers are sent again at their plain levels, without the
  // gain, and before the algorithm itself. Slot 4 is still a carrier, so 0x14D is not repeated.
  EXPECT_EQ(Sent(), Writes({{0x141, 0x01}, {0x145, 0x02}, {0x149, 0x03}, {0x1B1, 0}}));
}

TEST_F(YM2608RealChip, MutingSsgRhythmAndAdpcmResendsTheirRegisters) {
  auto chip = OnDevice();
  Regs(*chip, {{0x07, 0x38}, {0x09, 0x0C}, {0x19, 0xDA}, {0x10B, 0x90}});
  Sent();
  const int ssg_b = 6 + 1, sd = 10 + 1, adpcm = 9;
  chip->SetMuteMask(1ull << ssg_b);
  // Muting sets channel B's tone bit (0x02) and noise bit (0x10) in the mixer, where a set bit
  // means off: 0x38 becomes 0x3A. The volume is repeated as it was.
  EXPECT_EQ(Sent(), Writes({{0x07, 0x38 | 0x02 | 0x10}, {0x09, 0x0C}}));
  chip->SetMuteMask((1ull << ssg_b) | (1ull << sd));
  // Only the part whose mute state changed is sent again; the SSG, still muted, causes no traffic.
  EXPECT_EQ(Sent(), Writes({{0x19, 0}}));
  Reg(*chip, 0x10, 0x03);
  EXPECT_EQ(Sent(), Writes({{0x10, 0x01}})) << "a muted instrument is not keyed";
  chip->SetMuteMask(1ull << adpcm);
  // The new mask replaces the old one, so the SSG and snare registers return from the mirror in
  // the same call that silences the ADPCM level.
  EXPECT_EQ(Sent(), Writes({{0x07, 0x38}, {0x09, 0x0C}, {0x19, 0xDA}, {0x10B, 0}}));
  Reg(*chip, 0x10B, 0xA0);
  EXPECT_EQ(Sent(), Writes({{0x10B, 0}}));
  chip->SetMuteMask(0);
  // The 0xA0 written during the mute was held back from the device but kept, and unmuting sends
  // that value, not the earlier 0x90.
  EXPECT_EQ(Sent(), Writes({{0x10B, 0xA0}}));
}

TEST_F(YM2608RealChip, PrescalerSelectionStaysOffTheHardware) {
  auto chip = OnDevice();
  // Writing the address alone selects the prescaler; no data byte follows. The tick becomes 36 /
  // 4,000,000 s, or 9 microseconds.
  chip->Write(0, 0x2E);
  EXPECT_TRUE(Sent().empty());
  EXPECT_DOUBLE_EQ(chip->GetTick(), 36.0 / (kClock / 2));
  auto streamed = OnStream(false);
  streamed->Write(0, 0x2E);
  EXPECT_TRUE(stream_.writes.empty());
}

// ---- upload ---------------------------------------------------------------------

struct YM2608Upload : YM2608RealChip {
  void SetUp() override {
    // The sound task is a singleton, so it is destroyed first: the base SetUp then makes a new
    // one, and the hooks go onto that instance.
    ssSoundTask::DestroyInstance();
    YM2608RealChip::SetUp();
    ssSoundTaskHooks hooks;
    hooks.screen_progress = [this](const std::string& text, int done, int total) {
      progress.emplace_back(text, done, total);
    };
    ssSoundTask::GetInstance().SetHooks(hooks);
  }
  void TearDown() override {
    YM2608RealChip::TearDown();
    // The progress hook captures this fixture, so the task holding it must go before the fixture
    // does.
    ssSoundTask::DestroyInstance();
  }
  // The twelve writes every upload opens with. Only the layout bit in 0x101 and the high bytes of
  // the stop and limit addresses depend on the layout.
  static Writes Setup(bool eight_bit) {
    const int top = eight_bit ? 0x1F : 0xFF;
    return {{0x100, 0x01}, {0x110, 0x80}, {0x110, 0x13}, {0x110, 0x80}, {0x100, 0x60}, {0x101, eight_bit ? 2 : 0},
            {0x102, 0},    {0x103, 0},    {0x104, 0xFF}, {0x105, top},  {0x10C, 0xFF}, {0x10D, top}};
  }
  std::vector<std::tuple<std::string, int, int>> progress;
};

TEST_F(YM2608Upload, WritesTheMemoryByteByByte) {
  auto chip = OnDevice();
  const auto image = Pattern(262144, 5);
  chip->UploadAdpcmToRealChip(image.data(), image.size(), true, ssSoundTask::GetInstance());
  const Writes sent = Sent();
  const Writes setup = Setup(true);
  // Twelve setup writes, three per byte and seven closing ones: 12 + 3 x 262,144 + 7 = 786,451.
  ASSERT_EQ(sent.size(), setup.size() + 3 * image.size() + 7);
  EXPECT_EQ(Writes(sent.begin(), sent.begin() + long(setup.size())), setup);
  // Checking every 4099th byte tests 64 places spread over the memory; the odd step also varies
  // the low address bits.
  for (size_t i = 0; i < image.size(); i += 4099) {
    const size_t at = setup.size() + 3 * i;
    ASSERT_EQ(sent[at], std::make_pair(0x108, int(image[i]))) << i;
    ASSERT_EQ(sent[at + 1], std::make_pair(0x110, 0x08));
    ASSERT_EQ(sent[at + 2], std::make_pair(0x110, 0x00));
  }
  EXPECT_EQ(Writes(sent.end() - 7, sent.end()),
            Writes({{0x110, 0x1B}, {0x110, 0x13}, {0x100, 0x00}, {0x110, 0x80}, {0x110, 0x00}, {0x100, 0x20},
                    {0x101, 0xC2}}));
  // There is one report more than there are bytes, and the last carries the index of the final
  // byte, not the total.
  ASSERT_EQ(progress.size(), image.size() + 1);
  EXPECT_EQ(progress.front(), std::make_tuple(std::string("ADPCM"), 0, 262144));
  EXPECT_EQ(progress.back(), std::make_tuple(std::string("ADPCM"), 262143, 262144));

  // The byte layout: limits 0xFFFF, the end mode 0xC0.
  const uint8_t two[2] = {1, 2};
  chip->UploadAdpcmToRealChip(two, 2, false, ssSoundTask::GetInstance());
  const Writes plain = Sent();
  EXPECT_EQ(Writes(plain.begin(), plain.begin() + 12), Setup(false));
  EXPECT_EQ(plain.back(), std::make_pair(0x101, 0xC0));
}

TEST_F(YM2608Upload, FullOpnaModuleGetsTheBytesAtOnce) {
  auto chip = OnStream(true);
  const uint8_t data[3] = {9, 8, 7};
  chip->UploadAdpcmToRealChip(data, 3, false, ssSoundTask::GetInstance());
  // The same sequence as on a device, 12 + 3 x 3 + 7 writes, but sent by the immediate path; the
  // ordinary write list stays empty.
  EXPECT_EQ(stream_.Count("write-now"), 12u + 9u + 7u);
  EXPECT_TRUE(stream_.writes.empty());
}

TEST_F(YM2608Upload, NothingWithoutAChipThatHoldsAdpcmMemory) {
  const uint8_t data[2] = {1, 2};
  auto emulated = Make(SS_ENGINE_FMSYN);
  emulated->UploadAdpcmToRealChip(data, 2, false, ssSoundTask::GetInstance());
  auto partial = OnStream(false);
  partial->UploadAdpcmToRealChip(data, 2, false, ssSoundTask::GetInstance());
  EXPECT_EQ(stream_.Count("write-now"), 0u);
  EXPECT_TRUE(progress.empty());
}

TEST_F(YM2608Upload, AQuitRequestStopsBeforeTheFirstByte) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  // The task has to be initialised before Shutdown, which is what raises the quit request here.
  ASSERT_TRUE(task.Init(nullptr));
  task.Shutdown();
  ASSERT_TRUE(task.IsQuitRequested());
  auto chip = OnDevice();
  const auto image = Pattern(1000);
  chip->UploadAdpcmToRealChip(image.data(), image.size(), false, task);
  // The setup has already gone out when the request is noticed; neither data nor the closing
  // writes follow.
  EXPECT_EQ(Sent(), Setup(false));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), std::make_tuple(std::string("ADPCM"), 0, 1000));
}

}  // namespace
