#include "drivers/taito/rainbow_driver.h"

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
#include "drivers/capcom/capcom_family.h"
#include "drivers/capcom/cps1_driver.h"
#include "drivers/taito/fullthrottle_driver.h"
#include "drivers/taito/taito_family.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

namespace fs = std::filesystem;
using boardtest::Image;

// The mailbox boards' program (the YM2151 at 9000h/9001h, the mailbox at
// A000h/A001h, RAM at 8000h):
//
//   0000  F3 31 00 90 ED 56   DI / LD SP,9000h / IM 1
//   0006  76 18 FD            HALT / JR 0006h: everything happens in the NMI
//   0066  F5 C5               PUSH AF / PUSH BC
//   0068  AF 32 00 A0         XOR A / LD (0A000h),A       select slot 0
//   006C  3A 01 A0 47         LD A,(0A001h) / LD B,A      low nibble
//   0070  3A 01 A0            LD A,(0A001h)               high nibble
//   0073  07 07 07 07 B0      RLCA x4 / OR B              the code
//   0078  32 00 80            LD (8000h),A                kept for the test
//   007B  21 01 80 34         LD HL,8001h / INC (HL)      NMIs taken
//   007F  FE 10 CC 00 02      CP 10h / CALL Z,0200h       tone
//   0084  B7 CC 00 03         OR A / CALL Z,0300h         key off
//   0088  C1 F1 ED 45         POP BC / POP AF / RETN
//   0100  78 32 00 90 79 32 01 90 C9   YM2151 register B = C
//   0200  the tone of OpmToneWrites; 0300 key off channel 0
// Each page of the 64 KB image carries a marker byte B0h + page at 3FF0h.
Image MailboxProgram() {
  Image p(0x10000);
  auto opm = [&](uint8_t reg, uint8_t value) { p.emit({0x01, value, reg, 0xCD, 0x00, 0x01}); };
  p.at(0x0000).emit({0xF3, 0x31, 0x00, 0x90, 0xED, 0x56, 0x76, 0x18, 0xFD});
  p.at(0x0066).emit({0xF5, 0xC5, 0xAF, 0x32, 0x00, 0xA0, 0x3A, 0x01, 0xA0, 0x47, 0x3A, 0x01, 0xA0,
                     0x07, 0x07, 0x07, 0x07, 0xB0, 0x32, 0x00, 0x80, 0x21, 0x01, 0x80, 0x34,
                     0xFE, 0x10, 0xCC, 0x00, 0x02, 0xB7, 0xCC, 0x00, 0x03, 0xC1, 0xF1, 0xED, 0x45});
  p.at(0x0100).emit({0x78, 0x32, 0x00, 0x90, 0x79, 0x32, 0x01, 0x90, 0xC9});
  p.at(0x0200).emit({0xF5});
  for (const auto& [reg, value] : boardtest::OpmToneWrites()) opm(reg, value);
  p.emit({0xF1, 0xC9});
  p.at(0x0300).emit({0xF5});
  opm(0x08, 0x00);
  p.emit({0xF1, 0xC9});
  for (int page = 0; page < 4; ++page) p.at(page * 0x4000 + 0x3FF0).emit({uint8_t(0xB0 + page)});
  return p;
}

// Top Secret's program: the NMI copies the latch at A000h to C000h and
// counts itself at C001h.
Image LatchProgram() {
  Image p(0x8000);
  p.at(0x0000).emit({0xF3, 0x31, 0x00, 0xC8, 0xED, 0x56, 0x76, 0x18, 0xFD});
  p.at(0x0066).emit({0xF5, 0x3A, 0x00, 0xA0, 0x32, 0x00, 0xC0, 0x3A, 0x01, 0xC0, 0x3C, 0x32, 0x01, 0xC0,
                     0xF1, 0xED, 0x45});
  return p;
}

void RegisterBoth(ssDriverRegistry& registry) {
  ssRegisterFamily_capcom(registry);
  ssRegisterFamily_taito(registry);
}

struct RainbowTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&RegisterBoth);
    MakeArchive("rainbowfix", {{"sound.bin", MailboxProgram().bytes}, {"latch.bin", LatchProgram().bytes}});
  }
  bool StartAs(const std::string& family, const std::string& subtype, const std::string& file = "sound.bin") {
    Entry(family, subtype, "rainbowfix", {{"code", file, 0}});
    return Start();
  }
  RainbowIslandsDriver* rainbow() { return driver<RainbowIslandsDriver>(); }
  // The YM2151's CT port, written as the program would.
  void WriteCt(uint8_t value) {
    cpumem_write8(0x9000, 0x1B);
    cpumem_write8(0x9001, value);
  }
};

TEST_F(RainbowTest, CodeTenPlaysTheToneAtFourMegahertzAndStopSilences) {
  ASSERT_TRUE(StartAs("taito", "rainbow"));
  ASSERT_NE(rainbow(), nullptr);
  // Open ends by posting 239, which the first Update hands over by NMI.
  EXPECT_EQ(sigtest::PeakToPeak(Render(0.05)), 0.0);
  EXPECT_FALSE(rainbow()->GetComm()->IsPending());
  EXPECT_EQ(cpumem_read8(0x8000), 239);
  EXPECT_EQ(cpumem_read8(0x8001), 1);

  ASSERT_TRUE(rainbow()->Play(0x10));
  Render(0.3);
  EXPECT_EQ(cpumem_read8(0x8000), 0x10);
  EXPECT_EQ(cpumem_read8(0x8001), 2);
  const std::vector<double> tone = Render(1.0);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  const double hz = boardtest::OpmToneHz(RainbowIslandsDriver::kOpmClock);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate()), hz, hz * 0.01);

  ASSERT_TRUE(rainbow()->Stop());
  Render(0.3);  // release rate 15
  EXPECT_LT(sigtest::AcRms(Render(0.1)), sigtest::AcRms(tone) * 0.001);
  EXPECT_EQ(rainbow()->GetOpm()->GetRegister(0x08), 0x00);
}

TEST_F(RainbowTest, CtPortPagesTheProgramOnRainbowIslandsOnly) {
  struct Case {
    const char* subtype;
    uint8_t ct;
    int page;
  } cases[] = {
      {"rainbow", 0x00, 1}, {"rainbow", 0x40, 1}, {"rainbow", 0x80, 2}, {"rainbow", 0xC0, 3},
      {"opwolf", 0xC0, 1},  {"opwolf", 0x80, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.subtype) + " CT " + std::to_string(c.ct));
    ASSERT_TRUE(StartAs("taito", c.subtype));
    EXPECT_EQ(cpumem_read8(0x7FF0), 0xB1);  // page 1 after Open
    WriteCt(0xC0);                          // away from where the case starts
    WriteCt(c.ct);
    EXPECT_EQ(rainbow()->GetPage(), c.page);
    EXPECT_EQ(cpumem_read8(0x7FF0), 0xB0 + c.page);
    EXPECT_EQ(cpumem_fetch_opcode8(0x7FF0), 0xB0 + c.page);
  }
}

TEST_F(RainbowTest, TopSecretTakesTheLatchByNmiWithoutTheMailbox) {
  ASSERT_TRUE(StartAs("capcom", "bionicc", "latch.bin"));
  ASSERT_NE(rainbow(), nullptr);
  EXPECT_EQ(rainbow()->GetVariant(), RainbowIslandsDriver::kBionicc);
  EXPECT_EQ(rainbow()->GetComm(), nullptr);
  Render(0.02);
  EXPECT_EQ(cpumem_read8(0xC001), 0);  // no first code on this board

  ASSERT_TRUE(rainbow()->Play(5));
  Render(0.3);
  EXPECT_EQ(cpumem_read8(0xA000), 5);
  EXPECT_EQ(cpumem_read8(0xC000), 5);
  EXPECT_EQ(cpumem_read8(0xC001), 1);  // one NMI

  // The mailbox boards' addresses lead nowhere here.
  EXPECT_EQ(cpumem_read8(0xA001), 0);
  cpumem_write8(0x9000, 0x28);
  cpumem_write8(0x9001, 0x4A);
  EXPECT_EQ(rainbow()->GetOpm()->GetRegister(0x28), 0x00);
  cpumem_write8(0x8000, 0x28);  // Top Secret's own YM2151 address
  cpumem_write8(0x8001, 0x4A);
  EXPECT_EQ(rainbow()->GetOpm()->GetRegister(0x28), 0x4A);
}

TEST_F(RainbowTest, FactoriesOfATagAreTriedInTurn) {
  struct Case {
    const char* family;
    const char* subtype;
    const char* made;  // which class the registry makes, "" none
    int variant;
  } cases[] = {
      {"taito", "rainbow", "rainbow", 1}, {"taito", "opwolf", "rainbow", 2}, {"capcom", "bionicc", "rainbow", 3},
      {"taito", "fullt", "fullt", 0},     {"capcom", "cps1", "cps1", 0},     {"taito", "bionicc", "", 0},
      {"capcom", "rainbow", "", 0},       {"taito", "Rainbow", "", 0},
  };
  task().ChangeDriver(nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.subtype);
    Entry(c.family, c.subtype, "rainbowfix", {{"code", "sound.bin", 0}});
    ssSoundDriver* made = ssDriverRegistry::GetInstance().CreateDriver(entry);
    const std::string kind = dynamic_cast<RainbowIslandsDriver*>(made) ? "rainbow"
                             : dynamic_cast<FullThrottleDriver*>(made) ? "fullt"
                             : dynamic_cast<Cps1Driver*>(made)         ? "cps1"
                                                                       : "";
    EXPECT_EQ(kind, c.made);
    if (auto* r = dynamic_cast<RainbowIslandsDriver*>(made)) {
      EXPECT_EQ(r->GetVariant(), c.variant);
    }
    delete made;
  }
}

TEST_F(RainbowTest, NextTitleOfTheClassGetsAFreshBoardWithItsVariant) {
  ASSERT_TRUE(StartAs("taito", "rainbow"));
  Render(0.02);
  WriteCt(0xC0);
  cpumem_write8(0x8100, 0x5A);  // a mark in the first board's RAM

  ASSERT_TRUE(StartAs("taito", "opwolf"));
  ASSERT_NE(rainbow(), nullptr);
  EXPECT_EQ(RainbowIslandsDriver::Instance(), rainbow());
  EXPECT_EQ(rainbow()->GetVariant(), RainbowIslandsDriver::kOpWolf);
  EXPECT_EQ(rainbow()->GetPage(), 1);
  EXPECT_EQ(cpumem_read8(0x8100), 0);  // fresh RAM
  EXPECT_EQ(cpumem_read8(0x7FF0), 0xB1);
}

struct RainbowLogTest : RainbowTest {
  void SetUp() override {
    user.Config("s98enable", "1").Config("wave_dir", user.root());
    ssInstallS98Hooks();
    RainbowTest::SetUp();
  }
};

TEST_F(RainbowLogTest, S98LogHoldsTheToneAndStopClosesItFirst) {
  ASSERT_TRUE(StartAs("taito", "rainbow"));
  S98Writer* log = rainbow()->GetS98();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->IsOpen());
  Render(0.05);
  ASSERT_TRUE(rainbow()->Play(0x10));
  Render(0.2);
  ASSERT_TRUE(rainbow()->Stop());
  EXPECT_FALSE(log->IsOpen());
  Render(0.05);  // the key-off of code 0 happens after the log closed
  EXPECT_EQ(rainbow()->GetOpm()->GetRegister(0x08), 0x00);

  const std::vector<uint8_t> bytes = S98Log();
  ASSERT_GE(bytes.size(), 0x20u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "S983");
  EXPECT_TRUE(mirl_test::S98Contains(bytes, {0x00, 0x28, 0x4A}));   // KC
  EXPECT_TRUE(mirl_test::S98Contains(bytes, {0x00, 0x08, 0x78}));   // key on
  EXPECT_FALSE(mirl_test::S98Contains(bytes, {0x00, 0x08, 0x00}));  // key off came after the close
}

}  // namespace
