// The Yunsung boards opened as the player opens a title: the latch port
// with its NMI, the maps of the three games, Puzzle Club's sample bank and
// a YM3812 tone the sound program keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/yunsung/yunsun16_driver.h"
#include "drivers/yunsung/yunsung_family.h"
#include "sound/chips/msm6295.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/yunsung/yunsun16_fixture.h"
#include "tests/drivers/toaplan/toaplan_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using yunsungtest::kToneCode;
using yunsungtest::ToneProgram;

using boardtest::Image;

// Opens the three Yunsung titles with a tone program, a marked code image or a marked sample ROM,
// and checks the latch, the memory map and the sample bank that each type gets. One driver class
// serves all three, so the type string passed to Open decides the behaviour. Static port calls
// reach the title opened last, and the looping tests destroy the task before opening the next.
struct YunsungTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_yunsung); }
  Yunsun16Driver* Open(const std::string& type, const std::vector<uint8_t>& code,
                       const std::vector<uint8_t>& pcm = {}) {
    std::vector<boardtest::Member> members = {{"prog.bin", code}};
    std::vector<boardtest::Rom> roms = {{"code", "prog.bin", 0}};
    if (!pcm.empty()) {
      members.push_back({"pcm.bin", pcm});
      roms.push_back({"pcm", "pcm.bin", 0});
    }
    return OpenTitle<Yunsun16Driver>("yunsung", type, "yunfix", members, roms);
  }
};

TEST_F(YunsungTest, LatchPortTakesTheLowByteAndTheNmiKeysATone) {
  Yunsun16Driver* d = Open("nmg5", ToneProgram());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), Yunsun16Driver::kNmg5);
  // 1FFh does not fit the latch, and FFh is what both the port array and a read of port 18h must
  // show.
  ASSERT_TRUE(d->Play(0x1FF));
  EXPECT_EQ(d->GetPorts()[0x18], 0xFF);
  EXPECT_EQ(Yunsun16Driver::PortRead(0x18), 0xFF);
  // The handler keys the tone for 10h alone; the Z80 gets to it during Render.
  d->Play(kToneCode);
  const std::vector<double> out = Render(0.6);
  // Dropping the first tenth of a second keeps the start of the note out of the level measurement.
  const std::vector<double> tone(out.begin() + Rate() / 10, out.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);  // its pitch: tests/drivers/families/family_tone_test.cpp
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetPorts()[0x18], 1);
}

TEST_F(YunsungTest, RamFollowsTheCodeOfEachGame) {
  struct Case {
    const char* type;
    uint16_t ram;
  } cases[] = {{"yunsun16", 0xE000}, {"nmg5", 0xE000}, {"pclubys", 0xF800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUpBoard(&ssRegisterFamily_yunsung);
    Image code(0x10000);
    // A mark in the code image at E000h: where RAM starts at F800h, it must still be readable
    // there.
    code.bytes[0xE000] = 0x11;
    Yunsun16Driver* d = Open(c.type, code.bytes);
    ASSERT_NE(d, nullptr);
    cpumem_write8(c.ram + 5, 0x5A);
    EXPECT_EQ(cpumem_read8(c.ram + 5), 0x5A);
    if (c.ram == 0xF800) {
      EXPECT_EQ(cpumem_read8(0xE000), 0x11) << "code, not RAM";
    }
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(YunsungTest, PuzzleClubPortZeroPicksTheSampleHalf) {
  std::vector<uint8_t> pcm(Yunsun16Driver::kSampleSize, 0x00);
  // Phrase 1 only in the second half's table: 256 bytes at its 1000h.
  const uint8_t entry[6] = {0x00, 0x10, 0x00, 0x00, 0x10, 0xFF};
  // The table has 8 bytes a phrase, so phrase 1 sits at 8. The entry gives start 001000h and end
  // 0010FFh.
  for (int i = 0; i < 6; ++i) pcm[Yunsun16Driver::kSampleBank + 8 + i] = entry[i];
  auto plays = [](Yunsun16Driver* d) {
    // The stop comes first, since a voice left playing by an earlier call would count as a start.
    // 81h then picks phrase 1, and 10h starts it on voice 0.
    Yunsun16Driver::PortWrite(0x1C, 0x08);  // stop voice 0
    Yunsun16Driver::PortWrite(0x1C, 0x81);
    Yunsun16Driver::PortWrite(0x1C, 0x10);
    return d->GetPcm()->IsPlaying(0);
  };
  struct Case {
    const char* type;
    bool banked;
  } cases[] = {{"pclubys", true}, {"yunsun16", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUpBoard(&ssRegisterFamily_yunsung);
    Yunsun16Driver* d = Open(c.type, Image(0x100).emit({0xF3, 0x18, 0xFE}).bytes, pcm);
    ASSERT_NE(d, nullptr);
    // The first half's table is all zeros, so phrase 1 has nothing to play yet.
    EXPECT_FALSE(plays(d));
    Yunsun16Driver::PortWrite(0x00, 0x01);
    // Both games read the written byte back, but only pclubys moves to the second half, so the
    // phrase starts there and stays silent on yunsun16.
    EXPECT_EQ(Yunsun16Driver::PortRead(0x00), 0x01);
    EXPECT_EQ(plays(d), c.banked);
    ssSoundTask::DestroyInstance();
  }
}

}  // namespace
