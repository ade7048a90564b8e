// The YM3812 boards: Battlantis's second YM3812 and its S98 device, Haunted
// Castle's code 0, and the Rollergames host port and NMI timer.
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
#include "drivers/konami/konami_family.h"
#include "drivers/konami/konami_opl_driver.h"
#include "drivers/konami/overdrive_driver.h"
#include "drivers/konami/rollerg_driver.h"
#include "sound/chips/k053260.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/konami/konami_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

using boardtest::OplToneHz;
using boardtest::OplToneWrites;

std::vector<uint8_t> ToneProgram(uint16_t chip) { return konamitest::OplToneProgram(chip); }

struct OplBoardTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  template <typename D>
  D* StartAs(const char* type, const std::vector<uint8_t>& program,
             const std::vector<std::pair<std::string, int>>& options = {}) {
    MakeArchive("oplfix", {{"sound.bin", program}});
    Entry("konami", type, "oplfix", {{"code", "sound.bin"}}, options);
    return Start() ? driver<D>() : nullptr;
  }
};

TEST_F(OplBoardTest, BattlantisSecondYm3812SoundsAndLogsAsDeviceOne) {
  RecordS98();
  auto* d = StartAs<KonamiOPLDriver>("battlantis", ToneProgram(0xC000));
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->GetS98(), nullptr);
  const std::vector<double> tone = Render(0.6);
  const std::vector<double> tail(tone.begin() + tone.size() / 3, tone.end());
  EXPECT_GT(sigtest::AcRms(tail), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 16384, 100.0), OplToneHz(3000000.0), 3.0);
  d->Play(1);
  Render(0.05);
  ASSERT_TRUE(d->Stop());
  const std::vector<uint8_t> log = S98Log();
  ASSERT_GE(log.size(), 0x30u);
  // Two devices: type 8 (YM3812) at 3000000 Hz.
  const std::vector<uint8_t> device = {8, 0, 0, 0, 0xC0, 0xC6, 0x2D, 0x00};
  EXPECT_TRUE(std::equal(device.begin(), device.end(), log.begin() + 0x20));
  EXPECT_TRUE(std::equal(device.begin(), device.end(), log.begin() + 0x30));
  const std::vector<uint8_t> keyon = {0x02, 0xB0, 0x32};
  EXPECT_NE(std::search(log.begin(), log.end(), keyon.begin(), keyon.end()), log.end());
}

TEST_F(OplBoardTest, HauntedCastleCodeZeroInterruptsWithoutStartingTheLog) {
  RecordS98();
  auto* d = StartAs<KonamiOPLDriver>("hcastle", boardtest::Z80IdleProgram(0x8000));
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->GetS98(), nullptr);
  ASSERT_TRUE(d->Play(0));
  EXPECT_EQ(d->GetImage()[0xD000], 0);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_ASSERT);
  EXPECT_FALSE(d->GetS98()->IsStarted());
  d->Play(7);
  EXPECT_TRUE(d->GetS98()->IsStarted());
  // The latch read gives the code once, then 0xFF.
  EXPECT_EQ(cpumem_read8(0xD000), 7);
  EXPECT_EQ(cpumem_read8(0xD000), 0xFF);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
  // The sample region starts zeroed; the wavetable page mirrors its writes.
  const uint8_t* pcm = d->GetPcm();
  EXPECT_TRUE(std::all_of(pcm, pcm + KonamiOPLDriver::kPcmSize, [](uint8_t b) { return b == 0; }));
  cpumem_write8(0x9805, 0x3C);
  EXPECT_EQ(cpumem_read8(0x9845), 0x3C);
}

TEST_F(OplBoardTest, RollerGamesReadsTheCodeFromTheHostPort) {
  auto* d = StartAs<RollerGamesDriver>("rollerg", boardtest::Z80IdleProgram(0x8000));
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x1A5));
  EXPECT_EQ(d->GetLine(0), CPU_LINE_ASSERT);
  cpumem_read8(0xA008);  // past the host registers: the line stays
  EXPECT_EQ(d->GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(cpumem_read8(0xA000), 0xA5);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(cpumem_read8(0xB000), 0xFF);  // inside the handlers, outside the chips
  cpumem_write8(0x8010, 0x66);
  EXPECT_EQ(d->GetRam()[0x10], 0x66);
}

// The NMI handler counts in the word at 0x8100: 960 a second, and no slice
// is longer than a timer period (rounded up to a whole output frame).
TEST_F(OplBoardTest, RollerGamesNmiTimerBoundsEverySlice) {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0x87, 0x18, 0xFE});
  p.at(0x0066).emit({0xE5, 0x2A, 0x00, 0x81, 0x23, 0x22, 0x00, 0x81, 0xE1, 0xED, 0x45});
  auto* d = StartAs<RollerGamesDriver>("rollerg", p.bytes);
  ASSERT_NE(d, nullptr);
  const int first = d->GetRam()[0x100] | d->GetRam()[0x101] << 8;
  Render(0.5);
  const int count = (d->GetRam()[0x100] | d->GetRam()[0x101] << 8) - first;
  EXPECT_NEAR(count, 480, 2);
  EXPECT_LE(d->GetLongestSlice(), RollerGamesDriver::kNmiPeriod + 1.0 / Rate());
}

// The 6809 sees the code in the first 053260's register 0 at 0x0400; only
// that read releases the interrupt.
TEST_F(OplBoardTest, OverDriveReleasesTheLineOnlyAtRegisterZero) {
  Image p(0x10000);
  p.at(0x1000).emit({0x20, 0xFE});  // BRA *
  p.at(0xFFFE).emit({0x10, 0x00});  // reset vector
  auto* d = StartAs<OverDriveDriver>("overdrive", p.bytes);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x2C));
  EXPECT_EQ(d->GetLine(0), CPU_LINE_ASSERT);
  cpumem_read8(0x0401);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(cpumem_read8(0x0400), 0x2C);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(cpumem_read8(0x0500), 0xFF);  // between the chips
  cpumem_write8(0x0105, 0x41);
  cpumem_write8(0x0A05, 0x42);
  EXPECT_EQ(cpumem_read8(0x0105), 0x41);
  EXPECT_EQ(cpumem_read8(0x0A05), 0x42);
  const uint8_t* pcm = d->GetPcm();
  EXPECT_TRUE(std::all_of(pcm, pcm + OverDriveDriver::kPcmSize, [](uint8_t b) { return b == 0; }));
}

}  // namespace
