#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/timer.h"
#include "drivers/toaplan/snowbros2_driver.h"
#include "drivers/toaplan/toaplan_family.h"
#include "drivers/toaplan/truxton2_driver.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/toaplan/toaplan_m68k_fixture.h"

namespace {

using toaplantest::Asm;
using toaplantest::LowByteFirst;
using toaplantest::SnowBros2Game;
using toaplantest::TruxtonGame;

constexpr uint32_t kStack = toaplantest::kM68kStack;

struct ToaplanM68kTest : boardtest::BoardTest {
  void Open(const std::string& family, const std::string& type, const std::vector<uint8_t>& code,
            std::vector<boardtest::Rom> extra = {}, std::vector<mirl_test::Member> members = {}) {
    SetUpBoard(&ssRegisterFamily_toaplan);
    members.push_back({"main.bin", code});
    MakeArchive("toa68k", members);
    extra.push_back({"code", "main.bin"});
    Entry(family, type, "toa68k", extra);
    ASSERT_TRUE(Start());
  }
};

// The image is made big-endian only when 0x100 holds 0x71, 0x4E; either
// way the driver's program stands at 0x100 afterwards.
TEST_F(ToaplanM68kTest, TruxtonSwapsALowByteFirstImage) {
  for (bool low_first : {false, true}) {
    SCOPED_TRACE(low_first);
    std::vector<uint8_t> game = TruxtonGame();
    game[0x100] = 0x4E;
    game[0x101] = 0x71;  // NOP, as the game's own start holds it
    Open("toaplan", "truxton2", low_first ? LowByteFirst(game) : game);
    Truxton2Driver* d = driver<Truxton2Driver>();
    ASSERT_NE(d, nullptr);
    const uint8_t* code = d->GetCode();
    EXPECT_EQ(std::vector<uint8_t>(code + 0x100, code + 0x104), (std::vector<uint8_t>{0x46, 0xFC, 0x27, 0x00}));
    EXPECT_EQ(code[0x2799E], 0x4E);
    EXPECT_EQ(code[0x2799F], 0x75);
    ssSoundTask::DestroyInstance();
  }
}

// Play(5) gives the program 256 first and 5 a thousand cycles later; the
// idle loop's read of 0x708000 ends the slice; level 6 comes 60 times a
// second.
TEST_F(ToaplanM68kTest, TruxtonMailboxIdleAndTick) {
  Open("toaplan", "truxton2", TruxtonGame());
  Truxton2Driver* d = driver<Truxton2Driver>();
  ASSERT_NE(d, nullptr);
  const uint8_t* work = d->GetWork();
  ASSERT_TRUE(d->Play(5));
  EXPECT_EQ(work[0x8102] << 8 | work[0x8103], 4);  // two values logged
  EXPECT_EQ(work[0x8200] << 8 | work[0x8201], 0x100);
  EXPECT_EQ(work[0x8202] << 8 | work[0x8203], 5);
  EXPECT_EQ(Truxton2Driver::Read16(0x708800), 5u);
  {
    std::lock_guard<plat::CriticalSection> guard(task().GetMixingLock());
    const uint64_t before = d->GetCpu().ElapsedCycles();
    d->GetCpu().Execute(100000);
    EXPECT_LT(d->GetCpu().ElapsedCycles() - before, 200u);
  }
  EXPECT_DOUBLE_EQ(d->GetTickTimer()->period, 1.0 / 60.0);
  const int ticks = work[0x8300] << 8 | work[0x8301];
  Render(0.5);
  const int more = (work[0x8300] << 8 | work[0x8301]) - ticks;
  EXPECT_GE(more, 29);
  EXPECT_LE(more, 31);
}

// Snow Bros 2: bank 95 maps the last 256 KB of the sample area, 96 is
// ignored; Stop posts 1, 0 without a restart; the YM2151's status answers a
// byte read of its address + 2, the MSM6295 only word reads.
TEST_F(ToaplanM68kTest, SnowBros2BanksMailboxAndChipAddresses) {
  Open("hanafram", "snowbros2", LowByteFirst(SnowBros2Game()), {{"pcm", "top.bin", 0x17C0000}},
       {{"top.bin", std::vector<uint8_t>(16, 0x5A)}});
  SnowBros2Driver* d = driver<SnowBros2Driver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetMailbox(), 0x8000u);
  EXPECT_EQ(d->GetWindow()[0], 0);
  SnowBros2Driver::Write16(0x700020, 95);
  EXPECT_EQ(d->GetWindow()[0], 0x5A);
  SnowBros2Driver::Write16(0x700020, 0);
  SnowBros2Driver::Write16(0x700020, 96);
  EXPECT_EQ(d->GetWindow()[0], 0);

  const uint64_t ran = d->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetWork()[0x8000], 1);
  EXPECT_EQ(d->GetWork()[0x8001], 0);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), ran);

  EXPECT_EQ(SnowBros2Driver::Read8(0x500002), d->GetOpm()->Read(1));
  EXPECT_EQ(SnowBros2Driver::Read8(0x600001), 0u);
  EXPECT_EQ(SnowBros2Driver::Read16(0x600000), d->GetOki()->ReadStatus());
  SnowBros2Driver::Write8(0x500001, 0x20);
  SnowBros2Driver::Write8(0x500003, 0xC7);
  EXPECT_EQ(d->GetOpm()->GetRegister(0x20), 0xC7);
}

// Enma Daio's board values; a code restarts the program and leaves 6 and
// the code in its mailbox.
TEST_F(ToaplanM68kTest, EnmaDaioMailboxAndAddresses) {
  Asm a(0x20000);
  a.org(0).l(kStack).l(0x42C);
  a.org(0xA568).w({0x4E75});
  a.org(0xA5C2).w({0x4E75});
  Open("toaplan", "enmadaio", LowByteFirst(a.Build()));
  SnowBros2Driver* d = driver<SnowBros2Driver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), SnowBros2Driver::kEnmaDaio);
  EXPECT_EQ(d->GetMailbox(), 0x4000u);
  EXPECT_EQ(d->GetOpmAddress(), 0x400000u);
  EXPECT_EQ(d->GetOkiAddress(), 0x500000u);
  ASSERT_TRUE(d->Play(0x21));
  EXPECT_EQ(d->GetWork()[0x4000], 6);
  EXPECT_EQ(d->GetWork()[0x4001], 0x21);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "ENMA DAIO");
}

}  // namespace
