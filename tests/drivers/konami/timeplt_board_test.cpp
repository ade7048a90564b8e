// The Time Pilot family: the code on an AY port A read by the sound
// program's interrupt handler, the code sequences of Roc'n Rope, Pooyan,
// Video Hustler and Loco-Motion, and the two port B timers taken from the
// Z80's cycle count.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/konami/konami_family.h"
#include "drivers/konami/timeplt_driver.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/konami/konami_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using konamitest::TimePilotProgram;
using boardtest::Image;

constexpr uint16_t kTonePeriod = konamitest::kTimePilotTonePeriod;
constexpr uint8_t kToneCode = konamitest::kTimePilotToneCode;

struct TimePilotTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  TimePilotDriver* Open(const std::string& type, const std::vector<uint8_t>& program = TimePilotProgram()) {
    Restart();
    return OpenTitle<TimePilotDriver>("konami", type, "tpfix", {{"prog.bin", program}}, {{"code", "prog.bin"}});
  }
  // Port A of the code's AY as the sound program reads it: register 14
  // selected, then the chip read.
  static uint8_t ReadPortA() {
    cpumem_write8(0x5000, 14);
    return cpumem_read8(0x4000);
  }
};

// The program hears the code through its interrupt, plays the tone at the
// AY's 1.789772 MHz, and the stop code mutes it.
TEST_F(TimePilotTest, InterruptHandlerReadsTheCodeAndStopSilences) {
  TimePilotDriver* d = Open("timeplt");
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(kToneCode));
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  const std::vector<double> out = Render(1.0);
  const std::vector<double> tone(out.begin() + Rate() / 5, out.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 32768, 50.0, 0.0), 1789772.0 / (16.0 * kTonePeriod), 1.5);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);  // the read took it
  ASSERT_TRUE(d->Stop());
  Render(0.1);
  EXPECT_EQ(d->GetPsg(0)->GetRegister(8), 0);
  EXPECT_LT(sigtest::AcRms(Render(0.5)), 1.0);
}

// Codes from 0x80 up that have an entry deliver it byte by byte with the
// interrupt held until the last; others only set the latch.
TEST_F(TimePilotTest, CodeSequences) {
  struct Case {
    const char* type;
    int code;
    std::vector<uint8_t> reads;  // port A reads with the line still up, then the one that clears it
  };
  const Case cases[] = {
      {"pooyan", 0x86, {0x86, 0x82, 0x1C, 0x15, 0x16, 0x17}},
      {"pooyan", 0xA0, {0xA0}},
      {"pooyan", 0x95, {0x95, 0x82, 0x03}},
      {"rocnrope", 0x81, {0x81, 0x1F, 0x1E, 0x1D, 0x1C, 0x1B, 0x1A, 0x19}},
      {"hustler", 0x82, {0x82, 0x00, 0x08, 0x10, 0x70}},
      {"locomotn", 0x83, {0x83, 0x00, 0x1B, 0x1C, 0x1D}},
      {"locomotn", 0x84, {0x84}},
      {"timeplt", 0x80, {0x80}},
      {"pooyan", 0x12, {0x12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.code));
    TimePilotDriver* d = Open(c.type, std::vector<uint8_t>(0x2000, 0));
    ASSERT_NE(d, nullptr);
    // Hustler's code AY sits on ports 0x80 (select) and 0x40 (read).
    const bool hustler = std::string(c.type) == "hustler";
    auto read = [hustler] {
      if (!hustler) return ReadPortA();
      cpumem_port_write(0x80, 14);
      return cpumem_port_read(0x40);
    };
    ASSERT_TRUE(d->Play(0x05));  // a plain code first: what is read after a sequence
    EXPECT_EQ(read(), 0x05);
    ASSERT_TRUE(d->Play(c.code));
    for (size_t i = 0; i < c.reads.size(); ++i) {
      EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT) << i;
      EXPECT_EQ(read(), c.reads[i]) << i;
    }
    EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
    EXPECT_FALSE(d->InSequence());
    const uint8_t latch = c.reads.size() == 1 ? c.reads[0] : 0x05;
    EXPECT_EQ(d->GetLatch(), latch);
    EXPECT_EQ(read(), latch);  // a further read: the plain latch
  }
}

TEST(TimePilotTimers, TableAndBitPatternFromTheCycleCount) {
  struct Case {
    uint64_t cycles;
    uint8_t table;
    uint8_t bits;
  };
  const Case cases[] = {
      {0, 0x00, 0x26},
      {512 * 7, 0xB0, 0xAE},  // X = 28672: H = 1, Y = 0x2000 gives bit 3
      {5120, 0x00, 0x26},
      {2560, 0x90, 0xA6},
      {511, 0x00, 0x26 | 0x10},  // X = 4088 < 0x5000: Y bit 11 set
      // Hours in: the count does not wrap at 32 bits (2^32 / 512 = 8388608).
      {(uint64_t(1) << 32) + 512 * 7, 0x90, TimePilotDriver::BitPatternTimer(((uint64_t(1) << 32) + 512 * 7) % 5120)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cycles);
    EXPECT_EQ(TimePilotDriver::TableTimer(c.cycles), c.table);
    EXPECT_EQ(TimePilotDriver::BitPatternTimer(c.cycles), c.bits);
  }
}

// Port B of the code's AY reads the timer of the cycles run so far.
TEST_F(TimePilotTest, PortBReadsTheTimerOfTheCyclesRun) {
  for (const char* type : {"timeplt", "frogger"}) {
    SCOPED_TRACE(type);
    TimePilotDriver* d = Open(type, std::vector<uint8_t>(0x2000, 0));
    ASSERT_NE(d, nullptr);
    const bool frogger = std::string(type) == "frogger";
    for (int step : {0, 700, 1900, 2600}) {
      d->GetCpu().Execute(step);
      uint8_t value;
      if (frogger) {
        cpumem_port_write(0x80, 15);
        value = cpumem_port_read(0x40);
      } else {
        cpumem_write8(0x5000, 15);
        value = cpumem_read8(0x4000);
      }
      const uint64_t c = d->GetCpu().ElapsedCycles();
      EXPECT_EQ(value, frogger ? TimePilotDriver::BitPatternTimer(c) : TimePilotDriver::TableTimer(c)) << c;
    }
  }
}

// Scramble's two AYs on ports; the code and the table timer on AY #1.
TEST_F(TimePilotTest, ScrambleCodeOnTheSecondPsg) {
  TimePilotDriver* d = Open("scramble", std::vector<uint8_t>(0x3000, 0));
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x33));
  cpumem_port_write(0x40, 14);
  EXPECT_EQ(cpumem_port_read(0x80), 0x33);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  cpumem_port_write(0x10, 1);
  cpumem_port_write(0x20, 0x0A);
  EXPECT_EQ(cpumem_port_read(0x20), 0x0A);
  cpumem_port_write(0x07, 0x5A);  // an unclaimed port keeps its byte
  EXPECT_EQ(cpumem_port_read(0x07), 0x5A);
}

}  // namespace
