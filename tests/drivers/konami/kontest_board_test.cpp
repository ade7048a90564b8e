// Konami test board: every Play restarts the program and gives one NMI
// through the entry the driver writes at 0x0066; the two SN76489As sit on
// ports 0 and 4, left and right.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "drivers/konami/konami_family.h"
#include "drivers/konami/kontest_driver.h"
#include "sound/chips/sn76496.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/konami/konami_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

// Where the program counts its starts and its NMIs.
constexpr uint16_t kStarts = 0xE000;
constexpr uint16_t kNmis = 0xE001;

using konamitest::KonamiTestBoardProgram;

struct KonamiTestBoard : boardtest::BoardTest {
  KonamiTestDriver* d = nullptr;
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_konami);
    ASSERT_TRUE(
        StartTitle("konami", "kontest", "kontest", {{"prog.bin", KonamiTestBoardProgram()}}, {{"code", "prog.bin"}}));
    d = driver<KonamiTestDriver>();
    ASSERT_NE(d, nullptr);
  }
  // Both channels of the mix for `seconds`.
  void RenderStereo(double seconds, std::vector<double>& left, std::vector<double>& right) {
    left.clear();
    right.clear();
    unsigned frames = static_cast<unsigned>(seconds * Rate());
    while (frames > 0) {
      const unsigned n = frames < 1024 ? frames : 1024;
      std::lock_guard<plat::CriticalSection> guard(task().GetMixingLock());
      task().Generate(n);
      const int32_t* mix = task().GetMixBuffer();
      for (unsigned i = 0; i < n; ++i) {
        left.push_back(mix[2 * i]);
        right.push_back(mix[2 * i + 1]);
      }
      frames -= n;
    }
  }
};

// The code is not used: each Play restarts the program, runs it 3000
// cycles and gives one NMI through CALL 3000h.
TEST_F(KonamiTestBoard, EveryPlayRestartsTheProgramWithOneNmi) {
  EXPECT_EQ(d->GetImage()[0x0066], 0xCD);
  EXPECT_EQ(d->GetImage()[0x0067], 0x00);
  EXPECT_EQ(d->GetImage()[0x0068], 0x30);
  EXPECT_EQ(d->GetImage()[0x0069], 0xED);
  EXPECT_EQ(d->GetImage()[0x006A], 0x45);
  int round = 0;
  for (int code : {0, 5, 0x1234}) {
    SCOPED_TRACE(code);
    ++round;
    ASSERT_TRUE(d->Play(code));
    EXPECT_EQ(cpumem_read8(kStarts), round);
    d->GetCpu().Execute(500);
    EXPECT_EQ(cpumem_read8(kNmis), round);
    d->GetCpu().Execute(5000);
    EXPECT_EQ(cpumem_read8(kNmis), round);  // one each
  }
  EXPECT_DOUBLE_EQ(d->GetPaceTimer()->period, 8.0 / Rate());
}

// Play writes 0xF0 to the first chip's stereo register and 0x0F to the
// second's, so each chip has a side of its own: with the chip's layout (bit
// n sends channel n left, bit n + 4 right) the first is heard on the right.
// Stop mutes both at once and the program starts again from its reset
// address.
TEST_F(KonamiTestBoard, ChipsOnTheirSidesAndStopSilencesAtOnce) {
  ASSERT_TRUE(d->Play(0));
  std::vector<double> left, right;
  RenderStereo(1.0, left, right);
  left.erase(left.begin(), left.begin() + Rate() / 5);
  right.erase(right.begin(), right.begin() + Rate() / 5);
  EXPECT_GT(sigtest::AcRms(left), 100.0);
  EXPECT_GT(sigtest::AcRms(right), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(right, Rate(), 32768, 50.0, 0.0), 1500000.0 / (32.0 * 0x100), 1.5);
  EXPECT_NEAR(sigtest::PeakFrequency(left, Rate(), 32768, 50.0, 0.0), 1500000.0 / (32.0 * 0x80), 1.5);
  EXPECT_EQ(d->GetPsg(0)->GetStereoMask(), 0xF0);
  EXPECT_EQ(d->GetPsg(1)->GetStereoMask(), 0x0F);
  const uint8_t starts = cpumem_read8(kStarts);
  ASSERT_TRUE(d->Stop());
  for (int chip = 0; chip < 2; ++chip)
    for (int r : {1, 3, 5, 7}) EXPECT_EQ(d->GetPsg(chip)->GetRegister(r), 0x0F) << chip << " " << r;
  RenderStereo(0.1, left, right);
  EXPECT_LT(boardtest::TailPeak(left) + boardtest::TailPeak(right), 1.0);
  EXPECT_EQ(cpumem_read8(kStarts), starts + 1);
}

// Only the port's low 8 bits count: 0x104 is the right chip, 2 nothing;
// every port reads 0xFF.
TEST_F(KonamiTestBoard, PortDecoding) {
  cpumem_port_write(0x104, 0x95);
  EXPECT_EQ(d->GetPsg(1)->GetRegister(1), 5);
  EXPECT_NE(d->GetPsg(0)->GetRegister(1), 5);
  const int before = d->GetPsg(0)->GetRegister(1);
  cpumem_port_write(0x0002, 0x93);
  EXPECT_EQ(d->GetPsg(0)->GetRegister(1), before);
  EXPECT_EQ(d->GetPsg(1)->GetRegister(1), 5);
  for (uint16_t port : {0x00, 0x04, 0x02, 0x104, 0xFF}) EXPECT_EQ(cpumem_port_read(port), 0xFF) << port;
}

}  // namespace
