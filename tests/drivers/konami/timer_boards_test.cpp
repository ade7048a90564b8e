// Track & Field, Mikie and Mega Zone: boards whose program reads a timer
// taken from the sound processor's cycle count, with their code protocols
// and, on Mega Zone, the 8039 beside the Z80.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/konami/konami_family.h"
#include "drivers/konami/megazone_driver.h"
#include "drivers/konami/mikie_driver.h"
#include "drivers/konami/trackfld_driver.h"
#include "sound/chips/vlm5030.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/konami/konami_log_program.h"

namespace {

using boardtest::Image;
using konamitest::Log;
using konamitest::LoggingProgram;

struct TimerBoardTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  template <typename D>
  D* Open(const std::string& type, const std::vector<boardtest::Member>& members,
          const std::vector<boardtest::Rom>& roms) {
    Restart();
    return OpenTitle<D>("konami", type, "timerfix", members, roms);
  }
};

// A code with bit 7 runs 1000 cycles at once, leaving 0xFF in the latch
// with the line up again; those cycles are not the timer's.
TEST_F(TimerBoardTest, TrackFieldLongAndShortCodes) {
  auto* d = Open<TrackFieldDriver>("trackfld", {{"prog.bin", LoggingProgram(0x6000)}}, {{"code", "prog.bin"}});
  ASSERT_NE(d, nullptr);
  EXPECT_GE(d->GetTimerCycles(), uint64_t(TrackFieldDriver::kBootCycles));  // the boot run
  const uint64_t before = d->GetTimerCycles();
  ASSERT_TRUE(d->Play(0x85));
  EXPECT_EQ(Log(), std::vector<uint8_t>({0x85}));
  EXPECT_EQ(d->GetLatch(), 0xFF);
  EXPECT_EQ(d->GetTimerCycles(), before);
  // The second assertion is taken at once (interrupts are on): the handler
  // reads the 0xFF.
  d->GetCpu().Execute(200);
  EXPECT_EQ(Log(), std::vector<uint8_t>({0x85, 0xFF}));
  ASSERT_TRUE(d->Play(0x05));
  EXPECT_EQ(d->GetLatch(), 0x05);
  d->GetCpu().Execute(200);
  EXPECT_EQ(Log(), std::vector<uint8_t>({0x85, 0xFF, 0x05}));
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  // 0x8000 reads the timer of the cycles counted so far.
  EXPECT_EQ(cpumem_read8(0x8000), TrackFieldDriver::TimerValue(0, d->GetTimerCycles(), false));
}

TEST(TrackFieldTimer, ValuesFromTheCycleCount) {
  struct Case {
    int variant;
    uint64_t cycles;
    bool busy;
    uint8_t value;
  };
  const Case cases[] = {
      {0, 0, false, 0x00},         {0, 1024 * 5, false, 0x05},   {0, 1024 * 5 - 1, false, 0x04},
      {0, 16384, false, 0x00},     {0, 16384 + 1024 * 15, true, 0x0F},
      {1, 1024 * 5, false, 0x01},  {1, 1024 * 5, true, 0x05},    {2, 1024 * 7, true, 0x07},
      {0, (uint64_t(1) << 32) + 1024 * 3, false, 0x03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.variant) + " " + std::to_string(c.cycles));
    EXPECT_EQ(TrackFieldDriver::TimerValue(c.variant, c.cycles, c.busy), c.value);
  }
}

// The VLM5030's start and reset lines on address lines: 8 and 9 on Track &
// Field (at five addresses only), 4 and 5 over 0xC000-0xDFFF on the others.
TEST_F(TimerBoardTest, TrackFieldSpeechPinsFromAddressLines) {
  struct Step {
    uint16_t address;
    uint32_t pins;
    int busy;
  };
  struct Case {
    const char* type;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"trackfld", {{0xE103, 0x100, 1}, {0xE283, 0x100, 1}, {0xE003, 0x000, 1}}},
      {"hyperspt", {{0xC010, 0x10, 1}, {0xC030, 0x30, 0}, {0xC000, 0x00, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto* d = Open<TrackFieldDriver>(c.type, {{"prog.bin", std::vector<uint8_t>(0x4000, 0)}}, {{"code", "prog.bin"}});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetSpeech()->ReadBusy(), 0);
    for (const Step& s : c.steps) {
      cpumem_write8(s.address, 0x00);
      EXPECT_EQ(d->GetSpeechPins(), s.pins) << std::hex << s.address;
    }
  }
}

TEST_F(TimerBoardTest, MikieTimerLatchAndMissingArchive) {
  auto* d = Open<MikieDriver>("mikie", {{"prog.bin", LoggingProgram(0x8003)}}, {{"code", "prog.bin", 0x100}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0x0038], 0xF5);  // the item's offset is not applied
  d->GetCpu().Execute(100);
  ASSERT_TRUE(d->Play(0x3C));  // held: the acknowledge releases it
  d->GetCpu().Execute(200);
  EXPECT_EQ(Log(), std::vector<uint8_t>({0x3C}));
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);  // the acknowledge took it
  const uint64_t c = d->GetCpu().ElapsedCycles();
  EXPECT_EQ(cpumem_read8(0x8005), (c / 512) & 0xFF);
  EXPECT_EQ((uint64_t(512) * 300 / 512) & 0xFF, 0x2Cu);
  for (uint16_t a : {0x8000, 0x8001, 0x8002, 0x8004}) EXPECT_EQ(cpumem_read8(a), 0) << a;

  Restart();
  Entry("konami", "mikie", "no_such_archive", {{"code", "prog.bin"}});
  EXPECT_FALSE(Start());
}

// 8039 program: MOVX A,@R0 (the Z80's latch) / OUTL P1,A (the DAC) /
// MOV A,#50h / OUTL P2,A (status 5, INT released) / JMP $.
std::vector<uint8_t> MegaZoneSubProgram() {
  Image p(0x1000);
  p.emit({0x80, 0x39, 0x23, 0x50, 0x3A, 0x04, 0x05});
  return p.bytes;
}

TEST_F(TimerBoardTest, MegaZoneCountdownCodesAndTheSubProcessor) {
  auto* d = Open<MegaZoneDriver>("megazone",
                                 {{"prog.bin", std::vector<uint8_t>(0x2000, 0)}, {"sub.bin", MegaZoneSubProgram()}},
                                 {{"code", "prog.bin"}, {"sub", "sub.bin", 0x10}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0xE00D], 0x04);
  // The program's side: read the code, clear the flag, until it stays clear.
  auto take = [] {
    std::vector<int> got;
    for (int i = 0; i < 5 && cpumem_read8(MegaZoneDriver::kRequestFlag) == 1; ++i) {
      got.push_back(cpumem_read8(MegaZoneDriver::kRequestCode));
      cpumem_write8(MegaZoneDriver::kRequestFlag, 0);
    }
    return got;
  };
  ASSERT_TRUE(d->Play(16));
  EXPECT_EQ(take(), std::vector<int>({18, 17, 16}));
  ASSERT_TRUE(d->Play(17));
  EXPECT_EQ(take(), std::vector<int>({17}));
  ASSERT_TRUE(d->Play(34));
  EXPECT_EQ(take(), std::vector<int>({36, 35, 34}));

  // The Z80's latch at 0x4000 and the 8039's interrupt at 0x2000.
  cpumem_write8(0x4000, 0x77);
  cpumem_write8(0x2000, 0);
  EXPECT_EQ(cpumem_current_cpu(), MegaZoneDriver::kZ80Slot);
  EXPECT_EQ(d->GetSub().GetLine(0), CPU_LINE_ASSERT);
  d->GetSub().Execute(20);
  cpumem_select_cpu(MegaZoneDriver::kZ80Slot);
  EXPECT_EQ(d->GetMirror()[0x101], 0x77);
  EXPECT_EQ(d->GetStatus(), 5);
  EXPECT_EQ(d->GetSub().GetLine(0), CPU_LINE_CLEAR);
  cpumem_select_cpu(MegaZoneDriver::kZ80Slot);  // the look at the 8039 selected its slot
  // AY port A: the timer with the status in the low bits.
  cpumem_port_write(0, 14);
  EXPECT_EQ(cpumem_port_read(1), MegaZoneDriver::PortATimer(d->GetZ80().ElapsedCycles(), 5));

  // The 60 Hz timer raises the Z80's line and keeps the active slot.
  cpumem_select_cpu(MegaZoneDriver::kSubSlot);
  d->OnTimer(MegaZoneDriver::kFrameId);
  EXPECT_EQ(cpumem_current_cpu(), MegaZoneDriver::kSubSlot);
  EXPECT_EQ(d->GetZ80().GetLine(0), CPU_LINE_ASSERT);
  cpumem_select_cpu(MegaZoneDriver::kZ80Slot);
}

TEST(MegaZoneTimer, PortAFromTheCycleCount) {
  EXPECT_EQ(MegaZoneDriver::PortATimer(0, 0), 0x00);
  EXPECT_EQ(MegaZoneDriver::PortATimer(878, 0), 0x00);
  EXPECT_EQ(MegaZoneDriver::PortATimer(879, 0), 0x10);
  EXPECT_EQ(MegaZoneDriver::PortATimer(879, 7), 0x17);
  EXPECT_EQ(MegaZoneDriver::PortATimer(879 * 16, 0), 0x00);  // bits above 7 drop out
}

}  // namespace
