/*
 * Checks the Y8950 front end in its three setups: core alone, stream module for FM with ADPCM in
 * the core, and a direct device that plays both. The hardware is made available before Make,
 * because Init binds it; writes made through Reg are then compared with the fake's log and with
 * the core's state. With a device, the core still runs the timers and a silent ADPCM unit, so that
 * status reads keep working. The upload tests pass sample memory through the device's data
 * register and check progress reports and early stops.
 */
#include "sound/fm/y8950.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "classic/sound/opl.h"
#include "tests/sound/fm/opl/opl_fixture.h"
#include "tests/support/deltat_encoder.h"

using namespace opltest;

namespace {

using Writes = std::vector<std::pair<int, int>>;

struct Y8950 : RealHardware {
  // The chip gets a raw pointer to these 32 KiB, so the vector must keep its size while a chip
  // lives.
  std::vector<uint8_t> memory = std::vector<uint8_t>(0x8000, 0);

  std::unique_ptr<ssY8950> Make(int side = 0) {
    auto chip = std::make_unique<ssY8950>(kTimerA, kTimerB, side);
    EXPECT_TRUE(chip->Init(kClock, kRate, memory.data(), uint32_t(memory.size())));
    stream.writes.clear();
    return chip;
  }
  // Has to come before Make, since the chip looks for a device in Init.
  ssRecordingDirectDevice* AddDevice() { return devices.AddDevice(SS_DEV_Y8950, kClock); }
  // Plays `bytes` from address 0 at delta-N 0x8000 and level 255.
  static void StartAdpcm(ssY8950& chip, uint32_t bytes) {
    // The stop address is in units of 4 bytes: 0x100 bytes give 0x40, sent as low byte 0x40 and
    // high byte 0. The control write 0xA0 starts playback from memory, so it comes last, after
    // addresses, step and level.
    const int stop = int(bytes / 4);
    for (auto [r, v] : {std::pair{0x08, 0x00}, {0x09, 0x00}, {0x0A, 0x00}, {0x0B, stop & 0xFF}, {0x0C, stop >> 8},
                        {0x10, 0x00}, {0x11, 0x80}, {0x12, 0xFF}, {0x07, 0xA0}})
      Reg(chip, r, v);
  }
};

TEST_F(Y8950, WithoutHardwareTheCorePlaysTheAdpcmFromTheDriversMemory) {
  const auto e = deltat_test::Encode(deltat_test::TwoTones(2048, 14000, 40.0, 4000, 7.7));
  std::copy(e.bytes.begin(), e.bytes.end(), memory.begin());
  auto chip = Make();
  StartAdpcm(*chip, uint32_t(e.bytes.size()));
  EXPECT_EQ(chip->GetChannelInfo(ssOPLChip::kADPCM)->status, 255);
  const auto x = Render(*chip, 2048);
  EXPECT_GT(sigtest::PeakToPeak(x), 3000.0);
  // Delta-N 0x8000 moves half an ADPCM sample per chip sample, so 2048 samples take about 4096
  // chip samples, or 82 ms at clock / 72. The two renders cover 6144 frames, about 139 ms.
  Render(*chip, 4096);  // past the end
  EXPECT_EQ(chip->Read(0) & 0x18, 0x18);  // end of sample and buffer ready
  chip->SetMuteMask(uint64_t(1) << ssOPLChip::kADPCM);
  // The first run has ended, so it is started again; otherwise the silence would prove nothing
  // about the mute bit.
  StartAdpcm(*chip, uint32_t(e.bytes.size()));
  EXPECT_EQ(sigtest::PeakToPeak(Render(*chip, 2048)), 0.0);
}

TEST_F(Y8950, StreamModuleGetsOnlyTheFmPart) {
  stream.present_kinds = SS_REAL_OPL3;
  auto chip = Make();
  ASSERT_TRUE(chip->IsStreamBound());
  for (int r = 0x00; r < 0x20; ++r) Reg(*chip, r, 0xFF);
  // 0x00-0x01, 0x05-0x06, 0x13-0x14 and 0x1A-0x1F as written; 0x08 only its
  // CSM and note-select bits.
  Writes expected;
  // The registers left out include the timers at 0x02-0x04 and the ADPCM unit's 0x07 and
  // 0x09-0x12, which stay with the core.
  for (int r : {0x00, 0x01, 0x05, 0x06}) expected.emplace_back(r, 0xFF);
  expected.emplace_back(0x08, 0xC0);
  for (int r : {0x13, 0x14, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F}) expected.emplace_back(r, 0xFF);
  EXPECT_EQ(stream.RegisterWrites(), expected);
  // The core keeps the ADPCM channel and never keys FM.
  Reg(*chip, 0x04, 0x80);
  StartAdpcm(*chip, 0x100);
  EXPECT_EQ(chip->GetCore()->delta_t->portstate & 0xA0, 0xA0);
  Reg(*chip, 0xB0, 0x30);
  EXPECT_EQ(chip->GetCore()->channels[0].slots[1].key_sources, 0u);
  EXPECT_EQ(chip->GetChannelInfo(0)->real_chip, 1);
  EXPECT_EQ(chip->GetChannelInfo(ssOPLChip::kADPCM)->real_chip, 0);  // still played by the core
}

TEST_F(Y8950, StreamModuleIsResetWhenTheChipGoes) {
  stream.present_kinds = SS_REAL_OPL3;
  {
    auto chip = Make();
    ASSERT_EQ(stream.Count("select-opl-clock"), 1u);
    EXPECT_EQ(stream.calls[0].a, int(4 * kClock));
    EXPECT_EQ(stream.calls[0].b, 0);
    stream.calls.clear();
  }
  // The YM3812 also sends close-chip at this point; this class stops after the reset.
  ASSERT_EQ(stream.calls.size(), 1u);  // reset, but the modules are not released
  EXPECT_EQ(stream.calls[0].op, "reset");
  EXPECT_EQ(stream.calls[0].a, SS_REAL_OPL3);
}

// The device's addresses are the program's shifted left by 3, and a stop address also gets its low
// three bits set. Start 0x0210 becomes 0x1080, and stop 0x0045 becomes 0x0228 | 7 = 0x022F. The
// shift carries bits from the low byte into the high one, so writing either half sends both.
TEST_F(Y8950, DeviceGetsAddressesInItsOwnUnits) {
  ssRecordingDirectDevice* dev = AddDevice();
  auto chip = Make();
  ASSERT_EQ(chip->GetDirectDevice(), dev);
  struct Step {
    int reg, value;
    Writes sent;
  } steps[] = {
      {0x0A, 0x00, {{0x09, 0x00}, {0x0A, 0x00}}},
      {0x09, 0x10, {{0x09, 0x80}, {0x0A, 0x00}}},
      {0x0A, 0x02, {{0x09, 0x80}, {0x0A, 0x10}}},
      {0x0B, 0x00, {{0x0B, 0x07}, {0x0C, 0x00}}},
      {0x0C, 0x00, {{0x0B, 0x07}, {0x0C, 0x00}}},
      {0x0B, 0x45, {{0x0B, 0x2F}, {0x0C, 0x02}}},
      {0x08, 0xFF, {{0x08, 0xFC}}},
      {0x10, 0x34, {{0x10, 0x34}}},
      {0xB0, 0x30, {{0xB0, 0x30}}},
  };
  // The steps share one chip and build on each other: the third sends 0x80 for the low byte
  // because the second wrote 0x10 there.
  for (const Step& s : steps) {
    dev->writes.clear();
    Reg(*chip, s.reg, s.value);
    EXPECT_EQ(dev->writes, s.sent) << s.reg << " " << s.value;
  }
  EXPECT_EQ(chip->GetChannelInfo(ssOPLChip::kADPCM)->real_chip, 1);
}

TEST_F(Y8950, DeviceTakesTheSoundAndTheCoreKeepsTimersAndFlags) {
  AddDevice();
  auto chip = Make();
  opl_chip_state* core = chip->GetCore();
  // FM registers stay out of the core.
  Reg(*chip, 0x20, 0x0F);
  Reg(*chip, 0xB0, 0x30);
  // Still the value from before the write; 0x0F would have changed it.
  EXPECT_EQ(core->channels[0].slots[0].multiple, 1);
  EXPECT_EQ(core->channels[0].slots[0].key_sources, 0u);
  // The timer counts reach the core, so the program keeps its tempo.
  Reg(*chip, 0x02, 0xFF);
  Reg(*chip, 0x03, 0xF0);
  Reg(*chip, 0x04, 0x03);
  EXPECT_DOUBLE_EQ(chip->GetTimerA()->period, 4 * 72.0 / kClock);
  // 256 - 0xF0 = 16 steps of 16 samples, about 5.1 ms.
  EXPECT_DOUBLE_EQ(chip->GetTimerB()->period, 16 * 16 * 72.0 / kClock);
  EXPECT_EQ(chip->OnTimerA(), 1);
  EXPECT_EQ(chip->Read(0) & 0x40, 0x40);
  // The ADPCM unit runs in the core at level 0, for its end and ready flags.
  Reg(*chip, 0x04, 0x80);
  StartAdpcm(*chip, 0x40);
  // Core register 0x0B is chip register 0x12 counted from 0x07. StartAdpcm wrote 255 there, but
  // the core gets 0 so that it doesn't play along with the device.
  EXPECT_EQ(core->delta_t->reg[0x0B], 0);
  EXPECT_EQ(core->delta_t->portstate & 0xA0, 0xA0);
  // The core's ADPCM unit moves on only while rendering. 0x40 bytes are 128 samples, some 256 chip
  // samples at this step, so 2000 frames run well past the end.
  Render(*chip, 2000);
  EXPECT_EQ(chip->Read(0) & 0x10, 0x10);
}

TEST_F(Y8950, AdpcmLevelFollowsTheAdpcmMuteBit) {
  ssRecordingDirectDevice* dev = AddDevice();
  auto chip = Make();
  Reg(*chip, 0x12, 0x40);
  EXPECT_EQ(dev->writes.back(), (std::pair{0x12, 0x40}));
  EXPECT_EQ(chip->GetCore()->delta_t->reg[0x0B], 0);  // the core got (port, 0)
  dev->writes.clear();
  chip->SetMuteMask(uint64_t(1) << ssOPLChip::kADPCM);
  EXPECT_EQ(dev->writes, (Writes{{0x12, 0x00}}));
  // While muted the device gets 0, but 0x50 is remembered and is what unmuting sends, not the
  // older 0x40.
  Reg(*chip, 0x12, 0x50);
  EXPECT_EQ(dev->writes.back(), (std::pair{0x12, 0x00}));
  dev->writes.clear();
  chip->SetMuteMask(0);
  EXPECT_EQ(dev->writes, (Writes{{0x12, 0x50}}));
}

// Side 8 puts the chip on the right: the output format and the pan of all 15 records follow from
// it.
TEST_F(Y8950, RecordsAndSide) {
  auto chip = Make(8);
  EXPECT_EQ(chip->GetName(), "Y8950");
  EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_MONO32_RIGHT);
  ASSERT_EQ(chip->GetChannelCount(), 15);
  EXPECT_EQ(chip->GetChannelInfo(15), nullptr);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(chip->GetChannelInfo(i)->pan, 19) << i;
    EXPECT_EQ(chip->GetChannelInfo(i)->flags, 0x8008u) << i;
    EXPECT_EQ(chip->GetChannelInfo(i)->real_chip, 0) << i;
  }
  EXPECT_STREQ(chip->GetChannelInfo(0)->name, "Y8950 Ch1");
  EXPECT_STREQ(chip->GetChannelInfo(12)->name, "Y8950 RHY-TC");
  EXPECT_STREQ(chip->GetChannelInfo(14)->name, "Y8950 ADPCM");
  EXPECT_EQ(chip->GetChannelInfo(14)->levels[1], 0);
  EXPECT_EQ(chip->Read(0), 0x88);  // buffer ready after reset, unchanged by the read
}

TEST_F(Y8950, AdpcmRecordFollowsControlAndLevel) {
  auto chip = Make();
  ssChannelInfo& info = *chip->GetChannelInfo(ssOPLChip::kADPCM);
  struct Step {
    int reg, value;
    // A start bit gives 255 and a reset bit 0x80. Writing 0x00 changes nothing, which is why it
    // appears twice, once after each of them.
    uint8_t status;
  } steps[] = {{0x07, 0x80, 255}, {0x07, 0x00, 255}, {0x07, 0x01, 0x80}, {0x07, 0x00, 0x80}, {0x07, 0xA0, 255}};
  for (const Step& s : steps) {
    Reg(*chip, s.reg, s.value);
    EXPECT_EQ(info.status, s.status) << s.value;
  }
  Reg(*chip, 0x12, 0xC8);
  // The record holds half the register's value: 0xC8 is 200, giving 100 on both sides.
  EXPECT_EQ(info.levels[0], 100);
  EXPECT_EQ(info.levels[1], 100);
}

struct Y8950Upload : Y8950 {
  void SetUp() override {
    // Comes before the base SetUp, which stores the output rate in the task instance; destroying
    // it afterwards would lose the rate.
    ssSoundTask::DestroyInstance();
    Y8950::SetUp();
    ssSoundTaskHooks hooks;
    // The hook captures this fixture, so TearDown must destroy the task before the fixture goes
    // away.
    hooks.screen_progress = [this](const std::string& text, int done, int total) {
      progress.emplace_back(text, done, total);
    };
    ssSoundTask::GetInstance().SetHooks(hooks);
  }
  void TearDown() override {
    Y8950::TearDown();
    ssSoundTask::DestroyInstance();
  }
  std::vector<std::tuple<std::string, int, int>> progress;
  // What the device gets ahead of the data: ADPCM reset, flags cleared, then 0x60 for writing to
  // memory, and an address range from 0 to 0xFFFF.
  static inline const Writes kSetup = {{0x07, 0x01}, {0x04, 0x00}, {0x04, 0x80}, {0x07, 0x60}, {0x08, 0x00},
                                       {0x09, 0x00}, {0x0A, 0x00}, {0x0B, 0xFF}, {0x0C, 0xFF}};
};

TEST_F(Y8950Upload, WritesTheMemoryThroughTheDataRegister) {
  ssRecordingDirectDevice* dev = AddDevice();
  auto chip = Make();
  dev->writes.clear();
  const uint8_t data[3] = {0x12, 0x34, 0x56};
  chip->UploadAdpcmToRealChip(data, 3, ssSoundTask::GetInstance());
  Writes expected = kSetup;
  for (uint8_t b : data) expected.emplace_back(0x0F, b);
  // A completed upload ends by clearing the flags and leaving the memory write mode. An upload
  // that is stopped sends neither write.
  expected.emplace_back(0x04, 0x80);
  expected.emplace_back(0x07, 0x00);
  EXPECT_EQ(dev->writes, expected);
  using P = std::tuple<std::string, int, int>;
  // The first report comes from beginning the progress, the other three from the bytes, each with
  // its index counted from 0, so 3 of 3 is never reported.
  EXPECT_EQ(progress, (std::vector<P>{{"ADPCM", 0, 3}, {"ADPCM", 0, 3}, {"ADPCM", 1, 3}, {"ADPCM", 2, 3}}));
}

TEST_F(Y8950Upload, NothingWithoutADevice) {
  auto chip = Make();
  const uint8_t data[2] = {1, 2};
  // Without a device the upload returns before it begins a progress, so nothing is shown on
  // screen.
  chip->UploadAdpcmToRealChip(data, 2, ssSoundTask::GetInstance());
  EXPECT_TRUE(progress.empty());
}

TEST_F(Y8950Upload, AQuitRequestStopsBeforeTheFirstByte) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ASSERT_TRUE(task.Init(nullptr));
  // Shutdown leaves the quit request set, and the upload sees it through the task it is given as
  // its progress.
  task.Shutdown();
  ASSERT_TRUE(task.IsQuitRequested());
  ssRecordingDirectDevice* dev = AddDevice();
  auto chip = Make();
  dev->writes.clear();
  const uint8_t data[4] = {1, 2, 3, 4};
  chip->UploadAdpcmToRealChip(data, 4, task);
  EXPECT_EQ(dev->writes, kSetup);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), std::make_tuple(std::string("ADPCM"), 0, 4));
}

// A progress that asks to quit once the upload has reported `quit_after`
// bytes.
struct QuittingProgress : ssUploadProgress {
  int quit_after = 0;
  int reported = 0;
  void BeginProgress(const std::string&, int) override {}
  // The upload passes the index of the byte, so one is added to get a count.
  void SetProgress(int done) override { reported = done + 1; }
  bool IsQuitRequested() const override { return reported >= quit_after; }
};

TEST_F(Y8950Upload, AQuitRequestStopsWhereTheUploadStands) {
  ssRecordingDirectDevice* dev = AddDevice();
  auto chip = Make();
  dev->writes.clear();
  const uint8_t data[4] = {1, 2, 3, 4};
  QuittingProgress quitting;
  // The request is checked before each byte: reported is 0 and then 1 for the first two, which go
  // out, and reaches 2 before the third, which does not.
  quitting.quit_after = 2;
  chip->UploadAdpcmToRealChip(data, 4, quitting);
  Writes expected = kSetup;
  expected.emplace_back(0x0F, 1);
  expected.emplace_back(0x0F, 2);
  EXPECT_EQ(dev->writes, expected);
}

}  // namespace
