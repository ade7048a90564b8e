// The YM2203 mirrored to a real chip: binding, send masks, carrier gain and
// mute transforms.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "hwout/recording_stream.h"
#include "tests/sound/fm/ym2203/real_chip_fixture.h"
#include "sound/fm/engines/fmsyn_opn.h"
#include "sound/fm/ym2203.h"
#include "tests/sound/fm/ym2203/opn_fixture.h"

using namespace opntest;

namespace {

using Writes = std::vector<std::pair<int, int>>;

using opntest::AskingManager;

class YM2203RealChip : public opntest::RealChipTest {
 protected:
  // An fmsyn YM2203 on a YMF288 lent at twice its clock.
  std::unique_ptr<ssYM2203> OnDevice(bool slot_view = false, int gain = 0) {
    ssSetDirectDeviceManager(&manager_);
    device_ = log_.device = manager_.AddDevice(SS_DEV_YMF288, 2 * kClock);
    log_.seen = 0;
    auto chip = Make(SS_ENGINE_FMSYN, 0, true, slot_view);
    chip->SetRealChipFmGain(gain);
    return chip;
  }
};

TEST_F(YM2203RealChip, DeviceKindsAreAskedInOrder) {
  ssSetDirectDeviceManager(&manager_);
  auto chip = Make(SS_ENGINE_FMSYN);
  const Writes expected = {{SS_DEV_YM2203, int(kClock)},      {SS_DEV_YM2608, int(2 * kClock)},
                           {SS_DEV_YM2610, int(2 * kClock)},  {SS_DEV_YM2610B, int(2 * kClock)},
                           {SS_DEV_YMF288, int(2 * kClock)}};
  ASSERT_GE(manager_.asked.size(), expected.size());
  EXPECT_EQ(Writes(manager_.asked.begin(), manager_.asked.begin() + 5), expected);
  EXPECT_FALSE(chip->HasRealChip());
  EXPECT_EQ(chip->GetChannelInfo(0)->real_chip, 0);

  auto bound = OnDevice();
  EXPECT_EQ(bound->RealChip().GetDirectDevice(), device_);
  EXPECT_EQ(bound->GetChannelInfo(0)->real_chip, 1);
  bound.reset();
  EXPECT_EQ(manager_.released, 1);
}

// What the real chip gets of each register and what the engine still gets.
TEST_F(YM2203RealChip, SendMasksForTheLargerChips) {
  auto chip = OnDevice();
  auto* opn = static_cast<ssym2203_fmsyn*>(chip.get())->GetEngine();
  struct Case {
    int reg, data;
    Writes sent;
  } cases[] = {
      {0x28, 0xF4, {{0x28, 0xF0}}},  // channel-select bit 2 cleared
      {0x62, 0x9F, {{0x62, 0x1F}}},  // AM bit cleared
      {0x6F, 0x9F, {{0x6F, 0x9F}}},
      {0x12, 0x3F, {}},              // rhythm
      {0x1F, 0x01, {}},
      {0x22, 0x08, {}},              // LFO
      {0xB3, 0x07, {}},
      {0xB4, 0xC0, {}},              // pan / sensitivity
      {0xB6, 0xC0, {}},
      {0x07, 0x38, {{0x07, 0x38}}},
      {0xA0, 0x55, {{0xA0, 0x55}}},
  };
  for (const Case& c : cases) {
    Sent();
    Reg(*chip, c.reg, c.data);
    EXPECT_EQ(Sent(), c.sent) << std::hex << c.reg;
    EXPECT_EQ(chip->GetRegister(c.reg), c.data) << "the mirror keeps the write";
  }
  // The engine gets nothing of 0x07-0x0A, 0x0D and 0x27-0x29.
  for (int r : {0x07, 0x08, 0x09, 0x0A, 0x0D, 0x27, 0x28, 0x29})
    EXPECT_EQ(ssYM2203::EngineMaskWithRealChip(r), 0) << std::hex << r;
  for (int r : {0x00, 0x06, 0x0B, 0x0E, 0x24, 0x26, 0x30, 0xA0})
    EXPECT_EQ(ssYM2203::EngineMaskWithRealChip(r), 0xFF) << std::hex << r;
  SineVoice(*chip, 0, 4, 1038);
  Reg(*chip, 0x27, 0x80);
  EXPECT_FALSE(opn->GetVoice(0).op[0].KeyIsOn());
  EXPECT_EQ(opn->TimerControl(), 0);
  EXPECT_EQ(chip->GetSsg()->GetRegister(7), 0x38) << "the SSG view still follows register 7";
}

TEST_F(YM2203RealChip, CarrierGainIsLimited) {
  struct Case {
    int gain, tl, sent;
  } cases[] = {{3, 0x7E, 127}, {-5, 0x02, 0}, {3, 0x10, 0x13}, {-5, 0x10, 0x0B}, {0, 0xFF, 0x7F}};
  for (const Case& c : cases) {
    auto chip = OnDevice(false, c.gain);
    Reg(*chip, 0xB0, 0);  // algorithm 0: only 0x4C is a carrier
    Sent();
    Reg(*chip, 0x4C, c.tl);
    EXPECT_EQ(Sent(), Writes({{0x4C, c.sent}})) << c.gain << " " << c.tl;
    Reg(*chip, 0x40, c.tl);
    EXPECT_EQ(Sent(), Writes({{0x40, c.tl}})) << "a modulator is sent unchanged";
    // A muted channel's carriers go to 127.
    chip->SetMuteMask(1);
    EXPECT_EQ(Sent(), Writes({{0x40, c.tl}, {0x44, 0}, {0x48, 0}, {0x4C, 127}}));
    TearDown();
  }
}

TEST_F(YM2203RealChip, AlgorithmChangeResendsChangedRolesFirst) {
  auto chip = OnDevice(false, 3);
  Regs(*chip, {{0xB0, 7}, {0x40, 0x10}, {0x44, 0x20}, {0x48, 0x30}, {0x4C, 0x40}});
  Sent();
  Reg(*chip, 0xB0, 0);
  // 0x40, 0x44, 0x48 stop being carriers: their mirrored levels, then the
  // algorithm byte.
  EXPECT_EQ(Sent(), Writes({{0x40, 0x10}, {0x44, 0x20}, {0x48, 0x30}, {0xB0, 0}}));
  Reg(*chip, 0xB0, 4);  // 0x48 becomes a carrier again
  EXPECT_EQ(Sent(), Writes({{0x48, 0x33}, {0xB0, 4}}));
}

TEST_F(YM2203RealChip, MutedSsgChannelIsSwitchedOff) {
  auto chip = OnDevice();
  Regs(*chip, {{0x07, 0x38}, {0x08, 0x0F}, {0x09, 0x0C}, {0x0A, 0x0A}});
  Sent();
  chip->SetMuteMask(1u << 4);  // SSG B
  EXPECT_EQ(Sent(), Writes({{0x07, 0x38 | 0x02 | 0x10}, {0x09, 0x0C}}));
  // Later writes carry the mute.
  Reg(*chip, 0x07, 0x38);
  Reg(*chip, 0x09, 0x0F);
  EXPECT_EQ(Sent(), Writes({{0x07, 0x3A | 0x10}, {0x09, 0}}));
  chip->SetMuteMask(0);
  EXPECT_EQ(Sent(), Writes({{0x07, 0x38}, {0x09, 0x0F}}));
}

TEST_F(YM2203RealChip, MutedSlotIsNeverKeyed) {
  auto chip = OnDevice(true, 0);
  chip->SetMuteMask(1u << 3);  // channel 3 slot 2
  Sent();
  Reg(*chip, 0x28, 0xF2);
  EXPECT_EQ(Sent(), Writes({{0x28, 0xD2}}));
  // In channel 3's special mode every slot is a carrier with its own mute.
  Regs(*chip, {{0xB2, 0}, {0x27, 0x40}});
  Sent();
  Reg(*chip, 0x4A, 0x10);  // slot 2
  Reg(*chip, 0x42, 0x10);  // slot 1
  EXPECT_EQ(Sent(), Writes({{0x4A, 127}, {0x42, 0x10}}));
  // Without the slot view a muted channel 3 keys no slot at all.
  TearDown();
  auto plain = OnDevice(false, 0);
  plain->SetMuteMask(1u << 2);
  Sent();
  Reg(*plain, 0x28, 0xF2);
  EXPECT_EQ(Sent(), Writes({{0x28, 0x02}}));
}

// A real chip on the stream: the clock is selected, the module reset, and
// the prescaler address goes out alone.
TEST_F(YM2203RealChip, StreamModuleGetsAddressDataPairs) {
  ssRecordingRomeoStream stream;
  stream.present_kinds = SS_REAL_OPN3L;
  ssRomeoStream::SetInstance(&stream);
  auto chip = Make(SS_ENGINE_FMSYN, 2);
  ASSERT_TRUE(chip->RealChip().IsRomeoBound());
  EXPECT_EQ(stream.Count("select-clock"), 1u);
  stream.writes.clear();
  Reg(*chip, 0xA0, 0x12);
  chip->Write(0, 0x2E);
  const int module = 1 << 8;
  EXPECT_EQ(stream.writes, Writes({{SS_PORT_OPNA_ADDRESS1 | module, 0xA0},
                                   {SS_PORT_OPNA_DATA1 | module, 0x12},
                                   {SS_PORT_OPNA_ADDRESS1 | module, 0x2E}}));
  chip.reset();
  int closed = 0;
  for (const auto& c : stream.calls) closed += c.op == "close-chip" && c.a == SS_REAL_OPN3L && c.b == 1;
  EXPECT_EQ(closed, 1);
}

}  // namespace
