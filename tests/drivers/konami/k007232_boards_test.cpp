// Crime Fighters and Hot Chase: code delivery, the YM2151's bank port, the
// swapped 007232 registers and the held fast interrupt.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/konami/crimfght_driver.h"
#include "drivers/konami/hotchase_driver.h"
#include "drivers/konami/konami_family.h"
#include "sound/chips/k007232.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// DI / IM 1 / JR $: the program never enables its interrupts. The handler
// at 0038h counts at 0x8000 and copies the code from 0xC000 to 0x8001.
std::vector<uint8_t> CrimeFightersProgram() {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0x87, 0xED, 0x56, 0x18, 0xFE});
  // 0038: PUSH AF / LD A,(8000h) / INC A / LD (8000h),A / LD A,(C000h) /
  // LD (8001h),A / POP AF / RETI (interrupts stay off)
  p.at(0x0038).emit({0xF5, 0x3A, 0x00, 0x80, 0x3C, 0x32, 0x00, 0x80, 0x3A, 0x00, 0xC0, 0x32, 0x01, 0x80, 0xF1,
                     0xED, 0x4D});
  return p.bytes;
}

// A 6809 program at 0x8000: LDS #9000h / ANDCC #AFh (IRQ and FIRQ on; with
// `firq` false ANDCC #EFh, IRQ alone) / BRA *. FIRQ (vector FFF6h) counts
// at 0x9010; IRQ (FFF8h) copies the code from 0x6000 to 0x9011.
std::vector<uint8_t> HotChaseProgram(bool firq = true) {
  Image p(0x10000);
  p.at(0x8000).emit({0x10, 0xCE, 0x90, 0x00, 0x1C, uint8_t(firq ? 0xAF : 0xEF), 0x20, 0xFE});
  p.at(0x8100).emit({0x7C, 0x90, 0x10, 0x3B});              // INC 9010h / RTI
  p.at(0x8200).emit({0xB6, 0x60, 0x00, 0xB7, 0x90, 0x11, 0x3B});  // LDA 6000h / STA 9011h / RTI
  p.at(0xFFF6).emit({0x81, 0x00, 0x82, 0x00});
  p.at(0xFFFE).emit({0x80, 0x00});
  return p.bytes;
}

struct K007232BoardTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  bool StartAs(const char* type, const std::vector<uint8_t>& program,
               const std::vector<std::pair<std::string, int>>& options = {}) {
    MakeArchive("kpfix", {{"sound.bin", program}});
    Entry("konami", type, "kpfix", {{"code", "sound.bin"}}, options);
    return Start();
  }
};

TEST_F(K007232BoardTest, CrimeFightersDeliversTheLastCodeWithOneForcedInterrupt) {
  ASSERT_TRUE(StartAs("crimfght", CrimeFightersProgram()));
  auto* d = driver<CrimeFightersDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0x8000], 0);
  ASSERT_TRUE(d->Play(0x21));
  ASSERT_TRUE(d->Play(0x22));
  EXPECT_TRUE(d->IsCodePending());
  EXPECT_EQ(d->GetImage()[0x8000], 0);  // nothing runs until the Update
  d->Update(0.001, 0);
  EXPECT_FALSE(d->IsCodePending());
  EXPECT_EQ(d->GetImage()[0x8000], 1);
  EXPECT_EQ(d->GetImage()[0x8001], 0x22);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
  d->Update(0.001, 0);
  EXPECT_EQ(d->GetImage()[0x8000], 1);
  ASSERT_TRUE(d->Stop());
  d->Update(0.001, 0);
  EXPECT_EQ(d->GetImage()[0x8000], 2);
  EXPECT_EQ(d->GetImage()[0x8001], 0);
}

TEST_F(K007232BoardTest, CrimeFightersYm2151PortBanksThe007232) {
  ASSERT_TRUE(StartAs("crimfght", CrimeFightersProgram()));
  auto* d = driver<CrimeFightersDriver>();
  const std::pair<uint8_t, std::pair<uint32_t, uint32_t>> cases[] = {
      {0x80, {1, 0}}, {0x40, {0, 1}}, {0xC0, {1, 1}}, {0x3F, {0, 0}}};
  for (const auto& [value, banks] : cases) {
    cpumem_write8(0xA000, 0x1B);
    cpumem_write8(0xA001, value);
    EXPECT_EQ(d->Get007232()->GetChannel(0).bank >> 17, banks.first) << int(value);
    EXPECT_EQ(d->Get007232()->GetChannel(1).bank >> 17, banks.second) << int(value);
  }
  cpumem_write8(0xE00D, 0x02);
  EXPECT_EQ(cpumem_read8(0xE00D), 0x02);
}

TEST_F(K007232BoardTest, HotChaseReadsSwappedRegistersAndGivesZero) {
  ASSERT_TRUE(StartAs("hotchase", HotChaseProgram()));
  auto* d = driver<HotChaseDriver>();
  ASSERT_NE(d, nullptr);
  ss007232* chip = d->Get007232(0);
  EXPECT_EQ(cpumem_read8(0x1005), 0);  // register 4: nothing starts
  EXPECT_FALSE(chip->GetChannel(0).playing);
  EXPECT_EQ(cpumem_read8(0x1004), 0);  // register 5: channel A starts
  EXPECT_TRUE(chip->GetChannel(0).playing);
  EXPECT_FALSE(chip->GetChannel(1).playing);
  cpumem_write8(0x2001, 0x34);  // chip 2 register 0
  EXPECT_EQ(d->Get007232(1)->Read(0), 0x34);
  EXPECT_EQ(d->GetImage()[0x2001], 0x34);
  cpumem_write8(0x4003, 0xF7);  // chip 2 channel 1 volume
  EXPECT_EQ(d->Get007232(1)->GetChannel(1).left, 7);
  EXPECT_EQ(d->Get007232(1)->GetChannel(1).right, 7);
  cpumem_write8(0x4006, 0x1E);
  EXPECT_EQ(d->Get007232(0)->GetChannel(0).bank >> 17, 1u);
  EXPECT_EQ(d->Get007232(0)->GetChannel(1).bank >> 17, 1u);
  EXPECT_EQ(d->Get007232(1)->GetChannel(0).bank >> 17, 1u);
  EXPECT_EQ(d->Get007232(1)->GetChannel(1).bank >> 17, 1u);
  cpumem_write8(0x4007, 0x2F);
  EXPECT_EQ(d->Get007232(2)->GetChannel(0).bank >> 17, 7u);
  EXPECT_EQ(d->Get007232(2)->GetChannel(1).bank >> 17, 5u);
  cpumem_write8(0xC123, 0x5A);  // the image above 0x8000 is writable
  EXPECT_EQ(d->GetImage()[0xC123], 0x5A);
}

TEST_F(K007232BoardTest, HotChaseFirqIsHeldUntilTakenAndPlayRunsTheIrq) {
  // Masked by the program, the held request waits.
  ASSERT_TRUE(StartAs("hotchase", HotChaseProgram(false)));
  auto* d = driver<HotChaseDriver>();
  d->OnTimer(HotChaseDriver::kFirqTimerId);
  d->Update(0.0005, 0);
  EXPECT_EQ(d->GetRememberedLine(1), CPU_LINE_HOLD);
  EXPECT_EQ(d->GetLine(1), CPU_LINE_HOLD);
  EXPECT_EQ(d->GetImage()[0x9010], 0);

  // Unmasked, it is taken once and the acknowledge releases it.
  ASSERT_TRUE(StartAs("hotchase", HotChaseProgram()));
  d = driver<HotChaseDriver>();
  d->OnTimer(HotChaseDriver::kFirqTimerId);
  d->Update(0.0005, 0);
  EXPECT_EQ(d->GetImage()[0x9010], 1);
  EXPECT_EQ(d->GetRememberedLine(1), CPU_LINE_CLEAR);
  EXPECT_EQ(d->GetLine(1), CPU_LINE_CLEAR);
  ASSERT_TRUE(d->Play(0x44));
  EXPECT_EQ(d->GetImage()[0x6000], 0x44);
  EXPECT_EQ(d->GetImage()[0x9011], 0x44);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
  // The 500 Hz timer of the scheduler: one FIRQ per 2 ms.
  Render(0.1);
  EXPECT_NEAR(d->GetImage()[0x9010], 51, 1);
}

TEST_F(K007232BoardTest, HotChaseFiltersEachChipAsItsOwnGroup) {
  ASSERT_TRUE(StartAs("hotchase", HotChaseProgram(), {{"pcm_lpf_order", 4}, {"pcm_lpf_freq", 8000}}));
  auto* d = driver<HotChaseDriver>();
  for (int n = 0; n < HotChaseDriver::kChips; ++n) {
    EXPECT_TRUE(d->GetFilter(n).IsEnabled()) << n;
    EXPECT_EQ(d->GetFilter(n).GetSectionCount(), 4) << n;
    std::vector<int16_t> left(64, 0), right(64, 0);
    for (size_t i = 32; i < 64; ++i) left[i] = right[i] = 8000;
    void* outputs[2] = {left.data(), right.data()};
    d->FilterOutput(n, outputs, 64);
    EXPECT_NE(left[32], 8000) << n;
  }
  ASSERT_TRUE(StartAs("hotchase", HotChaseProgram(), {{"pcm_lpf_order", 4}, {"pcm_lpf_freq", 0}}));
  d = driver<HotChaseDriver>();
  for (int n = 0; n < HotChaseDriver::kChips; ++n) EXPECT_FALSE(d->GetFilter(n).IsEnabled()) << n;
}

}  // namespace
