// The NewZealand Story board family: the code polled in RAM, the boot run
// and its first code, the main processor's protection answers, the bank at
// 0x8000, the 60 Hz line, Insector X's boot hand-shake and the stop code.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/taito/taito_family.h"
#include "drivers/taito/tnzs_driver.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/taito/taito_z80_fixture.h"

namespace {

using boardtest::Image;

using taitotest::TnzsProgram;

struct TnzsTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }
  TnzsDriver* Open(const std::string& type, const std::vector<std::pair<std::string, int>>& options = {}) {
    MakeArchive("tnzsfix", {{"prog.bin", TnzsProgram()}});
    Entry("taito", type, "tnzsfix", {{"code", "prog.bin", 0x4000}}, options);  // the offset is not used
    if (!Start()) return nullptr;
    return driver<TnzsDriver>();
  }
  void Restart() {
    ssSoundTask::DestroyInstance();
    SetUpBoard(&ssRegisterFamily_taito);
  }
};

TEST_F(TnzsTest, BootLeavesTheFirstCodeAtTheCommandAddressAndStopSendsTheStopCode) {
  struct Case {
    const char* type;
    std::vector<std::pair<std::string, int>> options;
    uint16_t command;
    uint32_t stop;
    int mix;
  };
  const Case cases[] = {
      {"tnzs", {}, 0xEF10, 0, 384},
      {"chukatai", {}, 0xE005, 0, 384},
      {"kageki", {}, 0xE03E, 0, 192},
      {"plumppop", {}, 0xEF10, 0, 384},
      {"arkanoid2", {}, 0xE733, 2, 384},
      {"insectx", {}, 0xEC70, 2, 384},
      {"tnzs", {{"codeaddr", 0xE123}, {"stop", 5}, {"opn_mix", 100}}, 0xE123, 5, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.command));
    Restart();
    TnzsDriver* d = Open(c.type, c.options);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetCommandAddress(), c.command);
    EXPECT_EQ(d->GetRam()[c.command], 0xEF);
    EXPECT_EQ(d->GetOpn()->GetVolume(0, 0), c.mix);
    EXPECT_EQ(d->GetOpn()->GetVolume(1, 0), c.mix);
    EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), std::string("YM2203"));
    ASSERT_TRUE(d->Play(0x33));
    EXPECT_EQ(d->GetRam()[c.command], 0x33);
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetRam()[c.command], c.stop);
  }
}

TEST_F(TnzsTest, ProtectionAnswersRunOutAfterThreeReads) {
  struct Case {
    const char* type;
    uint16_t address;
    std::vector<uint8_t> reads;  // from the first read on
    int c001;                    // -1: the RAM byte
  };
  const Case cases[] = {
      {"tnzs", 0xC000, {0x5A, 0xA5, 0x55, 0x00, 0x00}, 1},
      {"plumppop", 0xC000, {0x5A, 0xA5, 0x55, 0x00}, 1},
      {"arkanoid2", 0xC000, {0x55, 0xAA, 0x5A, 0x00}, 1},
      {"insectx", 0xC000, {0x55, 0xAA, 0x5A, 0x00}, 1},
      {"chukatai", 0xE003, {0x55, 0xAA, 0x5A, 0x00}, 1},
      {"kageki", 0xC000, {0x00, 0x00}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Restart();
    TnzsDriver* d = Open(c.type);
    ASSERT_NE(d, nullptr);
    for (uint8_t expected : c.reads) EXPECT_EQ(cpumem_read8(c.address), expected);
    if (c.c001 < 0) {
      cpumem_write8(0xC001, 0x77);
      EXPECT_EQ(cpumem_read8(0xC001), 0x77);
    } else {
      EXPECT_EQ(cpumem_read8(0xC001), c.c001);
    }
  }
  // Chuka Taisen: 0xC000 is RAM, 0xE003 shares the counter, 0xE017 reads 0.
  Restart();
  TnzsDriver* d = Open("chukatai");
  ASSERT_NE(d, nullptr);
  cpumem_write8(0xC000, 0x42);
  EXPECT_EQ(cpumem_read8(0xC000), 0x42);
  cpumem_write8(0xE017, 0x42);
  EXPECT_EQ(cpumem_read8(0xE017), 0);
  EXPECT_EQ(d->GetRam()[0xE017], 0x42);
}

TEST_F(TnzsTest, BankAndInterruptLine) {
  TnzsDriver* d = Open("tnzs");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(cpumem_read8(0x9FF0), 0xC0);
  for (const auto& [value, bank] : std::vector<std::pair<uint8_t, int>>{{0x02, 2}, {0xFD, 1}, {0x07, 3}}) {
    cpumem_write8(0xA000, value);
    EXPECT_EQ(d->GetBank(), bank);
    EXPECT_EQ(cpumem_read8(0x9FF0), 0xC0 + bank);
    EXPECT_EQ(d->GetRam()[0xA000], value);
  }
  // The first board keeps the line until a write to 0xD000.
  d->OnTimer(TnzsDriver::kTickId);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  cpumem_write8(0xD000, 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  // The program's handler does that write: it is entered every 1/60 s.
  Render(0.5);
  EXPECT_NEAR(d->GetRam()[0xE800], 30, 2);

  Restart();
  d = Open("chukatai");
  ASSERT_NE(d, nullptr);
  d->OnTimer(TnzsDriver::kTickId);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);  // a pulse
}

TEST_F(TnzsTest, InsectorXRunsItsHandshakeBeforeTheBoot) {
  TnzsDriver* d = Open("insectx");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetRam()[0xE900], 0x55);
  EXPECT_EQ(d->GetRam()[0xE901], 0xAA);
  EXPECT_EQ(d->GetRam()[0xE902], 0xEE);
  EXPECT_EQ(d->GetRam()[0xE903], 0x00);
  EXPECT_EQ(d->GetRam()[0xEC09], 0x00);
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 7 * 6000000.0, 60.0);

  Restart();
  d = Open("arkanoid2");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetRam()[0xE900], 0x00);
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 6000000.0, 30.0);
}

TEST_F(TnzsTest, PlayedCodeKeysTheToneAndIsCleared) {
  TnzsDriver* d = Open("tnzs");
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x10));
  Render(0.1);
  EXPECT_EQ(d->GetRam()[0xEF10], 0);
  EXPECT_EQ(d->GetOpn()->GetRegister(0xA4), 0x2C);
}

}  // namespace
