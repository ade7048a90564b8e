#include <gtest/gtest.h>

#include <algorithm>

#include "drivers/sega/sega_dreamcat_driver.h"
#include "drivers/sega/sega_family.h"
#include "sound/chips/rf5c68.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/dreamcat_fixture.h"

namespace {

using boardtest::Image;

using dreamcattest::BoardProgram;
using dreamcattest::Store;
using dreamcattest::kToneCode;

struct DreamCatchTest : boardtest::BoardTest {
  std::vector<uint8_t> program = BoardProgram();

  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_sega);
    MakeArchive("dreamcat", {{"early.bin", boardtest::Pattern(0x300, 1)}, {"main.bin", program}});
  }
  void Open(const std::vector<boardtest::Rom>& roms) {
    Entry("sega", "dreamcat", "dreamcat", roms);
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  DreamCatchDriver* d() { return driver<DreamCatchDriver>(); }
};

// Every code item lands at the start of the area whatever its offset; the
// later one wins where they overlap.
TEST_F(DreamCatchTest, CodeItemsLandAtTheStartAndTheLaterWins) {
  Open({{"code", "main.bin", 0x8000}, {"code", "early.bin", 0x4000}});
  const std::vector<uint8_t> early = boardtest::Pattern(0x300, 1);
  const uint8_t* area = d()->GetProgram();
  EXPECT_TRUE(std::equal(early.begin(), early.end(), area));
  EXPECT_TRUE(std::equal(program.begin() + 0x300, program.end(), area + 0x300));
}

// The program's own view: bank 3 shows 6000h-7FFFh at 8000h, D000h-DFFFh is
// the chip's wave memory, port 80h holds the code until the next one, and
// the 124 Hz timer interrupts on line 0.
TEST_F(DreamCatchTest, TheProgramSeesBankWaveMemoryCodeAndTicks) {
  Open({{"code", "main.bin"}});
  Render(1.0);
  const uint8_t* ram = d()->GetRam();
  EXPECT_EQ(d()->GetBank(), 0x6000u);
  EXPECT_EQ(ram[0x000], program[0x6000]);
  EXPECT_EQ(ram[0x001], program[0x7FFF]);
  EXPECT_EQ(d()->GetPcm()->GetWaveRam()[0x123], 0x5A);
  EXPECT_EQ(DreamCatchDriver::WaveRead(0xD123), 0x5Au);
  EXPECT_NEAR(ram[0x010], 124, 2);
  EXPECT_EQ(ram[0x002], 0);
  ASSERT_TRUE(d()->Play(0x142));
  Render(0.05);
  EXPECT_EQ(ram[0x002], 0x42);
  Render(0.05);
  EXPECT_EQ(ram[0x002], 0x42);
  ASSERT_TRUE(d()->Stop());
  Render(0.05);
  EXPECT_EQ(ram[0x002], 0);
}

// Bank values pick 8 KB steps of the 128 KB area; larger ones wrap inside.
TEST_F(DreamCatchTest, BankValuesStayInsideTheArea) {
  Open({{"code", "main.bin"}});
  struct Case {
    uint8_t value;
    uint32_t offset;
  };
  for (const Case& c : {Case{0, 0}, Case{3, 0x6000}, Case{15, 0x1E000}, Case{16, 0}, Case{0x23, 0x6000},
                        Case{0xFF, 0x1E000}}) {
    SCOPED_TRACE(int(c.value));
    DreamCatchDriver::PortWrite(0x00, c.value);
    EXPECT_EQ(d()->GetBank(), c.offset);
    EXPECT_EQ(DreamCatchDriver::PortRead(0x00), c.value);
  }
}

}  // namespace
