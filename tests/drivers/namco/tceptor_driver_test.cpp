/*
 * Runs the Thunder Ceptor driver with a 6502 and an HD63701 program that pass bytes through shared
 * memory, which the 6502 sees from 0x3000 and the HD63701 from 0x2000. Tests place requests with
 * Play and Stop, then inspect either processor's memory to see where a request landed or whether
 * the programs picked it up. The last fixture repeats the start with S98 logging on and looks for
 * the YM2151 writes in the log file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "drivers/namco/namco_family.h"
#include "drivers/namco/tceptor_driver.h"
#include "sound/chips/n63701x.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/namco/namco_fixture.h"
#include "tests/drivers/namco/tceptor_fixture.h"
#include "tests/support/s98_log.h"

namespace {

using boardtest::Image;

using tceptortest::MainProgram;
using tceptortest::McuProgram;
using tceptortest::SubRom;

struct TceptorTest : boardtest::BoardTest {
  // Only prepares the archive and the entry; Open starts the title, so a test can still act
  // between the two.
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_namco);
    MakeArchive("tcfix", {{"main.bin", MainProgram()}, {"sub.bin", SubRom()}, {"mcu.bin", McuProgram()}});
    Entry("namco", "tceptor", "tcfix", {{"main", "main.bin", 0}, {"sub", "sub.bin", 0}, {"mcu", "mcu.bin", 0}});
  }
  void Open() {
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  TceptorDriver* d() { return driver<TceptorDriver>(); }
  uint8_t Main(uint16_t a) { return d()->GetMain()[a]; }
  uint8_t Mcu(uint16_t a) { return d()->GetMcu()[a]; }
};

TEST_F(TceptorTest, TheTwoProcessorsShareTheMailbox) {
  Open();
  EXPECT_EQ(Main(0x3000), 0);     // the 6502's 0x55 is not kept
  EXPECT_EQ(Main(0x3004), 0x44);  // other bytes are
  EXPECT_EQ(Mcu(0x0080), 0x44);   // seen by the HD63701 at 0x2004
  EXPECT_EQ(Main(0x3001), 0x99);  // the HD63701's store at 0x2001
  d()->Update(0.01, Rate());
  EXPECT_EQ(Main(0x0010), 0x99);  // read back by the 6502 at 0x3001
  EXPECT_EQ(Mcu(0x1182), 0xA6);
  EXPECT_EQ(Mcu(0x1183), 1);
}

// Codes below 0x100 go to the 6502 mailbox as a 1 at 0x3000 and the code at 0x3001. Codes from
// 0x100 set an HD63701 flag, here 0x1285 + 5 = 0x128A. The 0x3xx code is accepted but changes
// neither memory.
TEST_F(TceptorTest, PlayByCodeGroup) {
  Open();
  EXPECT_TRUE(d()->Play(0x012));
  EXPECT_EQ(Main(0x3000), 1);
  EXPECT_EQ(Main(0x3001), 0x12);
  EXPECT_TRUE(d()->Play(0x105));
  EXPECT_EQ(Mcu(0x128A), 1);
  EXPECT_EQ(Mcu(0x12AA), 0);
  EXPECT_EQ(Mcu(0x118C), 1);
  EXPECT_EQ(Mcu(0x12C6), 0);
  // GetMain and GetMcu point at live memory, so the state before the ignored code has to be
  // copied.
  std::vector<uint8_t> main(d()->GetMain(), d()->GetMain() + TceptorDriver::kRegionSize);
  std::vector<uint8_t> mcu(d()->GetMcu(), d()->GetMcu() + TceptorDriver::kRegionSize);
  EXPECT_TRUE(d()->Play(0x305));
  EXPECT_TRUE(std::equal(main.begin(), main.end(), d()->GetMain()));
  EXPECT_TRUE(std::equal(mcu.begin(), mcu.end(), d()->GetMcu()));
}

// The cleared flags are 0x1285-0x12A4; 0x128 gives index 0x28 = 40, at 0x12AD, and so survives.
TEST_F(TceptorTest, StopClearsOnlyTheFirst32Flags) {
  Open();
  d()->Play(0x105);
  d()->Play(0x128);  // flag 40
  EXPECT_TRUE(d()->Stop());
  EXPECT_EQ(Mcu(0x128A), 0);
  EXPECT_EQ(Mcu(0x1285 + 40), 1);
  EXPECT_EQ(Main(0x3000), 1);  // Play(0) on the way
  EXPECT_EQ(Main(0x3001), 0);
}

// The first pair, 12 34, is swapped and its new first byte gets bit 7: 34h + 80h = B4h, then 12h.
// The same change at 0x8010 would give F8 56, so 56 78 shows that the fix-up does not reach that
// far.
TEST_F(TceptorTest, VoiceRomHeadIsFixedUp) {
  Open();
  EXPECT_EQ(d()->GetSub()[0x8000], 0xB4);
  EXPECT_EQ(d()->GetSub()[0x8001], 0x12);
  EXPECT_EQ(d()->GetSub()[0x8002], 0x80);  // (0, 0) becomes (80h, 0)
  EXPECT_EQ(d()->GetSub()[0x8010], 0x56);
  EXPECT_EQ(d()->GetSub()[0x8011], 0x78);
}

struct TceptorLogTest : TceptorTest {
  // The log settings and hooks go in before the base fixture prepares the board, so they are in
  // place when Open starts the title.
  void SetUp() override {
    user.Config("s98enable", "1").Config("wave_dir", user.root());
    ssInstallS98Hooks();
    TceptorTest::SetUp();
  }
};

TEST_F(TceptorLogTest, S98LogHoldsTheYm2151Writes) {
  Open();
  ASSERT_NE(d()->GetS98(), nullptr);
  EXPECT_TRUE(d()->Play(0x012));
  // Play only fills the mailbox; the 6502 has to run before it clears 0x3000 and sends the tone
  // that the register and log checks expect.
  Render(0.1);
  EXPECT_EQ(Main(0x3000), 0);  // the 6502 took the code
  EXPECT_EQ(d()->GetOpm()->GetRegister(0x28), 0x4A);
  EXPECT_TRUE(d()->Stop());
  const std::vector<uint8_t> bytes = mirl_test::ReadFirstS98(user.root());
  ASSERT_GE(bytes.size(), mirl_test::kS98HeaderSize);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "S983");
  EXPECT_TRUE(mirl_test::S98Contains(bytes, {0x00, 0x28, 0x4A}));  // KC
  EXPECT_TRUE(mirl_test::S98Contains(bytes, {0x00, 0x08, 0x78}));  // key on
}

}  // namespace
