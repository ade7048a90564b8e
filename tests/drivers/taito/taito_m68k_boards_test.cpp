// The Taito 68000 sound boards that run the game's program: Two Minute
// Drill (two lane files, its patches, the idle end of slice, the held frame
// interrupt and the request bytes) and Spacegun / Battle Shark (the
// interleaved lanes, patches and seeded RAM, the tick's code, the ring of
// codes and the volume registers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/taito/spacegun_driver.h"
#include "drivers/taito/taito_family.h"
#include "drivers/taito/twomindril_driver.h"
#include "sound/fm/stereo2610.h"
#include "sound/fm/ym2610b.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// The even and the odd bytes of an image, as two ROMs of a pair hold them.
std::vector<uint8_t> Lane(const std::vector<uint8_t>& image, int lane) {
  std::vector<uint8_t> out;
  for (size_t i = lane; i < image.size(); i += 2) out.push_back(image[i]);
  return out;
}

// Two Minute Drill's program as far as the patches need it: the reset
// vector to 010058h, the level-4 autovector to 0007BAh, and the three game
// routines the patches call, each counting its calls in RAM (the frame
// routine a word at 200102h); the frame routine acknowledges the interrupt
// at 650002h when `ack`.
Image DrillProgram(bool ack = true) {
  Image p(0x20000);
  p.at(0x000000).long_be(0x00300000).long_be(0x00010058);
  p.at(0x000070).long_be(0x000007BA);
  p.at(0x009222).words({0x5239, 0x0020, 0x0100, 0x4E75});                          // ADDQ.B #1,$200100 / RTS
  p.at(0x000958).words({0x5239, 0x0020, 0x0101, 0x4E75});                          // ADDQ.B #1,$200101 / RTS
  p.at(0x009314).words({0x5279, 0x0020, 0x0102});  // ADDQ.W #1,$200102
  if (ack) p.words({0x33C0, 0x0065, 0x0002});      // MOVE.W D0,$650002
  p.words({0x4E75});
  return p;
}

// Spacegun and Battle Shark: idle at the reset PC, count the level-4
// interrupts at `counter` (ADDQ.B #1 / RTE).
Image TickProgram(uint32_t stack, uint32_t counter) {
  Image p(0x80000);
  p.at(0x000000).long_be(stack).long_be(0x00000400);
  p.at(0x000070).long_be(0x00000500);
  p.at(0x000400).words({0x46FC, 0x2000, 0x60FE});  // MOVE #$2000,SR / BRA.S *
  p.at(0x000500).words({0x5239, uint16_t(counter >> 16), uint16_t(counter), 0x4E73});
  return p;
}

struct TaitoM68kTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }
  template <typename D>
  D* Open(const std::string& type, const std::vector<boardtest::Member>& members, const std::vector<boardtest::Rom>& roms) {
    return OpenTitle<D>("taito", type, "m68kfix", members, roms);
  }
  template <typename D>
  void Finish(D* d) {
    auto guard = d->LockGuard();
    ASSERT_TRUE(d->FinishStart());
  }
};

TEST_F(TaitoM68kTest, TwoMinuteDrillPatchesIdlesAndTakesTheFrameInterrupt) {
  const Image p = DrillProgram();
  auto* d = Open<TwoMinuteDrillDriver>("2mindril", {{"even.bin", Lane(p.bytes, 0)}, {"odd.bin", Lane(p.bytes, 1)}},
                                       {{"code", "even.bin", 0}, {"code", "odd.bin", 1}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetChip()->GetFmChannels(), 6);
  // The lanes land on their bytes; the patches go over the program.
  EXPECT_EQ(d->GetProgram()[0x9222], 0x52);
  EXPECT_EQ(d->GetProgram()[0x9223], 0x39);
  const uint8_t boot[] = {0x4E, 0xB9, 0x00, 0x00, 0x92, 0x22, 0x4E, 0xB9, 0x00, 0x00, 0x09, 0x58};
  EXPECT_EQ(std::vector<uint8_t>(d->GetProgram() + 0x010058, d->GetProgram() + 0x010064),
            std::vector<uint8_t>(std::begin(boot), std::end(boot)));
  EXPECT_EQ(d->GetProgram()[0x0007BA], 0x00);
  EXPECT_EQ(d->GetProgram()[0x0007BB], 0x7C);
  EXPECT_EQ(d->GetProgram()[0x0007D6], 0x4E);
  EXPECT_EQ(d->GetProgram()[0x0007D7], 0x73);

  // The boot run stops at the idle loop's first write to 650000h.
  Finish(d);
  EXPECT_GT(d->GetCpu().ElapsedCycles(), 0u);
  EXPECT_LT(d->GetCpu().ElapsedCycles(), 1000u);
  EXPECT_EQ(cpumem_read8(0x200100), 1);
  EXPECT_EQ(cpumem_read8(0x200101), 1);

  // 60 frames a second, each acknowledged by the frame routine.
  Render(1.0);
  const int frames = cpumem_read16(0x200102);
  EXPECT_GE(frames, 55);
  EXPECT_LE(frames, 62);
  EXPECT_EQ(cpumem_read8(0x200101), uint8_t(1 + frames));

  ASSERT_TRUE(d->Play(0x1234));
  EXPECT_EQ(cpumem_read8(0x200085), 1);
  EXPECT_EQ(cpumem_read8(0x200086), 0x12);
  EXPECT_EQ(cpumem_read8(0x200087), 0x34);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(cpumem_read8(0x200085), 1);
  EXPECT_EQ(cpumem_read8(0x200086), 0);
  EXPECT_EQ(cpumem_read8(0x200087), 0);

  // Only the four even chip addresses reach the YM2610B.
  EXPECT_EQ(cpumem_read8(0x600001), 0xFF);
  EXPECT_EQ(cpumem_read8(0x600010), 0xFF);
  cpumem_write8(0x600000, 0x28);
  cpumem_write8(0x600002, 0xF1);
  EXPECT_EQ(d->GetChip()->GetRegister(0x28), 0xF1);
}

TEST_F(TaitoM68kTest, TwoMinuteDrillFrameLevelHoldsUntilAcknowledged) {
  // Without the acknowledge every RTE finds level 4 still asserted.
  const Image p = DrillProgram(false);
  auto* d = Open<TwoMinuteDrillDriver>("2mindril", {{"even.bin", Lane(p.bytes, 0)}, {"odd.bin", Lane(p.bytes, 1)}},
                                       {{"code", "even.bin", 0}, {"code", "odd.bin", 1}});
  ASSERT_NE(d, nullptr);
  Finish(d);
  Render(0.3);
  EXPECT_GT(cpumem_read16(0x200102), 1000);
}

TEST_F(TaitoM68kTest, TwoMinuteDrillLaneStopsAtTheProgramEnd) {
  // An odd-lane member reaching past the 1 MB image: only what fits lands.
  std::vector<uint8_t> big(0x80010, 0x5A);
  auto* d = Open<TwoMinuteDrillDriver>("2mindril", {{"odd.bin", big}}, {{"code", "odd.bin", 0x21}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetProgram()[0x21], 0x5A);
  EXPECT_EQ(d->GetProgram()[0xFFFFF], 0x5A);
  EXPECT_EQ(d->GetProgram()[0xFFFFE], 0x00);
  EXPECT_EQ(d->GetProgram()[0x20], 0x00);
}

TEST_F(TaitoM68kTest, SpacegunLanesPatchesAndTheTickCode) {
  const Image p = TickProgram(0x00220000, 0x00210000);
  auto* d = Open<SpacegunDriver>("spacegun", {{"even.bin", Lane(p.bytes, 0)}, {"odd.bin", Lane(p.bytes, 1)}},
                                 {{"code0", "even.bin"}, {"code1", "odd.bin"}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), SpacegunDriver::kSpacegun);
  EXPECT_EQ(d->GetProgram()[0x0404], 0x60);
  EXPECT_EQ(d->GetProgram()[0x0405], 0xFE);
  EXPECT_EQ(d->GetProgram()[0x0B74], 0x4E);
  EXPECT_EQ(d->GetProgram()[0x0B75], 0x71);
  EXPECT_EQ(d->GetProgram()[0x0B9E], 0x60);
  Finish(d);
  Render(1.0);
  const int ticks = d->RamByte(0x210000);
  EXPECT_GE(ticks, 55);
  EXPECT_LE(ticks, 62);

  // Each tick leaves the pending code, or 00 EF without one.
  struct Step {
    int play;  // -1: none before the tick
    uint8_t high, low;
  } steps[] = {{-1, 0x00, 0xEF}, {0x0123, 0x01, 0x23}, {-1, 0x00, 0xEF}, {0x0456, 0x04, 0x56}};
  for (const Step& s : steps) {
    if (s.play >= 0) {
      ASSERT_TRUE(d->Play(0x0999));  // replaced by the second code
      ASSERT_TRUE(d->Play(s.play));
    }
    d->OnTimer(SpacegunDriver::kTickTimerId);
    EXPECT_EQ(d->RamByte(0x210DC0), s.high);
    EXPECT_EQ(d->RamByte(0x210DC1), s.low);
  }
}

TEST_F(TaitoM68kTest, BattleSharkRingOfCodes) {
  const Image p = TickProgram(0x00120000, 0x00110000);
  auto* d = Open<SpacegunDriver>("bshark", {{"even.bin", Lane(p.bytes, 0)}, {"odd.bin", Lane(p.bytes, 1)}},
                                 {{"code0", "even.bin"}, {"code1", "odd.bin"}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->RamByte(0x112DC0), 3);
  EXPECT_EQ(d->RamByte(0x112E4E), 0xEF);
  EXPECT_EQ(d->RamByte(0x112E95), 0x4E);
  ASSERT_TRUE(d->Play(5));
  EXPECT_EQ(d->RamByte(0x112E4E), 5);
  EXPECT_EQ(d->RamByte(0x112E91), 79);
  cpumem_write8(0x112E95, 142);  // the program has read up to the ring's end
  ASSERT_TRUE(d->Play(6));
  EXPECT_EQ(d->RamByte(0x112E4D), 6);
  EXPECT_EQ(d->RamByte(0x112E91), 78);
  Finish(d);
  Render(0.5);
  EXPECT_GE(d->RamByte(0x110000), 25);  // the tick's level 4
  EXPECT_EQ(d->RamByte(0x112E4D), 6);   // no tick code on this board
}

TEST_F(TaitoM68kTest, SpacegunVolumeRegistersAndChipWindow) {
  struct Case {
    const char* type;
    uint32_t chip, volume;
  } cases[] = {{"spacegun", 0xC00000, 0xC20000}, {"bshark", 0x600000, 0x400000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUpBoard(&ssRegisterFamily_taito);
    auto* d = Open<SpacegunDriver>(c.type, {{"even.bin", {0}}}, {{"code0", "even.bin"}});
    ASSERT_NE(d, nullptr);
    ssStereo2610* chip = d->GetChip();
    // A byte write of a level sets what a word write of it sets: a louder
    // value is never quieter.
    for (uint32_t level : {0x00u, 0x01u, 0x04u, 0x10u, 0x1Fu, 0xE4u}) {
      cpumem_write8(c.volume, level);
      EXPECT_EQ(chip->GetOutputLevel(0), int(level & 0x1F)) << "byte " << level;
      cpumem_write8(c.volume + 3, level);
      EXPECT_EQ(chip->GetOutputLevel(1), int(level & 0x1F)) << "byte " << level;
      cpumem_write16(c.volume, 0x1F);
      cpumem_write16(c.volume, level);
      EXPECT_EQ(chip->GetOutputLevel(0), int(level & 0x1F)) << "word " << level;
    }
    cpumem_write16(c.volume + 2, 0x05);
    EXPECT_EQ(chip->GetOutputLevel(1), 0x05);
    cpumem_write8(c.chip + 0x0, 0x07);  // register 7 of part 1
    cpumem_write16(c.chip + 0x2, 0x123F);
    EXPECT_EQ(chip->GetChip()->GetRegister(0x07), 0x3F);
    EXPECT_EQ(cpumem_read8(c.chip + 0x10), 0xFF);
    EXPECT_EQ(cpumem_read16(c.chip + 0x10), 0xFFFF);
    EXPECT_EQ(cpumem_read16(c.chip), chip->Read(0));
    ssSoundTask::DestroyInstance();
  }
}

}  // namespace
