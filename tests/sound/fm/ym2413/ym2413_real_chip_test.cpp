/*
 * Checks how the YM2413 front end shares register writes between real hardware and its software
 * engine, using a fake stream and fake direct devices in place of real ones. The fixture installs
 * both fakes before a chip is made, because a chip is already bound to its hardware when Make
 * returns. Each test then writes registers or changes the mute mask and compares what the fakes
 * recorded with the engine's state and the register mirror. Some tests end the chip's life in an
 * inner scope, so that the calls made on destruction can be checked while the fakes are still
 * installed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/chip_settings.h"
#include "hwout/recording_stream.h"
#include "sound/fm/engines/emuopll.h"
#include "sound/fm/ym2413.h"
#include "tests/sound/fm/ym2413/opll_fixture.h"

using namespace oplltest;

namespace {

using Writes = std::vector<std::pair<int, int>>;

// The order matters: the first write selects the register and the second delivers its value, so
// one call leaves two entries on the stream.
void Reg(ssYM2413& chip, int r, int v) {
  chip.Write(0, r);
  chip.Write(1, v);
}

// Installs the fakes for one test and takes them out again.
struct YM2413RealChip : ::testing::Test {
  void SetUp() override {
    ssRomeoStream::SetInstance(&stream);
    ssSetDirectDeviceManager(&devices);
  }
  // The global pointers refer to members of this fixture, so they are reset before those members
  // are destroyed. Chips are locals of the test bodies and are gone by then.
  void TearDown() override {
    ssRomeoStream::SetInstance(nullptr);
    ssSetDirectDeviceManager(nullptr);
  }

  std::unique_ptr<ssYM2413> Make(int engine = SS_ENGINE_FMSYN) {
    std::unique_ptr<ssYM2413> chip(ssYM2413::Create(engine, ssChipSettings{}));
    chip->Init(kClock, kRate, false);
    return chip;
  }
  // A chip on the stream, with the writes of Init cleared.
  std::unique_ptr<ssYM2413> StreamChip() {
    // Has to be set before Make, since the chip binds to the stream there.
    stream.present_kinds = SS_REAL_OPLL;
    auto chip = Make();
    stream.writes.clear();
    stream.calls.clear();
    return chip;
  }
  // The stream writes as (register, value) pairs of the YM2413 codes.
  Writes RegisterWrites() const {
    Writes out;
    // Folds each address and data entry into one pair: {14, 0x30}, {15, 0x52} becomes {0x30,
    // 0x52}. An unpaired last entry is left out without a failure.
    for (size_t i = 0; i + 1 < stream.writes.size(); i += 2) {
      EXPECT_EQ(stream.writes[i].first, SS_PORT_OPLL_ADDRESS);
      EXPECT_EQ(stream.writes[i + 1].first, SS_PORT_OPLL_DATA);
      out.emplace_back(stream.writes[i].second, stream.writes[i + 1].second);
    }
    return out;
  }

  ssRecordingRomeoStream stream;
  ssFakeDirectDeviceManager devices;
};

TEST_F(YM2413RealChip, StreamTakesEveryWriteAndTheEngineNone) {
  stream.present_kinds = SS_REAL_OPLL;
  {
    auto chip = Make();
    ASSERT_TRUE(chip->IsRomeoBound());
    ASSERT_EQ(stream.calls.size(), 1u);
    EXPECT_EQ(stream.calls[0].op, "reset");
    EXPECT_EQ(stream.calls[0].a, SS_REAL_OPLL);
    for (int i = 0; i < ssYM2413::kChannels; ++i) EXPECT_EQ(chip->GetChannelInfo(i)->real_chip, 1) << i;
    emuopll* engine = dynamic_cast<ssym2413_emu*>(chip.get())->GetEngine();
    // A byte copy of the whole engine struct. Nothing may render or reset between this copy and
    // the memcmp, or the comparison would fail for another reason.
    std::vector<uint8_t> before(sizeof(emuopll));
    std::memcpy(before.data(), engine, sizeof(emuopll));
    stream.writes.clear();
    Reg(*chip, 0x30, 0x30);
    Reg(*chip, 0x10, 0x20);
    Reg(*chip, 0x20, 0x19);
    Reg(*chip, 0x0F, 0x04);
    EXPECT_EQ(stream.writes, (Writes{{14, 0x30}, {15, 0x30}, {14, 0x10}, {15, 0x20}, {14, 0x20}, {15, 0x19},
                                     {14, 0x0F}, {15, 0x04}}));
    EXPECT_EQ(std::memcmp(before.data(), engine, sizeof(emuopll)), 0);
    EXPECT_EQ(chip->GetChannelInfo(0)->status, 255);  // the view still follows
    stream.calls.clear();
  }
  ASSERT_EQ(stream.calls.size(), 2u);
  EXPECT_EQ(stream.calls[0].op, "reset");
  EXPECT_EQ(stream.calls[0].a, SS_REAL_OPLL);
  EXPECT_EQ(stream.calls[1].op, "close-chip");
  EXPECT_EQ(stream.calls[1].a, SS_REAL_OPLL);
  EXPECT_EQ(stream.calls[1].b, 0);
}

TEST_F(YM2413RealChip, DirectDeviceOfKindTenTakesTheWrites) {
  // Two devices of the same kind differ only in clock; the chip has to end up with the one that
  // matches its own.
  ssRecordingDirectDevice* device = devices.AddDevice(SS_DEV_YM2413, kClock);
  devices.AddDevice(SS_DEV_YM2413, 2 * kClock);
  {
    auto chip = Make();
    ASSERT_EQ(chip->GetDirectDevice(), device);
    EXPECT_FALSE(chip->IsRomeoBound());
    EXPECT_EQ(chip->GetChannelInfo(13)->real_chip, 1);
    Reg(*chip, 0x10, 0xAC);
    Reg(*chip, 0x20, 0x18);
    // A direct device records one (register, value) entry per register write, where the stream
    // records two.
    EXPECT_EQ(device->writes, (Writes{{0x10, 0xAC}, {0x20, 0x18}}));
    emuopll* engine = dynamic_cast<ssym2413_emu*>(chip.get())->GetEngine();
    EXPECT_EQ(engine->reg[0x20], 0);
    EXPECT_EQ(engine->slot_key_status, 0u);
    EXPECT_EQ(chip->Read(1), 0xFF);
    // A second Init keeps the device it has.
    chip->Init(kClock, kRate, false);
    EXPECT_EQ(chip->GetDirectDevice(), device);
  }
  // One release although Init ran twice, so the second Init took no further hold on a device.
  EXPECT_EQ(devices.released, 1);
}

TEST_F(YM2413RealChip, NoHardwareLeavesTheEnginePlaying) {
  auto chip = Make();
  EXPECT_FALSE(chip->HasRealChip());
  Reg(*chip, 0x20, 0x18);
  EXPECT_TRUE(stream.writes.empty());
  EXPECT_EQ(dynamic_cast<ssym2413_emu*>(chip.get())->GetEngine()->slot_key_status, 3u);
  EXPECT_EQ(chip->GetChannelInfo(0)->real_chip, 0);
}

TEST_F(YM2413RealChip, MutedKeysAreClearedOnTheWayToTheChip) {
  // (mute bit, register, value) -> value sent.
  struct Case {
    // The key bit of a muted voice is removed: for BD, 0x3F without 0x10 is 0x2F, while the rhythm
    // mode bit 0x20 stays. Muting channel 2 changes register 0x22 but not 0x23.
    int bit, reg, value, sent;
  } cases[] = {
      {ssYM2413::kHH, 0x0E, 0x21, 0x20},  {ssYM2413::kBD, 0x0E, 0x3F, 0x2F},
      {ssYM2413::kSD, 0x0E, 0x3F, 0x37},  {ssYM2413::kTOM, 0x0E, 0x3F, 0x3B},
      {ssYM2413::kTC, 0x0E, 0x3F, 0x3D},  {ssYM2413::kHH, 0x0E, 0x1F, 0x1F},  // rhythm mode off
      {2, 0x22, 0x3F, 0x2F},              {2, 0x23, 0x3F, 0x3F},
      {8, 0x28, 0x10, 0x00},              {0, 0x30, 0x0F, 0x0F},  // volumes pass unchanged
  };
  for (const Case& c : cases) {
    auto chip = StreamChip();
    chip->SetMuteMask(uint64_t(1) << c.bit);
    // SetMuteMask can send writes of its own, so they are dropped before the write under test.
    stream.writes.clear();
    Reg(*chip, c.reg, c.value);
    EXPECT_EQ(RegisterWrites(), (Writes{{c.reg, c.sent}})) << c.bit << " " << std::hex << c.reg;
    EXPECT_EQ(chip->GetRegister(c.reg), c.value);  // the mirror keeps what was written
  }
}

TEST_F(YM2413RealChip, MuteChangesKeyTheChangedChannelsAgain) {
  auto chip = StreamChip();
  Reg(*chip, 0x31, 0x52);
  Reg(*chip, 0x21, 0x19);
  stream.writes.clear();
  chip->SetMuteMask(1u << 1);
  // Volume comes from the mirror, then the key register with bit 0x10 removed: 0x19 becomes 0x09.
  // Unmuting sends the full 0x19, which keys a held note again.
  EXPECT_EQ(RegisterWrites(), (Writes{{0x31, 0x52}, {0x21, 0x09}}));
  stream.writes.clear();
  chip->SetMuteMask(1u << 1);  // no change: nothing sent
  EXPECT_TRUE(stream.writes.empty());
  chip->SetMuteMask(0);
  EXPECT_EQ(RegisterWrites(), (Writes{{0x31, 0x52}, {0x21, 0x19}}));

  // In rhythm mode a voice gets its volume register and the rhythm keys;
  // channels 6-8 are not melody channels then.
  Reg(*chip, 0x0E, 0x31);
  Reg(*chip, 0x37, 0x45);
  stream.writes.clear();
  chip->SetMuteMask((1u << ssYM2413::kHH) | (1u << ssYM2413::kSD) | (1u << 7));
  // SD and HH share volume register 0x37, which is sent once. Bit 7 adds nothing in rhythm mode,
  // and 0x31 without the HH bit is 0x30.
  EXPECT_EQ(RegisterWrites(), (Writes{{0x37, 0x45}, {0x0E, 0x30}}));
  stream.writes.clear();
  chip->SetMuteMask(1u << ssYM2413::kBD);
  // Three voices change here: SD and HH are unmuted and BD is muted. Register 0x36 was not written
  // before, so its mirrored 0x00 goes out, and 0x31 without the BD bit 0x10 is 0x21.
  EXPECT_EQ(RegisterWrites(), (Writes{{0x36, 0x00}, {0x37, 0x45}, {0x0E, 0x21}}));
}

TEST_F(YM2413RealChip, WithoutHardwareMuteChangesSendNothing) {
  auto chip = Make();
  Reg(*chip, 0x21, 0x19);
  chip->SetMuteMask(0x3FFF);
  EXPECT_TRUE(stream.writes.empty());
  EXPECT_TRUE(devices.released == 0);
}

}  // namespace
