// Konami Iron Horse: the latch and its INT, the YM2203 on the I/O ports,
// the SSG part level and the FM tone through the catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/konami/ironhors_driver.h"
#include "drivers/konami/konami_family.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/konami/konami_fixture.h"

namespace {

using konamitest::IronHorseProgram;
using boardtest::Image;

constexpr uint8_t kFmCode = konamitest::kIronHorseFmCode;
constexpr uint8_t kSsgCode = konamitest::kIronHorseSsgCode;
constexpr uint16_t kLastCode = konamitest::kIronHorseLastCode;
constexpr uint16_t kEntries = konamitest::kIronHorseEntries;

struct IronHorseTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  IronHorseDriver* Open(const std::vector<std::pair<std::string, int>>& options = {}) {
    Restart();
    return OpenTitle<IronHorseDriver>("konami", "ironhors", "ironhors", {{"prog.bin", IronHorseProgram()}},
                                      {{"code", "prog.bin"}}, options);
  }
};

TEST_F(IronHorseTest, IntStaysUpUntilTheProgramReadsTheLatch) {
  IronHorseDriver* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "IRON HORSE");
  ASSERT_TRUE(d->Play(0x1A5));
  ASSERT_TRUE(d->Play(0x107));  // before the program runs: replaces the code
  EXPECT_EQ(d->GetImage()[IronHorseDriver::kLatch], 0x07);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d->Update(0.001, 44100);
  EXPECT_EQ(d->GetImage()[kLastCode], 0x07);
  EXPECT_EQ(d->GetImage()[kEntries], 1);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  ASSERT_TRUE(d->Stop());
  d->Update(0.001, 44100);
  EXPECT_EQ(d->GetImage()[kLastCode], 0);
  EXPECT_EQ(d->GetImage()[kEntries], 2);

  // Writes to the latch are dropped; ports keep what is written, ports 0
  // and 1 also reach the YM2203, and port 0 reads its status.
  cpumem_write8(0x8000, 0x99);
  cpumem_write8(0x8001, 0x99);
  EXPECT_EQ(d->GetImage()[0x8000], 0);
  EXPECT_EQ(d->GetImage()[0x8001], 0);
  cpumem_write8(0x4123, 0x42);
  EXPECT_EQ(cpumem_read8(0x4123), 0x42);
  cpumem_port_write(0x1234, 0x5A);
  EXPECT_EQ(cpumem_port_read(0x0034), 0x5A);
  EXPECT_EQ(d->GetPorts()[0x34], 0x5A);
  cpumem_port_write(0x00, 0x08);
  cpumem_port_write(0x01, 0x0D);
  EXPECT_EQ(d->GetPorts()[0x01], 0x0D);
  EXPECT_EQ(d->GetOpn()->Read(1), 0x0D);
  EXPECT_EQ(cpumem_port_read(0x00), d->GetOpn()->Read(0));
}

// The SSG part at its listed -10 half-decibel steps is 5 dB below 0.
TEST_F(IronHorseTest, TheSsgOptionLowersTheSsgByHalfDecibels) {
  auto peak = [this](int ssg_mix) {
    IronHorseDriver* d = Open({{"ssg_mix", ssg_mix}});
    EXPECT_NE(d, nullptr);
    if (!d) return 0.0;
    d->Play(kSsgCode);
    return boardtest::TailPeak(Render(0.4));
  };
  const double loud = peak(0);
  const double listed = peak(-10);
  ASSERT_GT(loud, 100.0);
  EXPECT_NEAR(20.0 * std::log10(listed / loud), -5.0, 0.5);
}

}  // namespace
