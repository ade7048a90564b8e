// Konami Gyruss: five AYs on the Z80's ports, the 8039 run inside the Z80's
// slice when the Z80 interrupts it, AY #3's timer, and the engine option.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/konami/gyruss_driver.h"
#include "drivers/konami/konami_family.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/konami/gyruss_fixture.h"

namespace {

using gyrusstest::GyrussSubProgram;
using gyrusstest::GyrussZ80Program;

struct GyrussTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  GyrussDriver* Open(const std::vector<std::pair<std::string, int>>& options = {}) {
    Restart();
    return OpenTitle<GyrussDriver>("konami", "gyruss", "gyrfix",
                                   {{"z80.bin", GyrussZ80Program()}, {"sub.bin", GyrussSubProgram()}},
                                   {{"code", "z80.bin"}, {"sub", "sub.bin", 0x800}}, options);
  }
};

// The OUT to port 0x14 runs the 8039 for 50 cycles there and then: its
// interrupt routine has put the command on the DAC before the Z80 goes on.
TEST_F(GyrussTest, PortWriteRunsTheSubProcessorInsideTheZ80Slice) {
  GyrussDriver* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetSubPorts()[0x101], 0);
  d->GetZ80().Execute(34);  // through the second OUT
  EXPECT_EQ(d->GetSubPorts()[0], 0x42);
  EXPECT_EQ(d->GetSubPorts()[0x101], 0x42);
  EXPECT_GE(d->GetSub().ElapsedCycles(), uint64_t(GyrussDriver::kSubInterruptCycles));
  EXPECT_EQ(cpumem_current_cpu(), GyrussDriver::kZ80Slot);
  EXPECT_EQ(d->GetSub().GetLine(0), CPU_LINE_CLEAR);
  cpumem_select_cpu(GyrussDriver::kZ80Slot);
  // The 8039's port 2 and other ports above 0xFF read 0.
  cpumem_select_cpu(GyrussDriver::kSubSlot);
  EXPECT_EQ(cpumem_port_read(0x102), 0);
  EXPECT_EQ(cpumem_port_read(0x0FF), 0x42);
  cpumem_select_cpu(GyrussDriver::kZ80Slot);
}

TEST_F(GyrussTest, FivePsgsOnTheZ80Ports) {
  GyrussDriver* d = Open();
  ASSERT_NE(d, nullptr);
  for (int n = 0; n < GyrussDriver::kPsgCount; ++n) {
    SCOPED_TRACE(n);
    cpumem_port_write(4 * n, 1);
    cpumem_port_write(4 * n + 2, 0x0A + n);
    EXPECT_EQ(d->GetPsg(n)->GetRegister(1), 0x0A + n);
    EXPECT_EQ(cpumem_port_read(4 * n + 1), 0x0A + n);
    EXPECT_EQ(cpumem_port_read(4 * n + 2), 0x0A + n);  // the port array keeps the write
  }
}

// AY #3's port A runs through its ten entries every 10,240 Z80 cycles.
TEST_F(GyrussTest, TimerOnTheThirdPsg) {
  const uint8_t table[10] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x09, 0x0A, 0x0B, 0x0A, 0x0D};
  for (uint64_t c = 0; c < 2 * 10240; c += 512)
    EXPECT_EQ(GyrussDriver::TimerValue(c), table[(c % 10240) / 1024]) << c;
  // Past 32 bits: 2^33 cycles are 2^23 entries, 8 mod 10.
  EXPECT_EQ(GyrussDriver::TimerValue((uint64_t(1) << 33) + 10240 * 7 + 1024 * 9), table[7]);
  GyrussDriver* d = Open();
  ASSERT_NE(d, nullptr);
  for (int step : {0, 1500, 3000, 6000}) {
    d->GetZ80().Execute(step);
    cpumem_select_cpu(GyrussDriver::kZ80Slot);
    cpumem_port_write(0x08, 14);
    EXPECT_EQ(cpumem_port_read(0x09), GyrussDriver::TimerValue(d->GetZ80().ElapsedCycles()));
  }
}

// "use_classic_ssg" 0 puts the five AYs on engine 0 (fmsyn), the default on
// the classic core.
TEST_F(GyrussTest, EngineOption) {
  for (int classic : {0, 1}) {
    SCOPED_TRACE(classic);
    GyrussDriver* d = Open({{"use_classic_ssg", classic}});
    ASSERT_NE(d, nullptr);
    for (int n = 0; n < GyrussDriver::kPsgCount; ++n) {
      EXPECT_EQ(dynamic_cast<ssay8910_fmsyn*>(d->GetPsg(n)) != nullptr, classic == 0) << n;
      EXPECT_EQ(dynamic_cast<ssay8910_classic*>(d->GetPsg(n)) != nullptr, classic == 1) << n;
    }
  }
}

// Play sets the latch and interrupts the Z80 with interrupts forced on,
// whichever slot is active, and leaves that slot selected.
TEST_F(GyrussTest, PlayInterruptsTheZ80AndKeepsTheSlot) {
  GyrussDriver* d = Open();
  ASSERT_NE(d, nullptr);
  d->GetZ80().Execute(20);  // past the DI
  cpumem_select_cpu(GyrussDriver::kSubSlot);
  ASSERT_TRUE(d->Play(0x1234));
  EXPECT_EQ(cpumem_current_cpu(), GyrussDriver::kSubSlot);
  cpumem_select_cpu(GyrussDriver::kZ80Slot);
  EXPECT_EQ(d->GetImage()[GyrussDriver::kLatch], 0x34);
  EXPECT_EQ(d->GetZ80().GetRegister(Z80_PC), 0x38);  // taken: RST 38h
}

}  // namespace
