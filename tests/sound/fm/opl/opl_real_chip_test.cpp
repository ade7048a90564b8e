/*
 * Drives the YM3812 and YM3526 front ends against fake sound hardware and compares the exact calls
 * and writes that come out. A test first makes hardware available, through present_kinds or
 * AddDevice, and then calls Init, which is where the chip looks for it. From then on register
 * writes split: sound goes to the hardware, the timers stay in the emulated core, and the channel
 * records still follow the keys. Muting changes levels and key bits on the way out, so the tests
 * check both what is sent and what is restored later.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "classic/sound/opl.h"
#include "sound/fm/ym3526.h"
#include "sound/fm/ym3812.h"
#include "tests/sound/fm/opl/opl_fixture.h"

using namespace opltest;

namespace {

using Writes = std::vector<std::pair<int, int>>;

// A chip calls the stream again when it is destroyed, so the returned pointer has to die in the
// test body, before TearDown takes the fake out.
struct OplRealChip : RealHardware {
  // A YM3812 on stream module 1 (real-chip number 1).
  std::unique_ptr<ssYM3812> StreamChip() {
    stream.present_kinds = SS_REAL_OPL3;
    auto chip = std::make_unique<ssYM3812>(kTimerA, kTimerB, 0);
    EXPECT_TRUE(chip->Init(kClock, kRate, 1));
    // Drops what Init itself wrote, so that a test compares only the writes it causes.
    stream.writes.clear();
    return chip;
  }
};

// An OPL3 divides its clock by 288 where an OPL2 divides by 72, so 4 * 3579545 = 14318180 Hz keeps
// the sample rate and the pitch.
TEST_F(OplRealChip, StreamModuleRunsAtFourTimesTheClockAndIsGivenBack) {
  stream.present_kinds = SS_REAL_OPL3;
  {
    ssYM3812 chip(kTimerA, kTimerB, 0);
    ASSERT_TRUE(chip.Init(kClock, kRate, 3));  // module index 2
    EXPECT_TRUE(chip.IsStreamBound());
    ASSERT_EQ(stream.calls.size(), 2u);
    EXPECT_EQ(stream.calls[0].op, "select-opl-clock");
    EXPECT_EQ(stream.calls[0].a, int(4 * kClock));
    EXPECT_EQ(stream.calls[0].b, 2);
    EXPECT_EQ(stream.calls[1].op, "reset");
    EXPECT_EQ(stream.calls[1].a, SS_REAL_OPL3);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(chip.GetChannelInfo(i)->real_chip, 1) << i;
    Reg(chip, 0x20, 0x01);
    EXPECT_EQ(stream.writes, (Writes{{0x20A, 0x20}, {0x20C, 0x01}}));  // module 2's port codes
    // The closing brace destroys the chip; with the log emptied here, the two calls checked below
    // can come only from the destructor.
    stream.calls.clear();
  }
  ASSERT_EQ(stream.calls.size(), 2u);
  EXPECT_EQ(stream.calls[0].op, "reset");
  EXPECT_EQ(stream.calls[1].op, "close-chip");
  EXPECT_EQ(stream.calls[1].a, SS_REAL_OPL3);
  EXPECT_EQ(stream.calls[1].b, 2);
}

// Real-chip number 0 turns the stream module down even though one is present; the second chip
// finds none because present_kinds is 0 by the time of its Init.
TEST_F(OplRealChip, NoModuleWithoutARealChipNumberOrAnAnswer) {
  stream.present_kinds = SS_REAL_OPL3;
  ssYM3812 none(kTimerA, kTimerB, 0);
  ASSERT_TRUE(none.Init(kClock, kRate, 0));
  EXPECT_FALSE(none.HasRealChip());
  stream.present_kinds = 0;
  ssYM3526 absent(kTimerA, kTimerB);
  ASSERT_TRUE(absent.Init(kClock, kRate));
  EXPECT_FALSE(absent.HasRealChip());
  // 0x30 is the key bit 0x20 plus block 4, enough to key the carrier in the core.
  Reg(absent, 0xB0, 0x30);
  EXPECT_TRUE(stream.writes.empty());
  EXPECT_EQ(absent.GetCore()->channels[0].slots[1].key_sources, OPL_KEY_CHANNEL);  // the core plays
}

TEST_F(OplRealChip, KeyOnReachesTheViewAndTheChipButNotTheCore) {
  auto chip = StreamChip();
  Reg(*chip, 0xA0, 0x44);
  Reg(*chip, 0xB0, 0x30);
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 255);
  EXPECT_EQ(stream.RegisterWrites(), (Writes{{0xA0, 0x44}, {0xB0, 0x30}}));
  const opl_chip_state* core = chip->GetCore();
  EXPECT_EQ(core->channels[0].freq_word, 0x44u);  // 0xA0 arrived, 0xB0 did not
  EXPECT_EQ(core->channels[0].slots[1].key_sources, 0u);
  // Of 0xBD the core gets only the LFO depths: no rhythm key.
  Reg(*chip, 0xBD, 0xFF);
  // The hardware gets 0xFF whole. In the core bit 7 becomes tremolo_deep 0x80 and bit 6 becomes
  // vibrato_deep 8, while the rhythm bit 0x20 and the five key bits are dropped, or the drums
  // would sound twice.
  EXPECT_EQ(stream.RegisterWrites().back(), (std::pair{0xBD, 0xFF}));
  EXPECT_EQ(core->rhythm, 0);
  EXPECT_EQ(core->tremolo_deep, 0x80);
  EXPECT_EQ(core->vibrato_deep, 8);
  EXPECT_EQ(chip->GetChannelInfo(ssOPLChip::kBD)->status, 255);
}

TEST_F(OplRealChip, TimerRegistersNeverReachTheHardware) {
  auto chip = StreamChip();
  Reg(*chip, 0x02, 0xFF);
  Reg(*chip, 0x03, 0x80);
  Reg(*chip, 0x04, 0x03);
  Reg(*chip, 0x04, 0x80);
  EXPECT_TRUE(stream.writes.empty());
  // Timer A counts 256 - 0xFF = 1 step of 4 samples, and timer B 256 - 0x80 = 128 steps of 16. A
  // sample is 72 clocks, so timer A's period is 288 / 3579545 s, about 80 microseconds. The last
  // write, 0x80, clears flags and leaves the timers running.
  EXPECT_EQ(chip->GetCore()->timer_count[0], 4u);
  EXPECT_EQ(chip->GetCore()->timer_count[1], 128u * 16);
  EXPECT_TRUE(chip->GetTimerA()->enabled);
  EXPECT_DOUBLE_EQ(chip->GetTimerA()->period, 4 * 72.0 / kClock);
}

TEST_F(OplRealChip, MutedChannelLevelsAreSilencedAndRestored) {
  auto chip = StreamChip();
  Reg(*chip, 0x40, 0x52);
  Reg(*chip, 0x43, 0x05);
  Reg(*chip, 0xA0, 0x44);
  stream.writes.clear();
  chip->SetMuteMask(1);  // FM channel 1
  // 0x3F is the full attenuation. It replaces the whole byte, so the key scale bit 0x40 of the
  // 0x52 written earlier is lost on the chip and must come back from the mirror.
  EXPECT_EQ(stream.RegisterWrites(), (Writes{{0x40, 0x3F}, {0x43, 0x3F}}));
  EXPECT_EQ(chip->GetCore()->mute_mask, 1u);
  stream.writes.clear();
  Reg(*chip, 0x43, 0x07);  // written while muted
  // 0x31 without the key bit 0x20 is 0x11: block and frequency still pass, so the pitch is right
  // after unmuting.
  Reg(*chip, 0xB0, 0x31);  // the key bit is cleared
  EXPECT_EQ(stream.RegisterWrites(), (Writes{{0x43, 0x3F}, {0xB0, 0x11}}));
  stream.writes.clear();
  chip->SetMuteMask(0);
  // 0x43 comes back as 0x07, the value written during the mute, which shows that the mirror keeps
  // the program's value and not the 0x3F that was sent.
  EXPECT_EQ(stream.RegisterWrites(), (Writes{{0x40, 0x52}, {0x43, 0x07}}));
}

TEST_F(OplRealChip, RhythmModeDecidesWhichMuteBitMasksAnOperator) {
  // Register 0x51 is channel 8's modulator, the hi-hat in rhythm mode.
  struct Case {
    int bd;
    int mute_bit;
    // 0x3F if the mute bit covers the operator in this mode, otherwise the 0x10 that was written.
    int sent;
  } cases[] = {{0x20, 13, 0x3F}, {0x20, 7, 0x10}, {0x00, 7, 0x3F}, {0x00, 13, 0x10}};
  for (const Case& c : cases) {
    auto chip = StreamChip();
    Reg(*chip, 0xBD, c.bd);
    // Setting the mask can resend level registers, so the log is cleared after it and not before.
    chip->SetMuteMask(uint64_t(1) << c.mute_bit);
    stream.writes.clear();
    Reg(*chip, 0x51, 0x10);
    EXPECT_EQ(stream.RegisterWrites(), (Writes{{0x51, c.sent}})) << c.bd << " " << c.mute_bit;
  }
}

TEST_F(OplRealChip, RhythmKeysOfMutedVoicesAreClearedOnlyInRhythmMode) {
  auto chip = StreamChip();
  // Bits 9 to 13.
  chip->SetMuteMask(0x3E00);  // every rhythm voice
  stream.writes.clear();
  Reg(*chip, 0xBD, 0x1F);  // rhythm mode off: unchanged
  Reg(*chip, 0xBD, 0x3F);
  EXPECT_EQ(stream.RegisterWrites(), (Writes{{0xBD, 0x1F}, {0xBD, 0x20}}));
  chip->SetMuteMask(0x3E00 & ~(1u << ssOPLChip::kSD));
  stream.writes.clear();
  Reg(*chip, 0xBD, 0x3F);
  // With the snare audible its key bit 0x08 survives next to the rhythm bit: 0x20 | 0x08 = 0x28.
  EXPECT_EQ(stream.RegisterWrites(), (Writes{{0xBD, 0x28}}));
}

TEST_F(OplRealChip, MuteChangesResendTheVoicesLevelRegisters) {
  // (0xBD, mute bit, what goes out when it is set); clearing it again sends
  // the same registers with their mirror values.
  struct Case {
    int bd, bit;
    Writes muted;
  } cases[] = {
      {0x00, 4, {{0x49, 0x3F}, {0x4C, 0x3F}}},
      {0x00, 8, {{0x52, 0x3F}, {0x55, 0x3F}}},
      {0x20, 8, {{0x52, 0x12}, {0x55, 0x15}}},  // in rhythm mode these are TOM and TC
      {0x20, 9, {{0x50, 0x3F}, {0x53, 0x3F}}},
      {0x20, 10, {{0x54, 0x3F}}},
      {0x20, 11, {{0x52, 0x3F}}},
      {0x20, 12, {{0x55, 0x3F}}},
      {0x20, 13, {{0x51, 0x3F}}},
  };
  for (const Case& c : cases) {
    auto chip = StreamChip();
    // Each level register gets its own offset as value, 0x52 holding 0x12 for example, so a
    // restored value also tells which register it belongs to.
    for (int r = 0x40; r <= 0x55; ++r) Reg(*chip, r, r - 0x40);
    Reg(*chip, 0xBD, c.bd);
    stream.writes.clear();
    chip->SetMuteMask(uint64_t(1) << c.bit);
    EXPECT_EQ(stream.RegisterWrites(), c.muted) << c.bd << " " << c.bit;
    stream.writes.clear();
    chip->SetMuteMask(0);
    Writes restored;
    for (const auto& w : c.muted) restored.emplace_back(w.first, w.first - 0x40);
    EXPECT_EQ(stream.RegisterWrites(), restored) << c.bd << " " << c.bit;
  }
}

// No device is added, so each question is answered with no and the search runs through its whole
// list.
TEST_F(OplRealChip, DirectDeviceKindsAreAskedInOrder) {
  struct Case {
    bool opl2;
    std::vector<std::pair<int, uint32_t>> asked;
  } cases[] = {
      {false, {{11, kClock}, {15, kClock}, {8, kClock}, {9, 4 * kClock}}},
      {true, {{8, kClock}, {11, kClock}, {9, 4 * kClock}}},
  };
  for (const Case& c : cases) {
    devices.asked.clear();
    std::unique_ptr<ssOPLChip> chip;
    if (c.opl2) {
      // Init takes different arguments in the two classes, so it is called through the derived
      // pointer before the base pointer takes ownership.
      auto* p = new ssYM3812(kTimerA, kTimerB, 0);
      p->Init(kClock, kRate, 0);
      chip.reset(p);
    } else {
      auto* p = new ssYM3526(kTimerA, kTimerB);
      p->Init(kClock, kRate);
      chip.reset(p);
    }
    EXPECT_EQ(devices.asked, c.asked) << c.opl2;
    EXPECT_EQ(chip->GetDirectDevice(), nullptr);
  }
}

TEST_F(OplRealChip, AnOpl3DeviceIsPutInOpl2ModeAndGetsEveryWrite) {
  ssRecordingDirectDevice* opl3 = devices.AddDevice(SS_DEV_YMF262, 4 * kClock);
  {
    ssYM3526 chip(kTimerA, kTimerB);
    ASSERT_TRUE(chip.Init(kClock, kRate));
    ASSERT_EQ(chip.GetDirectDevice(), opl3);
    // Clearing bit 0 of 0x105 switches the OPL3's extended mode off.
    EXPECT_EQ(opl3->writes, (Writes{{0x105, 0x00}}));
    EXPECT_EQ(chip.GetChannelInfo(13)->real_chip, 1);
    Reg(chip, 0xB0, 0x2A);
    Reg(chip, 0x04, 0x01);
    chip.SetMuteMask(1);
    // The timer write to 0x04 is missing here. The mute sends 0x3F to both operators although
    // their levels were never written.
    EXPECT_EQ(opl3->writes, (Writes{{0x105, 0x00}, {0xB0, 0x2A}, {0x40, 0x3F}, {0x43, 0x3F}}));
    EXPECT_EQ(chip.GetCore()->channels[0].slots[0].key_sources, 0u);
    EXPECT_TRUE(chip.GetTimerA()->enabled);  // the core still runs the timers
  }
  EXPECT_EQ(devices.released, 1);
}

TEST_F(OplRealChip, TheFirstFreeKindIsTaken) {
  // The YM3812 is added first, so the choice below cannot come from the order of adding.
  devices.AddDevice(SS_DEV_YM3812, kClock);
  ssRecordingDirectDevice* y8950 = devices.AddDevice(SS_DEV_Y8950, kClock);
  ssYM3526 chip(kTimerA, kTimerB);
  ASSERT_TRUE(chip.Init(kClock, kRate));
  EXPECT_EQ(chip.GetDirectDevice(), y8950);  // kind 15 comes before kind 8
}

}  // namespace
