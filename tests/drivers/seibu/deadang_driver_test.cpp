/*
 * Checks one sound driver as four boards under three families, with no real sound data: a small
 * program and a patterned sample image are packed into an archive and started under a board's
 * name. Most tests run an idle program and act in its place, writing registers and acknowledging
 * interrupts through the driver's static calls, then read back the latches, vector, interrupt line
 * and chips. The last test lets a program answer a command by itself and judges the rendered
 * sound. A board must have been started before its driver is used.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/seibu/deadang_driver.h"
#include "drivers/seibu/seibu_family.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/seibu/seibu_program.h"
#include "tests/sound/chips/signal.h"

namespace {

using seibutest::Idle;
using seibutest::kToneCode;

// The command handler acknowledges at 0x4001; code 0 keys channel 0 off.
std::vector<uint8_t> OpnCommandProgram() {
  // The acknowledge is what puts the vector back to 0xFF and drops the line; without it the
  // command would stay pending after the handler returns.
  return seibutest::CommandProgram(boardtest::OpnToneWrites(), {{0x28, 0x00}}, 0x4001, 0x4001);
}

struct DeadAngleTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_seibu); }
  // Packs the archive anew on every call, so one test can start several boards in turn. Both
  // sample items name the same 64 KB member. The result must be asserted, as the tests go on to
  // use the driver.
  bool StartAs(const char* family, const char* type, const std::vector<uint8_t>& program,
               const std::vector<std::pair<std::string, int>>& options = {}) {
    MakeArchive("dafix", {{"sound.bin", program}, {"pcm.bin", boardtest::Pattern(0x10000, 9)}});
    Entry(family, type, "dafix", {{"code", "sound.bin"}, {"pcm", "pcm.bin"}, {"pcm2", "pcm.bin"}}, options);
    return Start();
  }
  DeadAngleDriver* d() { return driver<DeadAngleDriver>(); }
  // The first latch takes the low byte of the code. The second depends on the board: code 0x0212
  // leaves 0x81 there on deadang, while kothello keeps its starting 0x77.
  static std::pair<int, int> Latches() { return seibutest::Latches<DeadAngleDriver>(); }
};

TEST_F(DeadAngleTest, BoardsTakeTheirTitleChipsAndStopCode) {
  struct Case {
    const char* family;
    const char* type;
    const char* title;
    const char* chips[2];
    int opn_count;  // 0: a YM2151
    int adpcm_count;
    int stop;
  };
  const Case cases[] = {
      {"seibu", "deadang", "DEAD ANGLE", {"YM2203 x2", "MSM5205 x2"}, 2, 2, 1023},
      {"seibu", "popnrun", "POPNRUN", {"YM2151", ""}, 0, 0, 1023},
      {"tad", "cabal", "CABAL", {"YM2151", "MSM5205 x2"}, 0, 2, 0},
      {"success", "kothello", "K OTHELLO", {"YM2203", "MSM5205"}, 1, 1, 32},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(StartAs(c.family, c.type, Idle())) << c.type;
    ssDriverInfo* info = task().GetDriverInfo();
    EXPECT_EQ(info->GetTitle(), c.title) << c.type;
    EXPECT_EQ(info->GetChipName(0), c.chips[0]) << c.type;
    EXPECT_EQ(info->GetChipName(1), c.chips[1]) << c.type;
    // Absent chips are checked as well as present ones: a count of 1 requires the first and
    // forbids the second, and a count of 0 requires the YM2151 instead.
    EXPECT_EQ(d()->GetOpn(0) != nullptr, c.opn_count >= 1) << c.type;
    EXPECT_EQ(d()->GetOpn(1) != nullptr, c.opn_count == 2) << c.type;
    EXPECT_EQ(d()->GetOpm() != nullptr, c.opn_count == 0) << c.type;
    EXPECT_EQ(d()->GetAdpcm(0) != nullptr, c.adpcm_count >= 1) << c.type;
    EXPECT_EQ(d()->GetAdpcm(1) != nullptr, c.adpcm_count == 2) << c.type;
    EXPECT_EQ(d()->GetStopCode(), c.stop) << c.type;
  }
}

TEST_F(DeadAngleTest, EachSourceClearsItsVectorBits) {
  ASSERT_TRUE(StartAs("seibu", "deadang", Idle()));
  EXPECT_EQ(d()->GetVector(), 0xFF);
  d()->Play(0x0212);
  EXPECT_EQ(Latches(), std::make_pair(0x12, 0x81));
  // A command clears bit 5: 0xFF becomes 0xDF, the opcode of RST 18h.
  EXPECT_EQ(d()->GetVector(), 0xDF);
  d()->OnTimer(DeadAngleDriver::kFmTimerA);
  // Timer A clears bit 3 on top of the pending command: 0xDF becomes 0xD7, which is RST 10h.
  EXPECT_EQ(d()->GetVector(), 0xD7);
  EXPECT_EQ(d()->GetLine(0), 1);
  EXPECT_EQ(DeadAngleDriver::AcknowledgeIrq(0), 0xD7);
  EXPECT_EQ(d()->GetLine(0), 1);  // asserted, not held: the acknowledge leaves it
  d()->OnTimer(DeadAngleDriver::kFmRelease);  // the command's bit goes too
  EXPECT_EQ(d()->GetVector(), 0xFF);
  EXPECT_EQ(d()->GetLine(0), 0);
  d()->Play(0x01);
  EXPECT_EQ(DeadAngleDriver::AcknowledgeIrq(0), 0xDF);
  DeadAngleDriver::HandlerWrite(0x4001, 0);  // the program's acknowledge
  EXPECT_EQ(d()->GetVector(), 0xFF);
  EXPECT_EQ(d()->GetLine(0), 0);
  DeadAngleDriver::HandlerWrite(0x4018, 0);
  EXPECT_EQ(Latches().first, 0);
}

TEST_F(DeadAngleTest, VoiceRegistersStartAndStopTheMsm5205s) {
  ASSERT_TRUE(StartAs("seibu", "deadang", Idle()));
  struct Step {
    uint32_t address;
    uint8_t data;
    bool playing0, playing1;
  };
  // Registers 5 and 6 hold start and end in units of 0x100 bytes, and 0x1A controls the voice: 1
  // starts it, 0 stops it, 2 leaves it as it was. The 0x40xx set drives the first chip and 0x60xx
  // the second.
  const Step steps[] = {
      {0x4005, 0x10, false, false}, {0x4006, 0x30, false, false},
      {0x401A, 0x01, true, false},  {0x401A, 0x02, true, false},  // 2: neither
      {0x401A, 0x00, false, false}, {0x401A, 0x02, false, false},
      {0x6005, 0x40, false, false}, {0x6006, 0x20, false, false},
      {0x601A, 0x01, false, false},  // ends before it starts: nothing
      {0x6006, 0x48, false, false}, {0x601A, 0x01, false, true},
  };
  int n = 0;
  for (const Step& s : steps) {
    DeadAngleDriver::HandlerWrite(s.address, s.data);
    EXPECT_EQ(d()->GetAdpcm(0)->IsPlaying(0), s.playing0) << "step " << n;
    EXPECT_EQ(d()->GetAdpcm(1)->IsPlaying(0), s.playing1) << "step " << n;
    ++n;
  }
  // Voice 1 plays its 0x800 bytes (4096 samples at 7812 Hz) and stops.
  Render(0.7);
  // From 0x40 to 0x48 is 0x800 bytes, two samples each, so it ends after about 0.52 s, inside the
  // 0.7 s rendered.
  EXPECT_FALSE(d()->GetAdpcm(1)->IsPlaying(0));
}

TEST_F(DeadAngleTest, KothelloRunsAtFourMegahertzWithItsOwnLatches) {
  std::vector<uint8_t> program = Idle();
  // Marked before the start, because the copy into the bank is made from the loaded image.
  program[0x123] = 0x5A;
  ASSERT_TRUE(StartAs("success", "kothello", program));
  EXPECT_EQ(d()->GetCpuClock(), 4000000.0);
  EXPECT_EQ(Latches(), std::make_pair(0x77, 0x77));
  EXPECT_EQ(d()->GetStopCode(), 32);
  EXPECT_EQ(d()->GetCode()[0x10123], 0x5A);  // the first 32 KB copied to the bank
  DeadAngleDriver::HandlerWrite(0x4007, 1);
  EXPECT_EQ(cpumem_read8(0x8123), 0x5A);
  d()->Play(0x0305);
  EXPECT_EQ(Latches(), std::make_pair(0x05, 0x77));
  EXPECT_EQ(d()->GetLine(0), 1);
  const uint64_t before = d()->ElapsedCycles();
  d()->Update(0.001, 0);
  // 1 ms at 4 MHz is 4000 cycles; the margin allows for the last instruction overrunning the
  // slice.
  EXPECT_NEAR(double(d()->ElapsedCycles() - before), 4000.0, 12.0);
}

// The program takes the command through RST 18h and keys the YM2203 tone;
// code 0 keys it off.
TEST_F(DeadAngleTest, CommandInterruptKeysTheToneAndCodeZeroStopsIt) {
  ASSERT_TRUE(StartAs("seibu", "deadang", OpnCommandProgram()));
  d()->Play(kToneCode);
  const std::vector<double> out = Render(0.6);
  // Drops the first 0.2 s, leaving the start of the note out of the measurement.
  const std::vector<double> tail(out.begin() + static_cast<std::ptrdiff_t>(out.size() / 3), out.end());
  EXPECT_GT(sigtest::AcRms(tail), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 16384, 50.0, 0.0), boardtest::OpnToneHz(3579545.0), 3.0);
  // Back at 0xFF only because the program itself wrote the acknowledge.
  EXPECT_EQ(d()->GetVector(), 0xFF);
  d()->Play(0x00);
  // Only the tail is measured, which gives the note time to die away after the key-off.
  EXPECT_LT(boardtest::TailPeak(Render(1.0)), 50.0);
}

}  // namespace
