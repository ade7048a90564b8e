// The Sigma boards: Akazukin and Submarine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/seibu/seibu_family.h"
#include "drivers/sigma/akazukin_driver.h"
#include "drivers/sigma/sigma_family.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

constexpr uint16_t kNmiCount = 0x4000;

// Idles with interrupts off; the NMI counts into 4000h.
//   0000  DI / LD SP,4800h / JR $
//   0066  PUSH AF / LD A,(4000h) / INC A / LD (4000h),A / POP AF / RETN
std::vector<uint8_t> CountingProgram() {
  Image p(0x4000);
  p.emit({0xF3, 0x31, 0x00, 0x48, 0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0x3A, 0x00, 0x40, 0x3C, 0x32, 0x00, 0x40, 0xF1, 0xED, 0x45});
  return p.bytes;
}

struct SigmaTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_sigma); }
  AkazukinDriver* Open(const std::string& type, const std::vector<std::pair<std::string, int>>& options = {}) {
    return OpenTitle<AkazukinDriver>("sigma", type, "sigmafix", {{"sound.bin", CountingProgram()}},
                                     {{"code", "sound.bin"}}, options);
  }
};

// Submarine's port 0: 0xAA asks, 0x55 is the answer the main processor
// reads; 0x55 takes it back and other bytes leave it.
TEST_F(SigmaTest, SubmarineHandshakeOnPortZero) {
  auto* d = Open("sub");
  ASSERT_NE(d, nullptr);
  struct Step {
    uint8_t write;
    uint8_t read;
  } steps[] = {{0xAA, 0x55}, {0x12, 0x55}, {0x55, 0x00}, {0x12, 0x00}, {0xAA, 0x55}};
  for (const Step& s : steps) {
    AkazukinDriver::PortWrite(0x00, s.write);
    EXPECT_EQ(AkazukinDriver::PortRead(0x00), s.read) << int(s.write);
  }
  AkazukinDriver::PortWrite(0x10, 0x66);  // ignored, not stored
  EXPECT_EQ(AkazukinDriver::PortRead(0x10), 0);
  AkazukinDriver::PortWrite(0x20, 0x66);  // stored
  EXPECT_EQ(AkazukinDriver::PortRead(0x20), 0x66);
}

TEST_F(SigmaTest, BoardTimerGivesAnNmiOnlyWhileTheFlagIsSet) {
  struct Case {
    const char* type;
    uint16_t flag;
  } cases[] = {{"akazukin", 0x5000}, {"sub", 0x6000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUpBoard(&ssRegisterFamily_sigma);
    auto* d = Open(c.type);
    ASSERT_NE(d, nullptr);
    uint8_t* m = d->GetMemory();
    EXPECT_FALSE(d->IsNmiEnabled());
    d->OnTimer(1);
    Render(0.1);
    EXPECT_EQ(m[kNmiCount], 0);
    cpumem_write8(c.flag, 0x03);
    EXPECT_TRUE(d->IsNmiEnabled());
    d->OnTimer(1);
    d->OnTimer(2);  // no timer of the board
    d->GetCpu().Execute(200);
    EXPECT_EQ(m[kNmiCount], 1);
    cpumem_write8(c.flag, 0x02);
    EXPECT_FALSE(d->IsNmiEnabled());
    d->OnTimer(1);
    d->GetCpu().Execute(200);
    EXPECT_EQ(m[kNmiCount], 1);
  }
}

TEST_F(SigmaTest, StopCodesAndTheCodePorts) {
  struct Case {
    const char* type;
    std::vector<std::pair<std::string, int>> options;
    uint32_t stop;
    uint8_t port;
  } cases[] = {{"akazukin", {}, 20, 0x10}, {"sub", {}, 242, 0x00}, {"sub", {{"stop", 7}}, 7, 0x00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUpBoard(&ssRegisterFamily_sigma);
    auto* d = Open(c.type, c.options);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetStopCode(), c.stop);
    ASSERT_TRUE(d->Play(0x123));
    EXPECT_EQ(d->GetPorts()[c.port], 0x23);
    EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_HOLD);  // interrupts are off
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetPorts()[c.port], uint8_t(c.stop));
  }
}

TEST_F(SigmaTest, PsgPortsAndTheMap) {
  auto* d = Open("akazukin");
  ASSERT_NE(d, nullptr);
  AkazukinDriver::PortWrite(0x80, 8);
  AkazukinDriver::PortWrite(0x81, 0x0A);
  AkazukinDriver::PortWrite(0x40, 8);
  AkazukinDriver::PortWrite(0x41, 0x0B);
  EXPECT_EQ(d->GetPsg(0)->GetRegister(8), 0x0A);
  EXPECT_EQ(d->GetPsg(1)->GetRegister(8), 0x0B);
  EXPECT_EQ(AkazukinDriver::PortRead(0x82), 0x0A);
  EXPECT_EQ(AkazukinDriver::PortRead(0x42), 0x0B);
  EXPECT_EQ(AkazukinDriver::PortRead(0x81), 0x0A);  // stored in the table too
  EXPECT_EQ(d->GetPsg(0)->GetToneClock() * 2, 1536000);
}

TEST_F(SigmaTest, NoArchiveFailsOpenNamingTheArchive) {
  Entry("sigma", "akazukin", "nothere", {{"code", "sound.bin"}});
  EXPECT_FALSE(Start());
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
}

// The Seibu family answers "sigma" too: the registry tries its factory and
// then this one, each taking only its own subtypes.
TEST_F(SigmaTest, SeibuAndSigmaFactoriesShareTheTag) {
  SetUpBoard([](ssDriverRegistry& registry) {
    ssRegisterFamily_seibu(registry);
    ssRegisterFamily_sigma(registry);
  });
  EXPECT_EQ(ssDriverRegistry::GetInstance().GetFactories("sigma").size(), 2u);
  EXPECT_NE(Open("sub"), nullptr);
  EXPECT_NE(ssDriverRegistry::GetInstance().FindRecord("sigma", "sengokmj"), nullptr);
  EXPECT_NE(ssDriverRegistry::GetInstance().FindRecord("sigma", "akazukin"), nullptr);
}

}  // namespace
