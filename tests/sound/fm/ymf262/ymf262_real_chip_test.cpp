/*
 * Checks what a YMF262 sends to real hardware, either a module on the recording stream or a direct
 * device, and what stays in the software core. Hardware has to be announced before Init, which
 * does the binding. After that each register write is split: sound registers go to the hardware
 * with muting applied, timers run in the core, and key-ons are withheld from the core so that a
 * note is not played twice. Muting works by sending levels again and by clearing key bits in later
 * writes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "classic/sound/ymf262.h"
#include "hwout/direct_device.h"
#include "sound/fm/ymf262.h"
#include "tests/sound/fm/opl/opl_fixture.h"
#include "tests/sound/fm/ymf262/opl3_fixture.h"

using opl3test::kClock;
using opl3test::kTimerA;
using opl3test::kTimerB;
using opl3test::Reg;

namespace {

using Writes = std::vector<std::pair<int, int>>;

struct Ymf262RealChip : opltest::RealHardware {
  // A YMF262 on the stream's OPL3 module 0.
  std::unique_ptr<ssYMF262> StreamChip() {
    stream.present_kinds = SS_REAL_OPL3;
    auto chip = std::make_unique<ssYMF262>(kTimerA, kTimerB);
    EXPECT_TRUE(chip->Init(kClock, 44100));
    // Init itself writes to the module, so both logs are cleared for the tests to see only their
    // own traffic.
    stream.writes.clear();
    stream.calls.clear();
    return chip;
  }
  // (full register, value) pairs of module 0: bank 1 through codes 11 and 13.
  Writes BankedWrites() const {
    Writes out;
    // Each register write is logged as two entries, address then data. Address code 11 with 0xA0
    // followed by code 13 with 0x44 becomes {0x1A0, 0x44}.
    for (size_t i = 0; i + 1 < stream.writes.size(); i += 2) {
      const auto [a, av] = stream.writes[i];
      const auto [d, dv] = stream.writes[i + 1];
      EXPECT_EQ(d, a + 2);  // address code 10 / 11, data code 12 / 13
      out.emplace_back((a == SS_PORT_OPL3_ADDRESS1 ? 0x100 : 0) + av, dv);
    }
    return out;
  }
};

TEST_F(Ymf262RealChip, StreamModuleIsOpenedAtTheClockAndGivenBack) {
  stream.present_kinds = SS_REAL_OPL3;
  {
    ssYMF262 chip(kTimerA, kTimerB);
    ASSERT_TRUE(chip.Init(kClock, 44100));
    EXPECT_TRUE(chip.IsStreamBound());
    ASSERT_EQ(stream.calls.size(), 3u);
    EXPECT_EQ(stream.calls[0].op, "open-chip");
    EXPECT_EQ(stream.calls[0].a, SS_REAL_OPL3);
    EXPECT_EQ(stream.calls[0].b, 0);
    EXPECT_EQ(stream.calls[1].op, "select-opl-clock");
    EXPECT_EQ(stream.calls[1].a, int(kClock));
    EXPECT_EQ(stream.calls[2].op, "reset");
    EXPECT_EQ(stream.calls[2].a, SS_REAL_OPL3);
    for (int i = 0; i < chip.GetChannelCount(); ++i) EXPECT_EQ(chip.GetChannelInfo(i)->real_chip, 1) << i;
    // Leaves only the calls of the destructor, which runs at the end of this block, for the checks
    // after it.
    stream.calls.clear();
  }
  ASSERT_EQ(stream.calls.size(), 2u);
  EXPECT_EQ(stream.calls[0].op, "reset");
  EXPECT_EQ(stream.calls[1].op, "close-chip");
  EXPECT_EQ(stream.calls[1].a, SS_REAL_OPL3);
}

TEST_F(Ymf262RealChip, BanksGoThroughTheirPortCodesAndTimersStayHome) {
  auto chip = StreamChip();
  Reg(*chip, 0x105, 0x01);
  Reg(*chip, 0x104, 0x3F);
  Reg(*chip, 0x1A0, 0x44);
  Reg(*chip, 0x02, 0xFF);  // timer registers are not sent
  Reg(*chip, 0x04, 0x01);
  Reg(*chip, 0x103, 0x10);
  Reg(*chip, 0x20, 0x01);
  EXPECT_EQ(BankedWrites(), (Writes{{0x105, 0x01}, {0x104, 0x3F}, {0x1A0, 0x44}, {0x20, 0x01}}));
  // The core still runs the timers.
  EXPECT_TRUE(chip->GetTimerA()->enabled);
  // The core holds the timer state, so the expiry and the status read work although the module was
  // never sent the timer writes.
  EXPECT_EQ(chip->OnTimerA(), 1);
  EXPECT_EQ(chip->Read(0), 0xC0);
}

TEST_F(Ymf262RealChip, CoreNeverKeysANoteWhileTheHardwarePlays) {
  auto chip = StreamChip();
  Reg(*chip, 0xA0, 0x44);
  Reg(*chip, 0xB0, 0x31);
  Reg(*chip, 0xBD, 0xFF);
  EXPECT_EQ(BankedWrites(), (Writes{{0xA0, 0x44}, {0xB0, 0x31}, {0xBD, 0xFF}}));
  const ymf262_chip_state* core = chip->GetCore();
  EXPECT_EQ(core->channels[0].freq_word, 0x44u);  // 0xA0 arrived, 0xB0 did not
  // A key-on in the core would sound the note a second time beside the hardware. Registers without
  // a key, such as 0xA0, are still passed on.
  EXPECT_EQ(core->channels[0].slots[1].key_sources, 0u);
  EXPECT_EQ(core->rhythm, 0);  // of 0xBD only the LFO depths
  EXPECT_EQ(core->tremolo_deep, 0x80);
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 255);  // the view still shows the key
}

TEST_F(Ymf262RealChip, MutingResendsLevelsAsSilenceAndClearsKeys) {
  auto chip = StreamChip();
  Reg(*chip, 0x105, 0x01);
  Reg(*chip, 0x48, 0x12);  // channel 4's operators
  Reg(*chip, 0x4B, 0x05);
  Reg(*chip, 0x149, 0x22);  // channel 14's first operator
  stream.writes.clear();
  chip->SetMuteMask(1u << 3);
  // Only the two operators of the muted channel are sent, at 0x3F, the greatest attenuation.
  EXPECT_EQ(BankedWrites(), (Writes{{0x48, 0x3F}, {0x4B, 0x3F}}));
  stream.writes.clear();
  Reg(*chip, 0xB3, 0x31);
  Reg(*chip, 0x1B3, 0x31);
  // The key bit 0x20 is removed for the muted channel, 0x31 becoming 0x11; the same channel of
  // bank 1 is not muted and passes unchanged.
  EXPECT_EQ(BankedWrites(), (Writes{{0xB3, 0x11}, {0x1B3, 0x31}}));
  stream.writes.clear();
  chip->SetMuteMask((1u << 13) | (1u << 3));
  // Channel 4 was muted before and is not repeated; only the channel whose mute changed is sent.
  EXPECT_EQ(BankedWrites(), (Writes{{0x149, 0x3F}, {0x14C, 0x3F}}));
  stream.writes.clear();
  chip->SetMuteMask(0);
  // The levels come back from the stored register values. 0x14C was never written, so it returns
  // as 0x00.
  EXPECT_EQ(BankedWrites(), (Writes{{0x48, 0x12}, {0x4B, 0x05}, {0x149, 0x22}, {0x14C, 0x00}}));
}

TEST_F(Ymf262RealChip, RhythmVoicesAndJoinedPairsMuteTheirOwnOperators) {
  auto chip = StreamChip();
  Reg(*chip, 0xBD, 0x3F);
  Reg(*chip, 0x51, 0x07);  // HH
  stream.writes.clear();
  chip->SetMuteMask(1u << ssYMF262::kHH);
  EXPECT_EQ(BankedWrites(), (Writes{{0x51, 0x3F}}));
  stream.writes.clear();
  Reg(*chip, 0xBD, 0x3F);
  // HH is bit 0 of 0xBD, so 0x3F goes out as 0x3E and the other four voices keep their keys.
  EXPECT_EQ(BankedWrites(), (Writes{{0xBD, 0x3E}}));  // HH key cleared
  EXPECT_EQ(chip->MaskForRealChip(0x52, 0x01), 0x01);  // TOM plays

  // A joined pair's second channel belongs to its first.
  Reg(*chip, 0x105, 0x01);
  Reg(*chip, 0x104, 0x01);
  chip->SetMuteMask(1u << 0);
  // Only channel 1 is in the mask, but bit 0 of 0x104 joins channel 4 to it, so operators of
  // channel 4 are silenced too.
  EXPECT_EQ(chip->MaskForRealChip(0x48, 0x00), 0x3F);  // channel 4's operator
  EXPECT_EQ(chip->MaskForRealChip(0x148, 0x00), 0x00);  // bank 1 is not joined
}

TEST_F(Ymf262RealChip, DirectDeviceTakesEveryRegisterByItsFullNumber) {
  ssRecordingDirectDevice* device = devices.AddDevice(SS_DEV_YMF262, kClock);
  ssYMF262 chip(kTimerA, kTimerB);
  ASSERT_TRUE(chip.Init(kClock, 44100));
  EXPECT_EQ(chip.GetDirectDevice(), device);
  EXPECT_FALSE(chip.IsStreamBound());
  EXPECT_EQ(devices.asked.front(), (std::pair<int, uint32_t>{SS_DEV_YMF262, kClock}));
  Reg(chip, 0x105, 0x01);
  Reg(chip, 0x1B0, 0x21);
  Reg(chip, 0x03, 0x80);
  EXPECT_EQ(device->writes, (Writes{{0x105, 0x01}, {0x1B0, 0x21}}));
  // 0x1B0 = 0x21 carries a key-on, which went to the device and must not reach the core.
  EXPECT_EQ(chip.GetCore()->channels[9].slots[0].key_sources, 0u);
}

}  // namespace
