// The PC/AT host on the IA-32 core: its memory map, the keyboard
// controller's A20 switch, the speaker port and its latch, the Game
// Blaster's read-back, the clock options and the run budget, the slicing
// timer, the firmware's hook, the counters and controllers at their PC/AT
// ports, and the port latches of a 16-bit I/O space.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/kit/ia32/ia32.h"
#include "machines/hosts/pchat.h"
#include "sound/chips/beep98.h"
#include "tests/support/fresh_sound_task.h"
#include "titles/driver_config.h"

namespace {

class PcAt : public PCHAT {
 public:
  explicit PcAt(int board = 0) {
    Initialize();
    CreateSoundBoard(board);
  }
  void Configure(const std::vector<std::pair<std::string, int32_t>>& options = {}) {
    ssDriverConfig config;
    for (const auto& [name, value] : options) config.SetOption(name, value);
    LoadOptions(&config);
    InstallCallbacks();
    ConfigureSound(&config, ssSoundTask::GetInstance());
  }
};

using PcAtHost = mirl_test::FreshSoundTask;

std::vector<uint8_t> beep_image(ssBEEP98* beep) {
  std::vector<uint8_t> image(ssBEEP98::kImageSize);
  beep->DumpRegisters(image.data(), static_cast<int>(image.size()), 0);
  return image;
}

TEST_F(PcAtHost, EmsWindowIsMainMemoryAtE0000) {
  PcAt m;
  m.Configure();
  m.Write32(0xE0000, 0x11223344);
  EXPECT_EQ(m.Read8(0xE0000), 0x44);
  EXPECT_EQ(m.Read32(0xE3FFE), m.Read8(0xE3FFE) | m.Read8(0xE3FFF) << 8 | m.Read8(0xE4000) << 16 |
                                   static_cast<uint32_t>(m.Read8(0xE4001)) << 24);
  m.Write8(0xC0000, 0x5A);
  m.WritePort(0x8E9, 1);  // the PC-98's EMS registers do nothing here
  m.WritePort(0x8E1, 0x10);
  EXPECT_EQ(m.Read32(0xC0000) & 0xFF, 0x5Au);
}

TEST_F(PcAtHost, KeyboardControllerSwitchesA20) {
  PcAt m;
  m.Configure();
  EXPECT_EQ(ia32_a20_mask(), IA32_A20_OFF);
  m.WritePort(0x60, 0xDF);
  EXPECT_EQ(ia32_a20_mask(), IA32_A20_ON);
  m.WritePort(0x60, 0x12);
  EXPECT_EQ(ia32_a20_mask(), IA32_A20_ON) << "other values leave it";
  m.WritePort(0x60, 0xDD);
  EXPECT_EQ(ia32_a20_mask(), IA32_A20_OFF);
  EXPECT_EQ(m.ReadPort(0x64), 0x10);
}

TEST_F(PcAtHost, SpeakerPortAndItsLatch) {
  PcAt m(0);
  m.Configure();
  ssBEEP98* beep = m.Chips().beep;
  ASSERT_NE(beep, nullptr);
  const uint8_t first = m.ReadPort(0x61);
  EXPECT_EQ(first ^ m.ReadPort(0x61), 0x10) << "bit 4 toggles on every read";

  m.WritePort(0x61, 0x03);  // gate and speaker on
  const std::vector<uint8_t> on = beep_image(beep);
  m.WritePort(0x61, 0x01);  // only bit 1 changes: only the beep-off bit moves
  const std::vector<uint8_t> off = beep_image(beep);
  EXPECT_EQ(off[3], on[3]) << "the gate stays";
  EXPECT_NE(off[2], on[2]);

  // A port above 0xFFF has no latch and must not reach 0x61's.
  m.WritePort(0x1061, 0xFF);
  m.WritePort(0xFFFF, 0xFF);
  EXPECT_EQ(m.PortLatch(0x61), 0x01);
  EXPECT_EQ(m.PortLatch(0x1061), 0);
}

TEST_F(PcAtHost, GameBlasterLatchReadsBackWithoutTheSb16) {
  PcAt m(6);
  m.Configure();
  m.WritePort(0x226, 0x5C);
  EXPECT_EQ(m.ReadPort(0x22A), 0x5C);
  EXPECT_EQ(m.ReadPort(0x22B), 0x5C);
  EXPECT_EQ(m.ReadPort(0x224), 0x7F);
  EXPECT_EQ(m.ReadPort(0x22E), 0xFF);

  PcAt none(1);
  none.Configure();
  none.WritePort(0x226, 0x5C);
  EXPECT_EQ(none.ReadPort(0x22A), 0xFF) << "no Game Blaster, no latch";
}

TEST_F(PcAtHost, ClockOptionsAndTheRunBudget) {
  struct Case {
    std::vector<std::pair<std::string, int32_t>> options;
    uint32_t multiplier, clock;
  };
  for (const Case& c : {Case{{}, 16, 1193180}, Case{{{"clockmul", 64}}, 64, 1193180}, Case{{{"clockmul", 65}}, 64, 1193180},
                        Case{{{"clockmul", 1}}, 1, 1193180}, Case{{{"clockmul", 0}}, 1, 1193180},
                        Case{{{"cpuclock", 1000001}}, 16, 1000001}, Case{{{"cpuclock", -7}, {"clockmul", 64}}, 64, 1}}) {
    PcAt m;
    m.Configure(c.options);
    EXPECT_EQ(m.ClockMultiplier(), c.multiplier);
    EXPECT_EQ(m.BaseClock(), c.clock);
    EXPECT_EQ(m.ClocksPerSecond(), c.multiplier * c.clock);
  }

  PcAt m;
  m.Configure();
  const uint8_t halt[] = {0xF4, 0xEB, 0xFD};
  m.WriteBlock(0x600, halt, sizeof halt);
  m.Core().load_segment(PcCore::CS, 0x0060);
  m.Core().set_ip(0);
  const int64_t before = ia32_clocks64();
  m.Run(1.0 / 44100);
  // The clocks granted: those run, less the last instruction's overrun that
  // the next slice pays.
  const int64_t granted = ia32_clocks64() - before + std::min(ia32_state.clocks_left, 0);
  EXPECT_EQ(granted, 433) << "19,090,880 / 44,100 rounded";
}

TEST_F(PcAtHost, SlicingTimerAndExtendedMemory) {
  for (const auto& [rate, period] : {std::pair{0, 0.001}, std::pair{4, 0.00025}}) {
    PcAt m;
    m.Configure({{"wstimer", rate}, {"extramsize", -1}});
    ASSERT_NE(m.SlicingTimer(), nullptr);
    EXPECT_DOUBLE_EQ(m.SlicingTimer()->period, period);
    EXPECT_EQ(m.ExtendedSize(), 0u);
  }
  PcAt m;
  m.Configure({{"extramsize", 0x7FFFFFFF}});
  EXPECT_EQ(m.ExtendedSize(), PCH::kMaxExtended);
  EXPECT_EQ(m.Read8(0x0401), 0) << "no BIOS byte on the PC/AT";
}

TEST_F(PcAtHost, FirmwareHookVectorsAndVideoService) {
  EXPECT_FALSE(PCHAT::OnBiosHook(0xFD880));
  EXPECT_TRUE(PCHAT::OnBiosHook(0xFD8AC));
  PcAt m;
  struct Vector {
    int n;
    uint16_t segment, offset;
  };
  for (const Vector v : {Vector{0x08, 0xFD80, 0x00B9}, Vector{0x10, 0xF000, 0xF065}, Vector{0x18, 0xFD80, 0x00CF},
                         Vector{0x1A, 0xFD80, 0x0086}, Vector{0x70, 0xFD80, 0x008F}}) {
    EXPECT_EQ(m.Read16(v.n * 4), v.offset) << v.n;
    EXPECT_EQ(m.Read16(v.n * 4 + 2), v.segment) << v.n;
  }
  PcAt tandy(4);
  EXPECT_EQ(tandy.Read16(0x1A * 4), 0xFE6E);
  EXPECT_EQ(tandy.Read8(0xFC000), 0x21);
}

TEST_F(PcAtHost, CountersAndControllersAtTheirPorts) {
  PcAt m(0);
  m.Configure();
  // Counter 0, mode 2, count 11932: about 100 Hz on timer 1.
  m.WritePort(0x43, 0x34);
  m.WritePort(0x40, 0x9C);
  m.WritePort(0x40, 0x2E);
  ssTimer* t = m.Timer(PCH::kTimerCounter0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->id, PCHAT::kTimerCounter0);
  EXPECT_TRUE(t->enabled);
  EXPECT_NEAR(t->period, 11932 / 1193181.66666666, 1e-12);
  m.OnTimer(PCHAT::kTimerCounter0);
  EXPECT_EQ(m.Pics().master.irr & 1, 1) << "line 0";
  m.WritePort(0x20, 0x0B);  // read ISR
  EXPECT_EQ(m.ReadPort(0x20), 0x00);
  EXPECT_EQ(m.ReadPort(0x21), 0xF8);
  EXPECT_EQ(m.ReadPort(0xA1), 0xFE);

  // Counter 1 always reads 0xFFFF, latched or not; counter 2 sets the speaker.
  m.WritePort(0x43, 0x40);
  EXPECT_EQ(m.ReadPort(0x41), 0xFF);
  EXPECT_EQ(m.ReadPort(0x41), 0xFF);
  m.WritePort(0x43, 0xB6);
  m.WritePort(0x42, 0x34);
  m.WritePort(0x42, 0x12);
  const std::vector<uint8_t> image = beep_image(m.Chips().beep);
  EXPECT_EQ(image[0] | image[1] << 8, 0x1234);
}

}  // namespace
