// Hexion and Dive Bomber: the boards run the game's program under a boot
// loop of the driver's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/konami/divebomb_driver.h"
#include "drivers/konami/hexion_driver.h"
#include "drivers/konami/konami_family.h"
#include "sound/chips/k051649.h"
#include "sound/chips/sn76496.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

struct BootLoopTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  template <typename D>
  D* StartAs(const char* type, const std::vector<uint8_t>& program, int32_t offset = 0) {
    MakeArchive("bootfix", {{"sound.bin", program}});
    Entry("konami", type, "bootfix", {{"code", "sound.bin", offset}});
    return Start() ? driver<D>() : nullptr;
  }
};

// Hexion's game routines as RETs: the init at 0x0314, the request routine
// at 0x5DDE (it stores the code at 0xC000 first) and the update at 0x03E2.
// Bank n's first byte holds n.
std::vector<uint8_t> HexionProgram() {
  Image p(0x20000);
  p.at(0x0314).emit({0xC9});
  p.at(0x03E2).emit({0xC9});
  p.at(0x5DDE).emit({0x32, 0x00, 0xC0, 0xC9});  // LD (C000h),A / RET
  for (size_t bank = 4; bank < 16; ++bank) p.bytes[bank * 0x2000] = uint8_t(bank);
  return p.bytes;
}

TEST_F(BootLoopTest, HexionIdlesAtThePortPollAndServesARequest) {
  auto* d = StartAs<HexionDriver>("hexion", HexionProgram());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetCode()[0x0355], 0xC9);
  EXPECT_EQ(d->GetRam()[0xB000 - 0xA000], 1);
  // No request: every poll of port 0 ends the slice.
  const uint64_t before = d->GetElapsedCycles();
  d->Update(0.01, 48000);
  EXPECT_LT(d->GetElapsedCycles() - before, 100u);
  ASSERT_TRUE(d->Play(0x2B));
  d->Update(0.001, 48000);
  EXPECT_EQ(cpumem_read8(0xC000), 0x2B);
  EXPECT_EQ(d->GetPort(0), 0);
}

TEST_F(BootLoopTest, HexionBanksAndTheSccWindow) {
  auto* d = StartAs<HexionDriver>("hexion", HexionProgram());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(cpumem_read8(0x8000), 4);  // the boot loop's 0x84
  cpumem_write8(0xF480, 0x0F);
  EXPECT_EQ(cpumem_read8(0x8000), 15);  // code 0x1E000
  EXPECT_EQ(d->GetRam()[0xF480 - 0xA000], 0x0F);
  cpumem_write8(0xE801, 0x77);  // SCC register 0x9801
  EXPECT_EQ(d->GetScc()->Read(0x01), 0x77);
  EXPECT_EQ(cpumem_read8(0xE801), 0x77);
}

// Dive Bomber's game routines: the init at 0x2193 and the update at 0x2229
// return at once.
std::vector<uint8_t> DiveBombProgram() {
  Image p(0x10000);
  p.at(0x2193).emit({0xC9});
  p.at(0x2229).emit({0xC9});
  p.at(0x0100).emit({0x5A});
  return p.bytes;
}

TEST_F(BootLoopTest, DiveBombLoadsAtZeroAndPassesCodesToTheGame) {
  auto* d = StartAs<DiveBombDriver>("divebomb", DiveBombProgram(), 0x4000);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0x0100], 0x5A);  // the item's offset is not used
  EXPECT_EQ(d->GetImage()[0x0000], 0xF3);
  d->Update(0.05, 48000);  // the RAM clear takes some 30 ms
  EXPECT_EQ(d->GetImage()[0xE060], 7);
  ASSERT_TRUE(d->Play(0x33));
  d->Update(0.001, 48000);
  EXPECT_EQ(d->GetImage()[0xE060], 0x33);
  EXPECT_EQ(d->GetLatch(), 0);
}

TEST_F(BootLoopTest, DiveBombStopSilencesEveryChipAndRestartsTheLoop) {
  auto* d = StartAs<DiveBombDriver>("divebomb", DiveBombProgram());
  ASSERT_NE(d, nullptr);
  d->Update(0.05, 48000);
  d->Play(0x33);
  d->Update(0.001, 48000);
  ASSERT_EQ(d->GetImage()[0xE060], 0x33);
  for (int n = 0; n < DiveBombDriver::kPsgs; ++n) d->GetPsg(n)->Write(0x90);  // tone 0 loud
  ASSERT_TRUE(d->Stop());
  for (int n = 0; n < DiveBombDriver::kPsgs; ++n)
    for (int r : {1, 3, 5, 7}) EXPECT_EQ(d->GetPsg(n)->GetRegister(r), 0x0F) << n << " " << r;
  EXPECT_LT(boardtest::TailPeak(Render(0.1)), 1.0);
  // The fresh boot loop posts request 7 itself.
  d->Update(0.05, 48000);  // the RAM clear takes some 30 ms
  EXPECT_EQ(d->GetImage()[0xE060], 7);
}

}  // namespace
