// Beast Busters and Mechanized Attack opened as the player opens a title:
// the start code sent once by the deferred start, the stop codes, the
// unwritten ports and the YM2608's engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/snk/bbusters_driver.h"
#include "drivers/snk/snk_family.h"
#include "sound/fm/ym2608.h"
#include "sound/fm/ym2610.h"
#include "tests/drivers/board_fixture.h"

namespace {

struct BbustersTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_snk); }

  // A program whose NMI handler counts the codes it sees at 0xF000 and
  // keeps the last at 0xF001.
  BbustersDriver* OpenBoard(const std::string& type) {
    boardtest::Image code(0x1000);
    code.emit({0xF3, 0x31, 0x00, 0xF8, 0x18, 0xFE});
    code.at(0x0066).emit({0xF5, 0x3A, 0x00, 0xF8, 0x32, 0x01, 0xF0,  // LD A,(F800h) / LD (F001h),A
                          0x3A, 0x00, 0xF0, 0x3C, 0x32, 0x00, 0xF0,  // count + 1
                          0xF1, 0xED, 0x45});
    return OpenTitle<BbustersDriver>("snk", type, "bbfix", {{"snd.bin", code.bytes}}, {{"code", "snd.bin"}});
  }
};

TEST_F(BbustersTest, StartCodeOnceAndTheStopCode) {
  struct Case {
    const char* type;
    int start;
    int stop;
  } cases[] = {{"bbusters", 4, 0x20}, {"mechatt", 1, 0x60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUpBoard(&ssRegisterFamily_snk);
    BbustersDriver* d = OpenBoard(c.type);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsDeferredStart(entry));
    {
      auto guard = d->LockGuard();
      ASSERT_TRUE(d->FinishStart());
    }
    EXPECT_EQ(d->GetMemory()[0xF000], 1);
    EXPECT_EQ(d->GetMemory()[0xF001], c.start);
    ASSERT_TRUE(d->Play(c.start));  // the start code is never sent again
    d->Update(0.01, Rate());
    EXPECT_EQ(d->GetMemory()[0xF000], 1);
    ASSERT_TRUE(d->Stop());
    d->Update(0.01, Rate());
    EXPECT_EQ(d->GetMemory()[0xF000], 2);
    EXPECT_EQ(d->GetMemory()[0xF001], c.stop);
    // A port the program never wrote reads 0xFF; the chip's ports do not.
    EXPECT_EQ(BbustersDriver::PortRead(0x40), 0xFF);
    BbustersDriver::PortWrite(0x40, 0x12);
    EXPECT_EQ(BbustersDriver::PortRead(0x40), 0x12);
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(BbustersTest, MechanizedAttackRunsTheClassicEngineWhateverTheSetting) {
  for (int setting : {0, 1, 4}) {
    SCOPED_TRACE(setting);
    SetUpBoard(&ssRegisterFamily_snk);
    task().GetSettings().ym2608_type = setting;
    BbustersDriver* d = OpenBoard("mechatt");
    ASSERT_NE(d, nullptr);
    EXPECT_NE(dynamic_cast<ssym2608_classic*>(d->GetOpna()), nullptr);
    EXPECT_EQ(d->GetOpnb(), nullptr);
    ssSoundTask::DestroyInstance();
  }
  SetUpBoard(&ssRegisterFamily_snk);
  BbustersDriver* d = OpenBoard("bbusters");
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->GetOpnb(), nullptr);
  EXPECT_EQ(d->GetOpna(), nullptr);
}

}  // namespace
