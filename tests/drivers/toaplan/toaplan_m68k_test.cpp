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
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/sharp/x68k_fixture.h"

namespace {

using x68ktest::Asm;

constexpr uint8_t kToneCode = 0x10;
constexpr uint32_t kStack = 0x0010FFF0;

// Every 16-bit word of `image` low byte first, as a dump of a ROM pair
// gives it.
std::vector<uint8_t> LowByteFirst(std::vector<uint8_t> image) {
  for (size_t i = 0; i + 1 < image.size(); i += 2) std::swap(image[i], image[i + 1]);
  return image;
}

// Truxton 2's game as far as the driver's program reaches it: the sound
// start at 0x2799E returns; the sound tick at 0x279F0 counts in 0x108300;
// the command routine at 0x27B6E logs each value it finds at 0x108000 (from
// 0x108200 on, the next slot's offset in 0x108102) and, for code 0x10,
// calls the YM2151 tone at 0x27C00.
std::vector<uint8_t> TruxtonGame() {
  Asm a(0x28000);
  a.org(0).l(kStack);
  a.org(0x2799E).w({0x4E75});
  a.org(0x279F0).count(0x108300).w({0x4E75});
  a.org(0x27B6E).w({0x3039}).l(0x108000);  // MOVE.W $108000,D0
  a.move_l_a(0, 0x108200);
  a.w({0x3239}).l(0x108102);               // MOVE.W $108102,D1
  a.w({0x3180, 0x1000, 0x5441});           // MOVE.W D0,(0,A0,D1.W) / ADDQ.W #2,D1
  a.w({0x33C1}).l(0x108102);               // MOVE.W D1,$108102
  a.w({0x0C40, kToneCode}).branch(0x6600, "done");
  a.w({0x4EB9}).l(0x27C00);  // JSR the tone
  a.label("done").w({0x4E75});
  a.org(0x27C00);
  for (const auto& [reg, value] : boardtest::OpmToneWrites()) a.move_b(reg, 0x700015).move_b(value, 0x700017);
  a.w({0x4E75});
  return a.Build();
}

// Snow Bros 2's game: the reset goes straight to the driver's start at
// 0x7D6, level 4 to its interrupt routine at 0x40C; the bank table at
// 0x3BE38 is zero; the sound routine at 0x215CA calls the YM2151 tone (at
// 0x21700, through 0x500000) when the mailbox holds 6, 0x10, and clears the
// mailbox's first byte.
std::vector<uint8_t> SnowBros2Game() {
  Asm a(0x40000);
  a.org(0).l(kStack).l(0x7D6);
  a.vector(28, 0x40C);
  a.org(0x215CA).w({0x0C79, 0x0610}).l(0x108000).branch(0x6600, "done");  // CMPI.W #$0610,$108000 / BNE
  a.w({0x4EB9}).l(0x21700);   // JSR the tone
  a.w({0x4239}).l(0x108000);  // CLR.B $108000
  a.label("done").w({0x4E75});
  a.org(0x21700);
  for (const auto& [reg, value] : boardtest::OpmToneWrites()) a.move_b(reg, 0x500001).move_b(value, 0x500003);
  a.w({0x4E75});
  return a.Build();
}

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

// Both boards as the player reaches them: the code chosen from the
// catalogue reaches the game's own command or sound routine.
TEST(ToaplanM68kCatalogue, CodeKeysTheGamesTone) {
  const double hz = boardtest::OpmToneHz(3375000.0);
  boardtest::ExpectCatalogueTone({.family = "toaplan", .type = "truxton2", .archive = "truxton2",
                                  .members = {{"main.bin", TruxtonGame()}},
                                  .roms = {{"code", "main.bin"}}, .code = kToneCode},
                                 {.hz = hz});
  boardtest::ExpectCatalogueTone({.family = "hanafram", .type = "snowbros2", .archive = "snowbro2",
                                  .members = {{"main.bin", LowByteFirst(SnowBros2Game())}},
                                  .roms = {{"code", "main.bin"}}, .code = kToneCode},
                                 {.hz = hz});
}

}  // namespace
