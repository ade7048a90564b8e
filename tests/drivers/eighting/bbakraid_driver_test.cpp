/*
 * Tests the Battle Bakraid driver, whose Z80 is run by the sound chip's own Render rather than by
 * the driver's Update or timer. SetUp starts a made-up program with square-wave samples. Play and
 * Stop put a status and a code in latches and raise the NMI, and the program takes them only once
 * frames are rendered. Frames renders the chip directly for exact steps, while Render goes through
 * the mixer. The program's RAM shows which commands and timer interrupts it has seen.
 */
#include <gtest/gtest.h>

#include <mutex>

#include <thread>
#include <vector>

#include "cpu/kit/z80/z80.h"
#include "drivers/eighting/bb280b.h"
#include "drivers/eighting/bbakraid_driver.h"
#include "drivers/eighting/eighting_family.h"
#include "sound/chips/memory_dump.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/eighting/bbakraid_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using namespace bbakraidtest;

struct BakraidTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_eighting);
    ASSERT_TRUE(StartTitle("eighting", "bbakraid", "bbfix",
                           {{"sound.bin", Program()}, {"pcm.bin", boardtest::Ymz280bSquarePcm()}},
                           {{"code", "sound.bin"}, {"pcm", "pcm.bin"}}));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use d() without
    // checking it.
    ASSERT_NE(d(), nullptr);
  }
  BattelBakraidDriver* d() { return driver<BattelBakraidDriver>(); }
  ssBB280B& chip() { return *d()->GetChip(); }
  // One frame of the chip as the mixer renders it.
  void Frames(unsigned n) {
    // Rendering is also what advances the Z80, so a call with n frames moves the program on by n
    // samples' worth of cycles.
    std::vector<int32_t> left(n), right(n);
    void* outputs[2] = {left.data(), right.data()};
    chip().Render(outputs, n, 2);
  }
};

TEST_F(BakraidTest, CommandsReachTheProgramThroughTheLatch) {
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "BAKRAID");
  ASSERT_TRUE(d()->Play(kToneCode));
  EXPECT_EQ(d()->GetLatch(0x48), 1);
  // The latch holds the code less one: kToneCode is 0x11 and arrives as 0x10.
  EXPECT_EQ(d()->GetLatch(0x4A), 0x10);
  EXPECT_EQ(d()->GetCpu().GetLine(CPU_INPUT_LINE_NMI), 1);
  Frames(64);
  EXPECT_EQ(d()->GetRam(kSeenStatus), 1);
  EXPECT_EQ(d()->GetRam(kSeenCode), 0x10);
  EXPECT_EQ(d()->GetCpu().GetLine(CPU_INPUT_LINE_NMI), 0);  // port 46h dropped it
  EXPECT_EQ(chip().GetMirror(0x01), 0xD0);                  // the voice keyed

  ASSERT_TRUE(d()->Play(5));
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetLatch(0x48), 2);
  // Stop sends status 2 with the code played last, again less one: 5 becomes 4.
  EXPECT_EQ(d()->GetLatch(0x4A), 4);
  Frames(64);
  EXPECT_EQ(d()->GetRam(kSeenStatus), 2);
  EXPECT_EQ(d()->GetRam(kSeenCode), 4);
  ASSERT_TRUE(d()->Play(0));
  // Code 0 wraps around in the byte to 0xFF.
  EXPECT_EQ(d()->GetLatch(0x4A), 0xFF);
}

TEST_F(BakraidTest, ProcessorRunsOnlyInsideTheChip) {
  const int64_t pc = d()->GetCpu().GetRegister(Z80_PC);
  const uint8_t timers = d()->GetRam(kTimerCount);
  d()->Update(0.5, Rate());
  d()->OnTimer(1);
  // An unchanged program counter shows that neither Update nor OnTimer executed an instruction.
  EXPECT_EQ(d()->GetCpu().GetRegister(Z80_PC), pc);
  EXPECT_EQ(d()->GetRam(kTimerCount), timers);

  // No frames: neither carry nor countdown moves.
  const double carry = chip().GetCarry(), countdown = chip().GetCountdown();
  Frames(0);
  EXPECT_EQ(chip().GetCarry(), carry);
  EXPECT_EQ(chip().GetCountdown(), countdown);
  EXPECT_DOUBLE_EQ(chip().GetCyclesPerSample(), 4000000.0 / Rate());

  // One second of the mix: 444.5 timer interrupts.
  Render(0.25);
  const int before = d()->GetRam(kTimerCount);
  Render(0.5);
  // Half a second at 444.5 interrupts gives about 222. The counter is one byte, so the difference
  // is cut to eight bits to stay right when it wraps.
  EXPECT_NEAR(uint8_t(d()->GetRam(kTimerCount) - before), 222, 2);
}

TEST_F(BakraidTest, TimerPulseEvery107Or108FramesAt48kHz) {
  // Sets 83.33 cycles a sample, so the spacing is tested at 48 kHz whatever the mixer's own rate.
  chip().SetCyclesPerSample(4000000.0 / 48000);
  int last = -1, pulses = 0;
  for (int frame = 0; frame < 2000; ++frame) {
    const double before = chip().GetCountdown();
    Frames(1);
    // The countdown falls as frames pass, so a rise within one frame means it was reloaded and a
    // timer pulse occurred.
    if (chip().GetCountdown() > before) {
      // The first pulse has no predecessor to measure from and only sets the starting point.
      if (last >= 0) {
        EXPECT_TRUE(frame - last == 107 || frame - last == 108) << frame - last;
      }
      last = frame;
      ++pulses;
    }
  }
  // 2000 frames at up to 108 a pulse give at least 18, which also keeps the test from passing with
  // no pulses.
  EXPECT_GE(pulses, 18);
}

TEST_F(BakraidTest, ChipPortsPanAndInterruptCounter) {
  struct Case {
    uint8_t reg, value, seen;
  } cases[] = {{0x07, 0x35, 8}, {0x1F, 0x35, 8}, {0x02, 0x35, 0x35}, {0x83, 0x35, 0x35}, {0x23, 0x35, 0x35}};
  // The pan registers, 0x07 and 0x1F here, are forced to 8. The others keep 0x35, including 0x23
  // and 0x83, which end in the same low bits but lie above the pan range.
  for (const Case& c : cases) {
    BattelBakraidDriver::PortWrite(0x80, c.reg);
    BattelBakraidDriver::PortWrite(0x1281, c.value);
    EXPECT_EQ(chip().GetMirror(c.reg), c.seen) << std::hex << int(c.reg);
    EXPECT_EQ(d()->GetLatch(0x81), c.seen);
  }
  EXPECT_EQ(d()->GetLatch(0x80), 0x23);
  // Port 81h reads the chip's status, not the latch.
  EXPECT_EQ(BattelBakraidDriver::PortRead(0x81), 0);
  BattelBakraidDriver::PortWrite(0x33, 0x5A);
  EXPECT_EQ(BattelBakraidDriver::PortRead(0x0033), 0x5A);

  // The count is a 16-bit value in the program's RAM, low byte first.
  auto counter = [&] { return d()->GetRam(0xC005) | d()->GetRam(0xC006) << 8; };
  const int start = counter();
  BattelBakraidDriver::YmzIrq(1);
  BattelBakraidDriver::YmzIrq(0);
  BattelBakraidDriver::YmzIrq(1);
  // Only the two calls with 1 count; releasing the line adds nothing.
  EXPECT_EQ(counter(), start + 2);

  ssMemoryDump* view = d()->GetView();
  EXPECT_EQ(view->GetViewSize(), 512u);
  EXPECT_TRUE(InMixer(view));
  EXPECT_TRUE(InMixer(&chip()));
}

TEST_F(BakraidTest, FilesStopAtTheirAreasEnd) {
  // SetUp has already started a title, so it is torn down before another one is started with
  // different files.
  ssSoundTask::DestroyInstance();
  ASSERT_TRUE(StartTitle("eighting", "bbakraid", "bbbig", {{"tail.bin", boardtest::Pattern(64, 3)}},
                         {{"code", "tail.bin", 0x1FFF0}, {"pcm", "tail.bin", 0xBFFFF8}}));
  // From 0x1FFF0 only 16 of the 64 bytes fit, so the last program byte is pattern byte 15. In the
  // sample area eight fit, ending with byte 7.
  EXPECT_EQ(d()->GetProgram()[0x1FFFF], boardtest::Pattern(64, 3)[15]);
  EXPECT_EQ(d()->GetSamples()[0xBFFFFF], boardtest::Pattern(64, 3)[7]);
}

TEST_F(BakraidTest, VoiceSoundsAtItsPitch) {
  ASSERT_TRUE(d()->Play(kToneCode));
  const std::vector<double> on = Render(0.5);
  EXPECT_GT(boardtest::TailPeak(on), 1000.0);
  EXPECT_NEAR(sigtest::PeakFrequency(on, Rate(), 16384, 50, 4000), boardtest::kYmz280bSquareHz, 4.0);
}

// Play from another thread while the mixer renders: each waits for the
// other's lock in the documented order, and every command is taken.
TEST_F(BakraidTest, PlayFromAnotherThreadWhileRendering) {
  std::thread ui([this] {
    for (int i = 0; i < 200; ++i) {
      std::lock_guard<plat::CriticalSection> mixing(task().GetMixingLock());  // as the keys and the server do
      // The last pass has i = 199, which is odd, so the final code is kToneCode + 1 = 0x12.
      d()->PlayLocked(kToneCode + (i & 1));
    }
  });
  Render(0.3);
  ui.join();
  // Runs after the join, so the last command is certainly posted and the program gets time to take
  // it.
  Render(0.05);
  EXPECT_EQ(d()->GetCpu().GetLine(CPU_INPUT_LINE_NMI), 0);
  EXPECT_EQ(d()->GetRam(kSeenCode), 0x11);  // the last code, 12h - 1
}

}  // namespace
