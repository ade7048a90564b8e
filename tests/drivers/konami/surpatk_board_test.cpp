// Konami Surprise Attack: the sound loop the driver writes at the reset
// address and its version bytes, the sound request cells, the bank window,
// the YM2151 on the FIRQ line, the register view and the tone through the
// catalogue.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "cpu/cores/konami/konami.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/konami/konami_family.h"
#include "drivers/konami/surpatk_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/konami/konami_fixture.h"

namespace {

using konamitest::SurpriseAttackProgram;

constexpr uint16_t kResetAddress = konamitest::kSurpriseAttackResetAddress;
constexpr uint16_t kLastCode = konamitest::kSurpriseAttackLastCode;
constexpr uint8_t kToneCode = konamitest::kSurpriseAttackToneCode;

struct SurpriseAttackTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  SurpriseAttackDriver* Open(std::vector<uint8_t> rom = SurpriseAttackProgram()) {
    Restart();
    return OpenTitle<SurpriseAttackDriver>("konami", "surpatk", "surpatk", {{"prog.bin", rom}}, {{"code", "prog.bin"}});
  }
};

TEST_F(SurpriseAttackTest, TheLoopCallsTheSoundEntryForEachRequest) {
  SurpriseAttackDriver* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SURPRISE ATTACK");
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), "YM2151");
  const uint8_t* image = d->GetImage();
  // The boot ran the set-up (SETLN #$1B put bank 0x1B in the window) and
  // now waits in the loop.
  EXPECT_EQ(image[0x2000], 0x8F);
  EXPECT_EQ(image[SurpriseAttackDriver::kRequestFlag], 0);

  ASSERT_TRUE(d->Play(0x12));
  EXPECT_EQ(image[SurpriseAttackDriver::kRequestFlag], 1);
  EXPECT_EQ(image[SurpriseAttackDriver::kRequestCode], 0x12);
  EXPECT_EQ(image[SurpriseAttackDriver::kHighCodeFlag], 0);
  d->Update(0.001, 44100);
  EXPECT_EQ(image[kLastCode], 0x12);
  EXPECT_EQ(image[SurpriseAttackDriver::kRequestFlag], 0);  // the loop's CLR

  ASSERT_TRUE(d->Play(0x92));
  EXPECT_EQ(image[SurpriseAttackDriver::kHighCodeFlag], 2);
  d->Update(0.001, 44100);
  EXPECT_EQ(image[kLastCode], 0x92);
  ASSERT_TRUE(d->Stop());
  d->Update(0.001, 44100);
  EXPECT_EQ(image[kLastCode], 0);
}

// Every pass of the loop clears 0x5E00, which ends the slice: an Update runs
// one pass and stops short of its budget, and the next one is not charged
// for what the last one left.
TEST_F(SurpriseAttackTest, TheRequestFlagWriteEndsTheSlice) {
  SurpriseAttackDriver* d = Open();
  ASSERT_NE(d, nullptr);
  constexpr uint64_t kBudget = 3000;  // 1 ms
  auto slice = [d] {
    const uint64_t before = d->GetCpu().ElapsedCycles();
    d->Update(0.001, 44100);
    return d->GetCpu().ElapsedCycles() - before;
  };
  const uint64_t idle = slice();
  EXPECT_GT(idle, 0u);
  EXPECT_LT(idle, kBudget / 10);
  EXPECT_EQ(slice(), idle);
  d->Play(kToneCode);
  const uint64_t request = slice();
  EXPECT_GT(request, idle);  // the sound entry ran within the slice
  EXPECT_LT(request, kBudget);
  EXPECT_EQ(slice(), idle);
}

TEST_F(SurpriseAttackTest, TheVersionWordPicksTheSoundEntry) {
  struct Case {
    uint16_t version;
    uint16_t entry;
  };
  for (const Case& c : {Case{0x121C, 0xE1C0}, Case{0x5F36, 0xE1BD}, Case{0x0000, 0xE235}, Case{0x121D, 0xE235}}) {
    SCOPED_TRACE(c.version);
    SurpriseAttackDriver* d = Open(SurpriseAttackProgram(c.entry, c.version));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetImage()[kResetAddress + 31], c.entry >> 8);
    EXPECT_EQ(d->GetImage()[kResetAddress + 32], c.entry & 0xFF);
    d->Play(0x21);
    d->Update(0.001, 44100);
    EXPECT_EQ(d->GetImage()[kLastCode], 0x21);
  }
}

TEST_F(SurpriseAttackTest, TheLinesByteSelectsTheWindowBank) {
  std::vector<uint8_t> rom = SurpriseAttackProgram();
  for (size_t i = 0; i < 0x38000; i += 0x2000) rom[i] = static_cast<uint8_t>(0x40 + i / 0x2000);
  rom[0x1B * 0x2000] = 0x8F;
  SurpriseAttackDriver* d = Open(rom);
  ASSERT_NE(d, nullptr);
  struct Case {
    int lines;
    uint8_t first;
  };
  // 0x05 is ROM 0xA000; 0x1C folds back to ROM 0x8000; 0x38 and above lie
  // past the ROM and show zeros.
  for (const Case& c : {Case{0x05, 0x45}, Case{0x1C, 0x44}, Case{0x40, 0x00}, Case{0x00, 0x40}, Case{0xFF, 0x00}}) {
    SCOPED_TRACE(c.lines);
    SurpriseAttackDriver::SelectBank(c.lines);
    EXPECT_EQ(d->GetImage()[0x2000], c.first);
    EXPECT_EQ(cpumem_read8(0x2000), c.first);
    if (c.first == 0) {
      EXPECT_EQ(std::count(d->GetImage() + 0x2000, d->GetImage() + 0x4000, 0), 0x2000);
    }
  }
  SurpriseAttackDriver::SelectBank(0x00);
  // The window is read-only; 0x4000-0x7FFF keeps what is written.
  cpumem_write8(0x2000, 0x99);
  EXPECT_EQ(d->GetImage()[0x2000], 0x40);
  cpumem_write8(0x4567, 0x5A);
  EXPECT_EQ(cpumem_read8(0x4567), 0x5A);
}

TEST_F(SurpriseAttackTest, TheYm2151InterruptDrivesFirq) {
  SurpriseAttackDriver* d = Open();
  ASSERT_NE(d, nullptr);
  d->OnTimer(1);
  EXPECT_EQ(d->GetCpu().GetRememberedLine(KONAMI_FIRQ_LINE), CPU_LINE_ASSERT);
  d->OnTimer(3);
  EXPECT_EQ(d->GetCpu().GetRememberedLine(KONAMI_FIRQ_LINE), CPU_LINE_CLEAR);
  d->OnTimer(2);
  EXPECT_EQ(d->GetCpu().GetRememberedLine(KONAMI_FIRQ_LINE), CPU_LINE_ASSERT);
  d->OnTimer(7);
  EXPECT_EQ(d->GetCpu().GetRememberedLine(KONAMI_FIRQ_LINE), CPU_LINE_ASSERT);
  EXPECT_EQ(d->GetCpu().GetRememberedLine(KONAMI_IRQ_LINE), CPU_LINE_CLEAR);
}

TEST_F(SurpriseAttackTest, TheRegisterViewListsTheKonamiRegisters) {
  SurpriseAttackDriver* d = Open();
  ASSERT_NE(d, nullptr);
  ssDriverInfoCPU* view = task().GetDriverInfo()->GetCpuView();
  ASSERT_EQ(view, d->GetView());
  EXPECT_EQ(view->GetName(0), "KONAMI CUSTOM");
  ASSERT_EQ(view->GetRegisterCount(), 18);
  ssRegisterDef defs[DRIVER_INFO_MAX_REGISTERS] = {};
  view->GetRegisterDefs(defs);
  const char* names[] = {"A", "B", "X", "Y", "U", "S", "PC", "DP", "CC"};
  const int widths[] = {1, 1, 2, 2, 2, 2, 2, 1, 1};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(std::string(defs[2 * i].name), names[i]);
    EXPECT_EQ(defs[2 * i].width, widths[i]);
    EXPECT_EQ(std::string(defs[2 * i + 1].name), "");
    EXPECT_EQ(defs[2 * i + 1].width, 0);
  }
  uint32_t values[DRIVER_INFO_MAX_REGISTERS];
  for (uint32_t& v : values) v = 0xDEADBEEF;
  view->GetRegisterValues(values);
  EXPECT_EQ(values[12], static_cast<uint32_t>(d->GetCpu().GetRegister(KONAMI_PC)));
  EXPECT_EQ(values[10], 0x5900u);  // S as the loop's LDS left it
  EXPECT_EQ(values[1], 0xDEADBEEFu);   // odd rows are not written
}

}  // namespace
