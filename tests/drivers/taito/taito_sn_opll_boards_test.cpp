// Return of the Invaders' latch with its line-0 vector and NMI timer, and
// Monkey Mole Panic's ports, NMI and rounding Update; both played from the
// catalogue.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/taito/mmpanic_driver.h"
#include "drivers/taito/roi_driver.h"
#include "drivers/taito/taito_family.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/sn76496.h"
#include "sound/fm/ym2413.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/taito/taito_z80_fixture.h"

namespace {

using boardtest::Image;

struct SnOpllTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }
  template <typename D>
  D* Open(const std::string& type, const std::vector<uint8_t>& program,
          const std::vector<std::pair<std::string, int>>& options = {}) {
    return OpenTitle<D>("taito", type, "snfix", {{"prog.bin", program}}, {{"code", "prog.bin"}}, options);
  }
};

using taitotest::RoiProgram;

TEST_F(SnOpllTest, RoiVectorLatchAndChips) {
  ROIDriver* d = Open<ROIDriver>("retofinv", RoiProgram(), {{"dcsg1_mix", 100}, {"dcsg2_mix", 120}});
  ASSERT_NE(d, nullptr);
  // Opening the title has already run the boot, so the count does not start at zero. The margin
  // allows for whole instructions overrunning the target.
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 2000000.0, 30.0);
  ASSERT_NE(d->GetTick(), nullptr);
  EXPECT_EQ(d->GetPsg(0)->GetVolume(0, 0), 100);
  EXPECT_EQ(d->GetPsg(1)->GetVolume(0, 0), 120);

  // 0xFF is the opcode of RST 38h. RoiProgram runs in IM 1, where the Z80 ignores this byte, so
  // the vector is checked by calling the function directly.
  EXPECT_EQ(ROIDriver::AcknowledgeIrq(0), 0xFF);
  // The latch keeps the low byte, 0x1A5 & 0xFF = 0xA5. That is not the 21h the program keys its
  // tone for, so the chip registers compared below stay untouched by the CPU.
  ASSERT_TRUE(d->Play(0x1A5));
  EXPECT_EQ(ROIDriver::AcknowledgeIrq(0), 0);
  EXPECT_EQ(cpumem_read8(0x4000), 0xA5);

  // Only 8000h and A000h reach the chips.
  int before[2][8];
  for (int n = 0; n < 2; ++n)
    for (int r = 0; r < 8; ++r) before[n][r] = d->GetPsg(n)->GetRegister(r);
  // All three are valid SN76496 latch bytes, for channel 0 volume, channel 1 volume and channel 0
  // tone, sent to addresses that must not decode.
  cpumem_write8(0x8001, 0x9F);
  cpumem_write8(0x9000, 0xBF);
  cpumem_write8(0x6000, 0x8A);
  for (int n = 0; n < 2; ++n)
    for (int r = 0; r < 8; ++r) EXPECT_EQ(d->GetPsg(n)->GetRegister(r), before[n][r]) << n << " " << r;
  cpumem_write8(0xA000, 0xBF);  // channel 1 silent on #2
  // Bits 4 to 6 of the byte pick the register: 0xBF gives 3, channel 1's attenuation, and the low
  // nibble 0x0F is silence.
  EXPECT_EQ(d->GetPsg(1)->GetRegister(3), 0x0F);
  EXPECT_EQ(d->GetPsg(0)->GetRegister(3), before[0][3]);

  // The 122 Hz NMI timer.
  Render(0.5);
  // 122 Hz for half a second is 61 counts. The counter is one byte, so a render of over two
  // seconds would wrap it.
  EXPECT_NEAR(cpumem_read8(0x2000), 61, 2);
}

using taitotest::MmPanicProgram;

TEST_F(SnOpllTest, MmPanicPortsNmiAndUpdate) {
  MmPanicDriver* d = Open<MmPanicDriver>("mmpanic", MmPanicProgram());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetGame(), MmPanicDriver::kMmPanic);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "MM PANIC");
  EXPECT_EQ(d->GetOpll()->GetVolume(0, 0), 320);
  EXPECT_EQ(d->GetPsg()->GetVolume(0, 0), 160);
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 3000000.0, 30.0);

  ASSERT_TRUE(d->Play(0x133));
  EXPECT_EQ(cpumem_port_read(0x00), 0x33);
  EXPECT_EQ(cpumem_port_read(0x02), 0x33);
  EXPECT_EQ(cpumem_port_read(0x01), 0);
  EXPECT_EQ(cpumem_port_read(0x0302), 0x33);  // the low byte picks the port

  const uint64_t start = d->GetCpu().ElapsedCycles();
  d->Update(1.0 / 60.0, 44100);
  // 59,659 cycles in a 60th of a second is a clock of about 3.58 MHz.
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles() - start), 59659.0, 12.0);
  // The handler adds one for each NMI, so this byte counts the commands: 1 after Play, 2 after
  // Stop.
  EXPECT_EQ(cpumem_read8(0x6000), 1);

  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetLatch(), 0x40);
  d->Update(0.001, 44100);
  EXPECT_EQ(cpumem_read8(0x6000), 2);

  // Port 0Eh selects the register and 0Ch writes it. Register 8 is still selected when 0Dh is
  // written, so a port wrongly taken for data would change the 0x0B.
  cpumem_port_write(0x0E, 8);
  cpumem_port_write(0x0C, 0x0B);
  EXPECT_EQ(d->GetPsg()->GetRegister(8), 0x0B);
  cpumem_port_write(0x0D, 0x05);
  EXPECT_EQ(d->GetPsg()->GetRegister(8), 0x0B);
}

TEST_F(SnOpllTest, FunkyFighterIsTheSameBoard) {
  MmPanicDriver* d = Open<MmPanicDriver>("funkyfig", MmPanicProgram(), {{"opll_mix", 200}, {"psg_mix", 90}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetGame(), MmPanicDriver::kFunkyFighter);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "FF FIGHTER");
  EXPECT_EQ(d->GetOpll()->GetVolume(0, 0), 200);
  EXPECT_EQ(d->GetPsg()->GetVolume(0, 0), 90);
}

}  // namespace
