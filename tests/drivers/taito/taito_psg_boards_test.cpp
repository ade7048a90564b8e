// Halley's Comet, the Taito SJ system and Super Speed Race Jr.: the latch
// and NMI of the two sound boards, Halley's Comet's held tick, the Taito SJ
// DAC behind the second AY's ports, and Super Speed Race Jr.'s patched idle
// loop with its two mailbox bytes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/taito/halleys_driver.h"
#include "drivers/taito/ssrj_driver.h"
#include "drivers/taito/taito_family.h"
#include "drivers/taito/taitosj_driver.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/taito/taito_z80_fixture.h"

namespace {

using boardtest::Image;


using taitotest::HalleysProgram;

struct TaitoPsgTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }
  template <typename D>
  D* Open(const std::string& type, const std::vector<uint8_t>& program,
          const std::vector<std::pair<std::string, int>>& options = {}) {
    return OpenTitle<D>("taito", type, "psgfix", {{"prog.bin", program}}, {{"code", "prog.bin"}}, options);
  }
};

TEST_F(TaitoPsgTest, HalleysBootLatchesAndTick) {
  HalleysCometDriver* d = Open<HalleysCometDriver>("halleysc", HalleysProgram());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[HalleysCometDriver::kLatch], 0);  // 0xEF, then 0
  const uint64_t booted = d->GetCpu().ElapsedCycles();
  EXPECT_NEAR(double(booted), 160000.0, 40.0);

  ASSERT_TRUE(d->Play(0x110));
  EXPECT_EQ(d->GetImage()[HalleysCometDriver::kLatch], 0x10);
  Render(1.0);
  EXPECT_EQ(d->GetPsg(0)->GetRegister(8), 0x0F);
  EXPECT_EQ(d->GetTicks(), 36u);
  EXPECT_GT(cpumem_read8(0x4000), 36);  // the line was held at every tick
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);

  // Handler addresses keep what was written; the odd PSG addresses read the
  // chip's latched register.
  cpumem_write8(0x4800, 0x01);
  EXPECT_EQ(cpumem_read8(0x4800), 0x01);
  EXPECT_EQ(cpumem_read8(0x4801), d->GetPsg(0)->GetRegister(1));
  cpumem_write8(0x4804, 0x08);
  cpumem_write8(0x4805, 0x0C);
  EXPECT_EQ(d->GetPsg(2)->GetRegister(8), 0x0C);
  EXPECT_EQ(cpumem_read8(0x4805), 0x0C);
  cpumem_write8(0xE123, 0x5A);
  EXPECT_EQ(cpumem_read8(0xE123), 0x5A);
}

TEST_F(TaitoPsgTest, HalleysTickRunsItsOwnCycles) {
  HalleysCometDriver* d = Open<HalleysCometDriver>("halleysc", HalleysProgram(false));
  ASSERT_NE(d, nullptr);
  const uint64_t booted = d->GetCpu().ElapsedCycles();
  Render(1.0);
  ASSERT_EQ(d->GetTicks(), 36u);
  // A second at 3 MHz (the scheduler's slices give or take a percent), and
  // 5,000 cycles of each tick on top.
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles() - booted), 3000000.0 + 36 * 5000.0, 35000.0);
}

TEST_F(TaitoPsgTest, TaitoSjDacFollowsTheSecondAysPorts) {
  TaitoSJDriver* d = Open<TaitoSJDriver>("taitosj", Image(0x4000).emit({0xF3, 0x18, 0xFE}).bytes, {{"psg_mix", 100}});
  ASSERT_NE(d, nullptr);
  for (int i = 0; i < TaitoSJDriver::kPsgs; ++i) EXPECT_EQ(d->GetPsg(i)->GetVolume(0, 0), 100) << i;
  EXPECT_TRUE(InMixer(d->GetDac()));

  const std::pair<uint8_t, uint8_t> volumes[] = {{0x00, 255}, {0x80, 139}, {0x7F, 144}, {0xFF, 98}};
  for (const auto& [b, v] : volumes) EXPECT_EQ(TaitoSJDriver::DacVolume(b), v) << int(b);

  auto ay1 = [](uint8_t reg, uint8_t value) {
    cpumem_write8(0x4802, reg);
    cpumem_write8(0x4803, value);
  };
  ay1(15, 0x80);
  ay1(14, 0xFF);
  EXPECT_EQ(d->GetDacOutput(), 25210);  // (127 x 139 + 0x8000) >> 1
  ay1(14, 0x00);
  EXPECT_EQ(d->GetDacOutput(), (-128 * 139 + 0x8000) >> 1);
  ay1(15, 0x00);  // volume 255 with the sample kept
  EXPECT_EQ(d->GetDacOutput(), (-128 * 255 + 0x8000) >> 1);
  // The other AYs' ports drive nothing.
  cpumem_write8(0x4800, 14);
  cpumem_write8(0x4801, 0x40);
  EXPECT_EQ(d->GetDacOutput(), (-128 * 255 + 0x8000) >> 1);

  ASSERT_TRUE(d->Play(0x1EF));
  EXPECT_EQ(d->GetImage()[0x5000], 0xEF);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetImage()[0x5000], 0);
}

// Super Speed Race Jr.: 0000h jumps to the patched start at 0075h; 42A2h
// returns and 4271h stores A at C000h and counts the calls at C001h.
std::vector<uint8_t> SsrjProgram() {
  Image p(0x8000);
  p.emit({0xC3, 0x75, 0x00});
  p.at(0x0933).emit({0xC9});
  p.at(0x42A2).emit({0xC9});
  p.at(0x4271).emit({0x32, 0x00, 0xC0, 0xF5, 0x3A, 0x01, 0xC0, 0x3C, 0x32, 0x01, 0xC0, 0xF1, 0xC9});
  return p.bytes;
}

TEST_F(TaitoPsgTest, SsrjIdleLoopTakesTheMailbox) {
  SuperSpeedRaceJuniorDriver* d = Open<SuperSpeedRaceJuniorDriver>("ssrj", SsrjProgram());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);  // no boot run
  EXPECT_EQ(d->GetProgram()[0x0038], 0xF3);
  EXPECT_EQ(d->GetProgram()[0x0075 + 56], 0xD5);
  EXPECT_EQ(d->GetProgram()[0x093D], 0);

  // Each read of the flag ends the slice: a 10 ms Update runs a few dozen
  // cycles, not 40,000.
  d->Update(0.01, 44100);
  EXPECT_LT(d->GetCpu().ElapsedCycles(), 400u);
  EXPECT_EQ(cpumem_read8(0xC000), 0xEF);
  ASSERT_TRUE(d->Play(0x133));
  EXPECT_EQ(d->GetFlag(), 1);
  EXPECT_EQ(d->GetCode(), 0x33);
  for (int i = 0; i < 4; ++i) d->Update(0.01, 44100);
  EXPECT_EQ(cpumem_read8(0xC000), 0x33);
  EXPECT_EQ(d->GetFlag(), 0);

  ASSERT_TRUE(d->Play(0x44));
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetFlag(), 2);
  EXPECT_EQ(d->GetCode(), 0);
  for (int i = 0; i < 4; ++i) d->Update(0.01, 44100);
  EXPECT_EQ(cpumem_read8(0xC000), 2);  // 1, the routine at 0933h, then 2
  EXPECT_EQ(cpumem_read8(0xC001), 4);

  cpumem_write8(0xFFF1, 7);
  EXPECT_EQ(d->GetFlag(), 7);
  EXPECT_EQ(d->GetCode(), 0);
  EXPECT_EQ(cpumem_read8(0xF002), 0xF2);
  EXPECT_EQ(cpumem_read8(0xF123), 0);
  cpumem_write8(0xF400, 8);
  cpumem_write8(0xF401, 0x0B);
  EXPECT_EQ(d->GetPsg()->GetRegister(8), 0x0B);
  EXPECT_EQ(cpumem_read8(0xF401), 0x0B);
}

// A "code" item that runs past the memory stops at its end; the rest is
// read, the bytes after the end are not.
TEST_F(TaitoPsgTest, OversizedCodeStopsAtTheEndOfTheImage) {
  const std::vector<uint8_t> big = boardtest::Pattern(0x3000, 9);
  ASSERT_TRUE(StartTitle("taito", "halleysc", "bigfix", {{"big.bin", big}}, {{"code", "big.bin", 0xE000}}));
  HalleysCometDriver* d = driver<HalleysCometDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0xE000], big[0]);
  EXPECT_EQ(d->GetImage()[0xFFFF], big[0x1FFF]);
  EXPECT_EQ(d->GetImage()[0x0000], 0);
}

TEST_F(TaitoPsgTest, SsrjWithoutItsArchiveDoesNotOpen) {
  Entry("taito", "ssrj", "nosuch", {{"code", "prog.bin"}});
  EXPECT_FALSE(Start());
}

}  // namespace
