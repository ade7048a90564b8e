// Bubble Bobble and Tokio: the latch and its NMI, the first code after the
// boot run, Tokio's read-only top of memory, and the S98 log of the YM2203
// and the YM3526 that Stop closes first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "cpu/env/cpumem.h"
#include "drivers/taito/bublbobl_driver.h"
#include "drivers/taito/taito_family.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym3526.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/taito/taito_z80_fixture.h"

namespace {

using boardtest::Image;

using taitotest::LatchProgram;

struct BubbleBobbleTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }
  BubbleBobbleDriver* Open(const std::string& type) {
    const bool tokio = type == "tokio";
    MakeArchive("bubfix", {{"prog.bin", LatchProgram(tokio ? 0x9000 : 0xB000, tokio ? 0xB000 : 0x9000,
                                                     tokio ? 0 : 0xA000)}});
    Entry("taito", type, "bubfix", {{"code", "prog.bin", 0x1000}});  // the offset is not used
    if (!Start()) return nullptr;
    return driver<BubbleBobbleDriver>();
  }
};

TEST_F(BubbleBobbleTest, LatchAndNmiOnBothBoards) {
  for (const char* type : {"bubblebobble", "tokio"}) {
    SCOPED_TRACE(type);
    SetUpBoard(&ssRegisterFamily_taito);
    BubbleBobbleDriver* d = Open(type);
    ASSERT_NE(d, nullptr);
    const bool tokio = std::string(type) == "tokio";
    const uint16_t latch = d->GetLatchAddress();
    EXPECT_EQ(latch, tokio ? 0x9000 : 0xB000);
    EXPECT_EQ(d->GetOpl() == nullptr, tokio);
    EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), std::string(tokio ? "" : "YM3526"));
    EXPECT_EQ(d->GetS98(), nullptr);
    EXPECT_EQ(d->GetImage()[latch], 0xEF);
    Render(0.05);
    EXPECT_EQ(cpumem_read8(0x8101), 1);  // the first code's NMI
    EXPECT_EQ(cpumem_read8(0x8100), 0xEF);
    ASSERT_TRUE(d->Play(0x10));
    Render(0.1);
    EXPECT_EQ(cpumem_read8(0x8101), 2);
    EXPECT_EQ(cpumem_read8(0x8100), 0);
    EXPECT_EQ(d->GetOpn()->GetRegister(0xA4), 0x2C);
    // The rest of the latch range reads 0 and keeps nothing.
    cpumem_write8(latch + 1, 0x44);
    EXPECT_EQ(cpumem_read8(latch + 1), 0);
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(cpumem_read8(latch), 0);
    // The top 8 KB: RAM on Bubble Bobble, read-only on Tokio.
    cpumem_write8(0xE123, 0x5A);
    EXPECT_EQ(cpumem_read8(0xE123), tokio ? 0 : 0x5A);
    ssSoundTask::DestroyInstance();
  }
}

struct BubbleBobbleLogTest : BubbleBobbleTest {
  void SetUp() override {
    user.Config("s98enable", "1").Config("wave_dir", user.root());
    ssInstallS98Hooks();
    BubbleBobbleTest::SetUp();
  }
};

TEST_F(BubbleBobbleLogTest, LogHoldsBothChipsAndStopClosesItFirst) {
  BubbleBobbleDriver* d = Open("bubblebobble");
  ASSERT_NE(d, nullptr);
  S98Writer* log = d->GetS98();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->IsOpen());
  Render(0.05);
  ASSERT_TRUE(d->Play(0x10));
  Render(0.1);
  ASSERT_TRUE(d->Stop());
  EXPECT_FALSE(log->IsOpen());

  const std::vector<uint8_t> bytes = S98Log();
  ASSERT_GE(bytes.size(), 0x40u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "S983");
  EXPECT_EQ(bytes[0x20], 2);  // the YM2203
  EXPECT_EQ(bytes[0x30], 7);  // the YM3526
  auto contains = [&](std::vector<uint8_t> needle) {
    return std::search(bytes.begin() + 0x40, bytes.end(), needle.begin(), needle.end()) != bytes.end();
  };
  EXPECT_TRUE(contains({0x00, 0xA4, 0x2C}));  // the YM2203's F-number high
  EXPECT_TRUE(contains({0x00, 0x28, 0xF0}));  // its key on
  EXPECT_TRUE(contains({0x02, 0x01, 0x20}));  // the YM3526's write
}

}  // namespace
