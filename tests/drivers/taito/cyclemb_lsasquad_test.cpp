// Cycle Maabou's CRC gate, its patches and its once-read port; Riku Kai
// Kuu's code with its NMI held off by the program, and Daikaijyu's status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/taito/cyclemb_driver.h"
#include "drivers/taito/lsasquad_driver.h"
#include "drivers/taito/taito_family.h"
#include "tests/drivers/board_fixture.h"
#include "tests/support/crc_forge.h"

namespace {

using boardtest::Image;

struct OpnSsgTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }
};

TEST_F(OpnSsgTest, CycleMaabouKnowsItsTwoProgramsByCrc) {
  struct Case {
    uint32_t crc;  // 0: no forging
    const char* title;
    uint32_t stop;
    uint16_t wait_patch;
  };
  const Case cases[] = {
      {0x21E9AFF0, "CYCLE MAABOU", 128, 0x0282},
      {0xC8E47569, "SKY DESTROYER", 187, 0x0286},
      {0, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    SetUpBoard(&ssRegisterFamily_taito);
    std::vector<uint8_t> program = boardtest::Pattern(0x4000, 0x11);
    if (c.crc) mirl_test::ForgeCrc(program, 0x4000, c.crc);
    ASSERT_TRUE(StartTitle("taito", "cyclemb", "cycfix", {{"prog.bin", program}}, {{"code", "prog.bin"}}));
    auto* d = driver<CycleMaabouDriverDriver>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetStopCode(), c.stop);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), std::string(c.title));
    const uint8_t* image = d->GetImage();
    if (c.crc) {
      EXPECT_EQ(image[0], program[0]);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(image[c.wait_patch + i], 0);
        EXPECT_EQ(image[0x0A36 + i], 0);
      }
      EXPECT_EQ(image[0x0028], 0xC9);
      const uint16_t other = c.wait_patch == 0x0282 ? 0x0286 : 0x0282;
      EXPECT_EQ(image[other], program[other]);
    } else {
      EXPECT_EQ(std::vector<uint8_t>(image, image + 4), (std::vector<uint8_t>{0xF3, 0x76, 0x18, 0xFE}));
      EXPECT_EQ(image[0x0028], program[0x0028]);
    }
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(OpnSsgTest, CycleMaabouAnswersEachCodeOnce) {
  std::vector<uint8_t> program(0x4000, 0);
  program[0] = 0xF3;
  MakeArchive("cycfix", {{"prog.bin", program}, {"tail.bin", {1, 2, 3, 4}}});
  Entry("taito", "cyclemb", "cycfix", {{"code", "prog.bin"}, {"code", "tail.bin", 0xFFFE}});  // stops at the end
  ASSERT_TRUE(Start());
  auto* d = driver<CycleMaabouDriverDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0xFFFE], 1);
  EXPECT_EQ(d->GetImage()[0xFFFF], 2);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);
  EXPECT_EQ(CycleMaabouDriverDriver::PortRead(0x40), 0x40);  // nothing pending
  EXPECT_EQ(CycleMaabouDriverDriver::PortRead(0x41), 1);
  ASSERT_TRUE(d->Play(0x155));
  EXPECT_EQ(CycleMaabouDriverDriver::PortRead(0x40), 0x55);
  EXPECT_EQ(CycleMaabouDriverDriver::PortRead(0x40), 0x40);
  ASSERT_TRUE(d->Play(0x21));
  CycleMaabouDriverDriver::PortWrite(0x41, 0xF0);  // the program marks it taken
  EXPECT_EQ(CycleMaabouDriverDriver::PortRead(0x40), 0x40);
  EXPECT_EQ(CycleMaabouDriverDriver::PortRead(0x77), 0xFF);

  SetUpBoard(&ssRegisterFamily_taito);
  Entry("taito", "cyclemb", "nosuch", {{"code", "prog.bin"}});
  EXPECT_FALSE(Start());
}

// DI / LD SP,87F0h, then a loop that writes to 0xD800 (the NMI released)
// whenever 0x8200 is set, and clears it; the NMI copies 0xD000 to 0x8100
// and counts at 0x8101.
std::vector<uint8_t> LsaProgram() {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0x87});
  p.emit({0x3A, 0x00, 0x82, 0xB7, 0x28, 0xFA, 0x32, 0x00, 0xD8, 0xAF, 0x32, 0x00, 0x82, 0x18, 0xF1});
  p.at(0x0066).emit({0xF5, 0x3A, 0x00, 0xD0, 0x32, 0x00, 0x81, 0x3A, 0x01, 0x81, 0x3C, 0x32, 0x01, 0x81, 0xF1,
                     0xED, 0x45});
  return p.bytes;
}

TEST_F(OpnSsgTest, LsaNmiHeldOffUntilTheProgramReleasesIt) {
  ASSERT_TRUE(StartTitle("taito", "lsasquad", "lsafix", {{"prog.bin", LsaProgram()}}, {{"code", "prog.bin"}}));
  LsaDriver* d = driver<LsaDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 90000.0, 30.0);
  EXPECT_EQ(cpumem_read8(0x8100), 0xEF);  // announced after the boot run
  EXPECT_EQ(cpumem_read8(0x8101), 1);
  EXPECT_EQ(cpumem_read8(0xD800), 0);     // the NMI handler read the code

  cpumem_write8(0xD400, 0);
  ASSERT_TRUE(d->Play(0x05));
  ASSERT_TRUE(d->Play(0x06));
  EXPECT_EQ(cpumem_read8(0xD800), 1);
  Render(0.2);
  EXPECT_EQ(cpumem_read8(0x8101), 1);  // held
  EXPECT_TRUE(d->IsNmiPending());
  cpumem_write8(0x8200, 1);  // the program writes 0xD800
  Render(0.2);
  EXPECT_EQ(cpumem_read8(0x8101), 2);  // one NMI, the last code
  EXPECT_EQ(cpumem_read8(0x8100), 0x06);
  EXPECT_FALSE(d->IsNmiPending());
  ASSERT_TRUE(d->Play(0x07));  // released: at once
  Render(0.2);
  EXPECT_EQ(cpumem_read8(0x8101), 3);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetRam()[0xD000], 0);
}

TEST_F(OpnSsgTest, DaikaijuStatusAndStopCode) {
  ASSERT_TRUE(StartTitle("taito", "daikaiju", "lsafix", {{"prog.bin", LsaProgram()}}, {{"code", "prog.bin"}}));
  LsaDriver* d = driver<LsaDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), std::string("DAIKAIJYU"));
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 80000.0, 30.0);
  EXPECT_EQ(cpumem_read8(0x8101), 0);  // nothing announced
  EXPECT_EQ(cpumem_read8(0xD800), 3);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(cpumem_read8(0xD800), 2);
  EXPECT_EQ(d->GetRam()[0xD000], 47);
  EXPECT_EQ(cpumem_read8(0xD000), 47);
  EXPECT_EQ(cpumem_read8(0xD800), 3);  // reading the code clears the flag
}

}  // namespace
