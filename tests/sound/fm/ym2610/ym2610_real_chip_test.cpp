// The YM2610 mirrored to real hardware: device binding, what the chip and
// the engine each receive, the mute re-sends, pan forcing and the ADPCM ROM
// upload.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/sound_task.h"
#include "hwout/recording_stream.h"
#include "sound/fm/ym2610.h"
#include "sound/fm/ym2610_fmx.h"
#include "tests/sound/fm/ym2203/real_chip_fixture.h"
#include "tests/sound/fm/ym2610/opnb_fixture.h"

using namespace opnbtest;

namespace {

using Writes = std::vector<std::pair<int, int>>;

// Binds a chip object to a recording device and checks, write by write, what the device and the
// software engine behind the chip each receive. OnDevice installs the device manager before it
// builds the chip, then empties both logs. After that a test writes registers with Reg or Regs,
// reads the device side with Sent, which also drains it, and the engine side from the chip's
// engine list. One test binds a stream module instead, and the upload tests add a progress hook on
// a sound task of their own.
struct YM2610RealChip : opntest::RealChipTest {
  void SetUp() override { ResetSettings(); }
  // The device is added on the first call and reused by later ones, so chips of both engine types
  // can take turns on it within one test. The chip type must be a Spy, since the engine list is
  // cleared here.
  template <class Chip = Spy<ssym2610_fmsyn>>
  std::unique_ptr<Chip> OnDevice(const Roms* roms = nullptr, int kind = SS_DEV_YM2610) {
    ssSetDirectDeviceManager(&manager_);
    if (!device_) device_ = log_.device = manager_.AddDevice(kind, kClock);
    auto chip = std::make_unique<Chip>(1, 2, ssTaskChipSettings());
    if (roms) chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), roms->a.data(), roms->a.size(), roms->b.data(), roms->b.size());
    else chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    // Init writes registers too; both logs are emptied so that a test sees only its own writes.
    Sent();
    chip->engine.clear();
    return chip;
  }
};

}  // namespace

TEST_F(YM2610RealChip, AsksForAYM2610ThenAYM2610B) {
  ssSetDirectDeviceManager(&manager_);
  auto plain = Make(SS_ENGINE_FMSYN);
  // Must stop the test on failure, because the next check builds a range from the first two
  // entries.
  ASSERT_GE(manager_.asked.size(), 2u);
  EXPECT_EQ(Writes(manager_.asked.begin(), manager_.asked.begin() + 2),
            Writes({{SS_DEV_YM2610, int(kClock)}, {SS_DEV_YM2610B, int(kClock)}}));
  EXPECT_FALSE(plain->HasRealChip());
  // Gives the single fmsyn engine slot back before the loop makes another fmsyn chip.
  plain.reset();
  auto* b = manager_.AddDevice(SS_DEV_YM2610B, kClock);
  for (int engine : kEngines) {
    auto chip = Make(engine);
    EXPECT_EQ(chip->RealChip().GetDirectDevice(), b) << EngineName(engine);
    EXPECT_EQ(chip->GetChannelInfo(0)->real_chip, 1);
    EXPECT_EQ(chip->GetChannelInfo(7)->real_chip, 1) << "an ADPCM-A record";
    EXPECT_EQ(chip->GetChannelInfo(13)->real_chip, 1) << "the ADPCM-B record";
  }
  // One release for each chip of the loop. The first chip had no device to give back.
  EXPECT_EQ(manager_.released, 2);
}

// Start and address writes reach the engine unchanged so that it can follow the samples, while the
// ADPCM pan and level registers reach it as 0 to keep it silent. FM, SSG and key writes go to the
// device alone.
TEST_F(YM2610RealChip, DeviceGetsTheWritesAndTheEngineOnlyTheAdpcmFlags) {
  auto chip = OnDevice();
  // The last two fields are the writes expected on each side; an empty list means that nothing may
  // arrive there.
  struct Case {
    int reg, data;
    Writes device, engine;
  } cases[] = {
      {0x10, 0x80, {{0x10, 0x80}}, {{0x10, 0x80}}},
      {0x11, 0xC0, {{0x11, 0xC0}}, {{0x11, 0}}},
      {0x1B, 0xFF, {{0x1B, 0xFF}}, {{0x1B, 0}}},
      {0x19, 0x34, {{0x19, 0x34}}, {{0x19, 0x34}}},
      {0x27, 0x3F, {}, {}},
      {0x28, 0xF1, {{0x28, 0xF1}}, {}},
      {0xA1, 0x55, {{0xA1, 0x55}}, {}},
      {0x08, 0x0F, {{0x08, 0x0F}}, {}},
      {0x100, 0x01, {{0x100, 0x01}}, {{0x100, 0x01}}},
      {0x101, 0x3F, {{0x101, 0x3F}}, {{0x101, 0}}},
      {0x108, 0xDF, {{0x108, 0xDF}}, {{0x108, 0}}},
      {0x110, 0x01, {{0x110, 0x01}}, {{0x110, 0x01}}},
      {0x141, 0x10, {{0x141, 0x10}}, {}},
  };
  for (const Case& c : cases) {
    Reg(*chip, c.reg, c.data);
    EXPECT_EQ(Sent(), c.device) << std::hex << c.reg;
    EXPECT_EQ(chip->engine, c.engine) << std::hex << c.reg;
    chip->engine.clear();
  }
  // The timers stay this side: 0x27 loads them here, the busy bit comes
  // from the real chip.
  EXPECT_EQ(chip->GetControl(), 0x3F);
}

// With a device the engine's FM and SSG are silent while the ADPCM end
// flags on port 2 still follow the samples.
TEST_F(YM2610RealChip, EngineIsSilentButFlagsTheSampleEnds) {
  const Roms roms;
  for (int engine : kEngines) {
    // The two spies are unrelated types, so the chip is held through their common base.
    std::unique_ptr<ssYM2610> chip;
    if (engine == SS_ENGINE_FMX) chip = OnDevice<Spy<ssym2610_fmx>>(&roms);
    else chip = OnDevice(&roms);
    opnbtest::SineVoice(*chip, 0, 4, 1038);
    Regs(*chip, {{0x00, 0x40}, {0x08, 0x0F}, {0x07, 0x3E}});
    KeyAdpcmA(*chip, 2);
    EXPECT_EQ(Peak(RenderMix(*chip, kRate / 10)), 0.0) << EngineName(engine);
    // ADPCM-A channel index 2 reports its end in bit 2, hence 0x04.
    EXPECT_NE(chip->Read(2) & 0x04, 0) << EngineName(engine);
    Sent();
  }
}

TEST_F(YM2610RealChip, MutingResendsCarrierLevelsSsgAndDumps) {
  auto chip = OnDevice();
  // Channel 3 (part 2 slot 1) on algorithm 4: carriers 0x149 and 0x14D.
  Regs(*chip, {{0x1B1, 4}, {0x141, 0x11}, {0x145, 0x22}, {0x149, 0x33}, {0x14D, 0x44}});
  Sent();
  chip->SetMuteMask(1ull << 2);
  // All four operator levels are sent again, but only the two carriers become 127, the full
  // attenuation. The modulators keep their written values.
  EXPECT_EQ(Sent(), Writes({{0x141, 0x11}, {0x145, 0x22}, {0x149, 127}, {0x14D, 127}}));
  // Keys of the muted channel go off on the chip; an algorithm change sends
  // the changed carriers first.
  Reg(*chip, 0x28, 0xF5);
  EXPECT_EQ(Sent(), Writes({{0x28, 0x05}}));
  Reg(*chip, 0x1B1, 7);
  // Algorithm 7 turns the two modulators into carriers. They have to be silenced before the
  // algorithm write, or the muted channel could sound for a moment; 0x149 and 0x14D are at 127
  // already and are not repeated.
  EXPECT_EQ(Sent(), Writes({{0x141, 127}, {0x145, 127}, {0x1B1, 7}}));
  chip->SetMuteMask(0);
  // Unmuting restores the levels last written by the program, not the 127 last sent to the device.
  EXPECT_EQ(Sent(), Writes({{0x141, 0x11}, {0x145, 0x22}, {0x149, 0x33}, {0x14D, 0x44}}));
  // SSG B muted: register 7 with its tone and noise off, then its level.
  Regs(*chip, {{0x07, 0x38}, {0x09, 0x0C}});
  Sent();
  chip->SetMuteMask(1ull << 5);
  // SSG B owns bits 1 and 4 of register 7, so 0x38 | 0x12 gives 0x3A. The stored level goes out
  // unchanged here; only a later level write is turned into 0.
  EXPECT_EQ(Sent(), Writes({{0x07, 0x3A}, {0x09, 0x0C}}));
  Reg(*chip, 0x09, 0x0F);
  EXPECT_EQ(Sent(), Writes({{0x09, 0}}));
  // ADPCM-A 2 and ADPCM-B newly muted: a dump and a flag reset.
  chip->SetMuteMask((1ull << 5) | (1ull << 8) | (1ull << 13));
  // Bit 8 is record 7 + 1, the second ADPCM-A channel, so the dump is 0x80 | 0x02. SSG B was muted
  // before and causes no new writes.
  EXPECT_EQ(Sent(), Writes({{0x100, 0x82}, {0x1C, 0x80}, {0x1C, 0x00}}));
  Reg(*chip, 0x100, 0x03);
  Reg(*chip, 0x10, 0x80);
  // The muted channel's bit is taken out of the key-on, 0x03 becoming 0x01, and the ADPCM-B start
  // becomes 0.
  EXPECT_EQ(Sent(), Writes({{0x100, 0x01}, {0x10, 0}}));
}

TEST_F(YM2610RealChip, MonoForcesBothSidesOnLaterPansOnly) {
  auto chip = OnDevice();
  Reg(*chip, 0xB5, 0x40);
  Sent();
  chip->SetStereo(false);
  EXPECT_TRUE(Sent().empty());
  Regs(*chip, {{0xB6, 0x80}, {0x1B5, 0x00}, {0x11, 0x40}, {0x10C, 0x1F}, {0xA1, 0x12}});
  // Mono sets both side bits and leaves the rest alone: 0x1F becomes 0xDF. 0xA1 holds no pan and
  // passes unchanged.
  EXPECT_EQ(Sent(), Writes({{0xB6, 0xC0}, {0x1B5, 0xC0}, {0x11, 0xC0}, {0x10C, 0xDF}, {0xA1, 0x12}}));
  // The mirror keeps the value as written, so the forcing affects only what the device gets.
  EXPECT_EQ(chip->GetRegister(0xB6), 0x80);
  chip->SetStereo(true);
  Reg(*chip, 0xB6, 0x80);
  EXPECT_EQ(Sent(), Writes({{0xB6, 0x80}}));
}

TEST_F(YM2610RealChip, StreamModulePlaysFmAndSsgWhileTheEngineKeepsTheAdpcm) {
  stream_.present_kinds = SS_REAL_OPN3L;
  ssRomeoStream::SetInstance(&stream_);
  auto chip = std::make_unique<Spy<ssym2610_fmsyn>>(1, 2, ssTaskChipSettings());
  chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  EXPECT_TRUE(chip->RealChip().IsRomeoBound());
  EXPECT_EQ(stream_.writes.back().second, 0x83);
  stream_.writes.clear();
  chip->engine.clear();
  Regs(*chip, {{0x12, 0x01}, {0x28, 0xF1}, {0xA1, 0x20}, {0x08, 0x0F}, {0x100, 0x01}, {0x141, 0x10}});
  EXPECT_EQ(chip->engine, Writes({{0x12, 0x01}, {0xA1, 0x20}, {0x100, 0x01}, {0x141, 0x10}}));
  // 0x12 (ADPCM-B) and part-2 0x00 (ADPCM-A) stay off the stream.
  EXPECT_EQ(stream_.writes.size(), 2u * 4u);
  EXPECT_EQ(chip->GetChannelInfo(0)->real_chip, 1);
  EXPECT_EQ(chip->GetChannelInfo(7)->real_chip, 0);
}

struct YM2610Upload : YM2610RealChip {
  void SetUp() override {
    // Drops the old task before the base SetUp resets the settings, so the reset and the hook both
    // apply to the new instance.
    ssSoundTask::DestroyInstance();
    YM2610RealChip::SetUp();
    ssSoundTaskHooks hooks;
    hooks.screen_progress = [this](const std::string& text, int done, int total) {
      progress.emplace_back(text, done, total);
    };
    ssSoundTask::GetInstance().SetHooks(hooks);
  }
  void TearDown() override {
    YM2610RealChip::TearDown();
    // The hook holds a pointer to this fixture, so the task must be destroyed before the fixture
    // is.
    ssSoundTask::DestroyInstance();
  }
  std::vector<std::tuple<std::string, int, int>> progress;
};

TEST_F(YM2610Upload, WritesBothRomsThroughTheMemoryRegisters) {
  auto chip = OnDevice();
  const std::vector<uint8_t> a = {1, 2, 3}, b = {9, 8};
  chip->UploadAdpcmToRealChip(a.data(), a.size(), b.data(), b.size(), ssSoundTask::GetInstance());
  // For each ROM the address registers 0x200 to 0x202 are zeroed, 0x203 selects ADPCM-A with 1 or
  // ADPCM-B with 0, and the bytes then go one by one to 0x204.
  EXPECT_EQ(Sent(), Writes({{0x200, 0}, {0x201, 0}, {0x202, 0}, {0x203, 1}, {0x204, 1}, {0x204, 2}, {0x204, 3},
                            {0x200, 0}, {0x201, 0}, {0x202, 0}, {0x203, 0}, {0x204, 9}, {0x204, 8}}));
  // One call at the start of each ROM and one per byte. ADPCM-B therefore starts at index 1 + 3 =
  // 4.
  ASSERT_EQ(progress.size(), 2u + 3u + 2u);
  EXPECT_EQ(progress[0], std::make_tuple(std::string("ADPCM-A"), 0, 3));
  EXPECT_EQ(progress[4], std::make_tuple(std::string("ADPCM-B"), 0, 2));
  // Only ADPCM-B; nothing without a device.
  chip->UploadAdpcmToRealChip(nullptr, 0, b.data(), b.size(), ssSoundTask::GetInstance());
  // Four set-up writes and two bytes: an empty ROM is skipped together with its set-up.
  EXPECT_EQ(Sent().size(), 6u);
  auto emulated = Make(SS_ENGINE_FMX);
  emulated->UploadAdpcmToRealChip(a.data(), a.size(), b.data(), b.size(), ssSoundTask::GetInstance());
  EXPECT_TRUE(Sent().empty());
}

TEST_F(YM2610Upload, AQuitRequestStopsBeforeTheFirstByte) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ASSERT_TRUE(task.Init(nullptr));
  task.Shutdown();
  ASSERT_TRUE(task.IsQuitRequested());
  auto chip = OnDevice();
  const std::vector<uint8_t> a(100, 7), b(100, 8);
  chip->UploadAdpcmToRealChip(a.data(), a.size(), b.data(), b.size(), task);
  // The ADPCM-A set-up has already gone out when the quit request is seen; no data follows, and
  // ADPCM-B is not begun at all.
  EXPECT_EQ(Sent(), Writes({{0x200, 0}, {0x201, 0}, {0x202, 0}, {0x203, 1}}));
}
