/*
 * Checks the driver shared by the exedexes and vulgus boards: how long a sound code stays
 * readable, which chips and timer rate each variant gets, and the memory view. The Z80 program
 * idles and never reads the latch, so the tests call the static handlers and OnTimer themselves
 * and see undisturbed results. The type passed to StartAs picks the variant, and the task is
 * destroyed before switching to the other one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/capcom/capcom_family.h"
#include "drivers/capcom/exedexes_driver.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/sn76496.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// An idle program (EI / JR $ with IM 1 and an interrupt entry that returns)
// and a pattern at 0x2000 for the register view.
std::vector<uint8_t> Program() {
  // DI, LD SP,4800h, IM 1, EI, then a jump to itself; the interrupt entry is just EI and RETI.
  Image p(0x4000);
  p.emit({0xF3, 0x31, 0x00, 0x48, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xFB, 0xED, 0x4D});
  for (int i = 0; i < 512; ++i) p.bytes[0x2000 + i] = static_cast<uint8_t>(i * 3 + 1);
  return p.bytes;
}

struct ExedexesTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_capcom);
    MakeArchive("exedfix", {{"sound.bin", Program()}});
  }
  bool StartAs(const char* type) {
    Entry("capcom", type, "exedfix", {{"code", "sound.bin", 0x1000}});  // offset ignored
    return Start();
  }
  ExedexesDriver* d() { return driver<ExedexesDriver>(); }
};

TEST_F(ExedexesTest, VulgusSeesACodeForOneInterruptOnly) {
  struct Case {
    const char* type;
    uint8_t after_expiry;
    uint8_t stop_code;
  } cases[] = {{"exedexes", 0x05, 54}, {"vulgus", 0x00, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ssSoundTask::DestroyInstance();
    ASSERT_TRUE(StartAs(c.type));
    ASSERT_NE(d(), nullptr);
    // Only the low 8 bits reach the latch: 0x105 reads as 0x05.
    ASSERT_TRUE(d()->Play(0x105));
    EXPECT_EQ(ExedexesDriver::LatchRead(0x6000), 0x05);
    // Stands for one timer interrupt. After it the exedexes latch still gives 0x05, while on
    // vulgus the code has expired to 0.
    d()->OnTimer(1);
    EXPECT_EQ(ExedexesDriver::LatchRead(0x6000), c.after_expiry);
    ASSERT_TRUE(d()->Stop());
    EXPECT_EQ(ExedexesDriver::LatchRead(0x6000), c.stop_code);
  }
}

TEST_F(ExedexesTest, ChipsAndTimerFollowTheVariant) {
  ASSERT_TRUE(StartAs("exedexes"));
  EXPECT_NEAR(d()->GetTimer()->period, 1.0 / 240, 1e-12);
  EXPECT_EQ(d()->GetPsgC000(), nullptr);
  // The even address selects an AY register and the odd one writes its value.
  ExedexesDriver::WriteHandler(0x8000, 0x07);
  ExedexesDriver::WriteHandler(0x8001, 0x38);
  EXPECT_EQ(d()->GetPsg8000()->GetRegister(7), 0x38);
  // 0x9F is 1 00 1 1111 in binary: latch bit, channel 0, attenuation, value 15. 0x93 differs in
  // its value, 3, so swapped chips would show.
  ExedexesDriver::WriteHandler(0x8002, 0x9F);  // SN 1: channel 0 attenuation 15
  ExedexesDriver::WriteHandler(0x8003, 0x93);  // SN 2: channel 0 attenuation 3
  EXPECT_EQ(d()->GetSn(0)->GetRegister(1), 0x0F);
  EXPECT_EQ(d()->GetSn(1)->GetRegister(1), 0x03);
  // If these writes fell through to the AY at 0x8000, its register 7 would turn from 0x38 to 0.
  ExedexesDriver::WriteHandler(0xC000, 0x07);  // no second AY: ignored
  ExedexesDriver::WriteHandler(0xC001, 0x00);
  EXPECT_EQ(d()->GetPsg8000()->GetRegister(7), 0x38);

  ssSoundTask::DestroyInstance();
  ASSERT_TRUE(StartAs("vulgus"));
  EXPECT_NEAR(d()->GetTimer()->period, 1.0 / 480, 1e-12);
  EXPECT_EQ(d()->GetSn(0), nullptr);
  ExedexesDriver::WriteHandler(0xC000, 0x08);
  ExedexesDriver::WriteHandler(0xC001, 0x0C);
  EXPECT_EQ(d()->GetPsgC000()->GetRegister(8), 0x0C);
  EXPECT_EQ(d()->GetPsg8000()->GetRegister(8), 0x00);
}

TEST_F(ExedexesTest, RegisterViewShowsTheImageFrom0x2000) {
  ASSERT_TRUE(StartAs("exedexes"));
  ssMemoryDump* view = d()->GetView();
  ASSERT_TRUE(InMixer(view));
  EXPECT_EQ(view->GetRegisterAreaSize(), 512);
  uint8_t shown[512] = {};
  ASSERT_EQ(view->DumpRegisters(shown, 512, 0), 512);
  EXPECT_EQ(std::memcmp(shown, d()->GetImage() + 0x2000, 512), 0);
  // 511 * 3 + 1 = 1534, which is 0xFE in a byte; a view cut short would leave the buffer's 0 here.
  EXPECT_EQ(shown[511], static_cast<uint8_t>(511 * 3 + 1));
}

}  // namespace
