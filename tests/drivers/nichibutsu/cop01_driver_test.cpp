#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "drivers/nichibutsu/cop01_driver.h"
#include "drivers/nichibutsu/mightguy_sample_chip.h"
#include "drivers/nichibutsu/nichibutsu_family.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/support/driver_list.h"

namespace {

using boardtest::Image;

// One board as the tests reach it.
struct Board {
  const char* type;
  uint16_t code_end;
  uint16_t ram;
  uint16_t irq_clear;
  double clock;
  uint8_t stop_latch;  // the latch Stop leaves
};
constexpr Board kCop01 = {"cop01", 0x7FFF, 0xC000, 0x8000, 3000000.0, 0xFC};       // 126 x 2
constexpr Board kMagMax = {"magmax", 0x3FFF, 0x6000, 0x4000, 2500000.0, 0xFE};     // 255 x 2
constexpr Board kTubePanic = {"tubep", 0x3FFF, 0xE000, 0xD000, 2496000.0, 0xFF};   // 255 | 80h
constexpr Board kMightyGuy = {"mightguy", 0x7FFF, 0xC000, 0x8000, 4000000.0, 0x7F};  // 63 x 2 + 1
constexpr const Board* kBoards[] = {&kCop01, &kMagMax, &kTubePanic, &kMightyGuy};

struct Cop01Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_nichibutsu); }
  Cop01Driver* Open(const Board& b, const std::vector<uint8_t>& sample_rom = {}) {
    ssSoundTask::DestroyInstance();
    std::vector<boardtest::Member> members = {{"sound.bin", boardtest::Z80IdleProgram(0x100)}};
    std::vector<boardtest::Rom> roms = {{"code", "sound.bin"}};
    if (!sample_rom.empty()) {
      members.push_back({"samples.bin", sample_rom});
      roms.push_back({"prot_chip", "samples.bin"});
    }
    MakeArchive("cop01", members);
    Entry("nichibutsu", b.type, "cop01", roms);
    return Start() ? driver<Cop01Driver>() : nullptr;
  }
};

// What a test does to a board, and what it then expects.
enum class Op {
  kPlay,      // Play(arg): the latch becomes `value`
  kTick,      // the periodic timer fires
  kOplTimer,  // the YM3526's timer A fires
  kIn,        // port `arg` reads `value`
  kOut,       // port `arg` gets `value`
  kClear,     // the Z80 reads the interrupt clear address: 0
  kLine,      // input line 0 is in state `value`
};
struct Step {
  Op op;
  int arg;
  int value;
};
struct Script {
  const Board* board;
  std::vector<Step> steps;
};

// How each board latches a code, what its tick does, how the program reads
// and clears the latch, and that ports never written read 0xFF.
TEST_F(Cop01Test, LatchInterruptAndTickByBoard) {
  constexpr int kAsserted = CPU_LINE_ASSERT;
  constexpr int kClear = CPU_LINE_CLEAR;
  const Script scripts[] = {
      {&kCop01,
       {{Op::kIn, 0x40, 0xFF}, {Op::kPlay, 0x45, 0x8A}, {Op::kLine, 0, kAsserted}, {Op::kClear, 0, 0},
        {Op::kLine, 0, kClear}, {Op::kTick, 0, 0}, {Op::kLine, 0, kClear}, {Op::kIn, 0x0306, 0x8B},
        {Op::kIn, 6, 0}, {Op::kOplTimer, 0, 0}, {Op::kLine, 0, kClear}, {Op::kOut, 6, 0x42}, {Op::kIn, 6, 0x42}}},
      {&kTubePanic,
       {{Op::kIn, 0x40, 0xFF}, {Op::kPlay, 5, 0x85}, {Op::kLine, 0, kClear}, {Op::kIn, 6, 0x85},
        {Op::kIn, 6, 0x85}, {Op::kTick, 0, 0}, {Op::kLine, 0, kAsserted}, {Op::kClear, 0, 0},
        {Op::kLine, 0, kClear}, {Op::kIn, 6, 0x85}, {Op::kOut, 7, 0x33}, {Op::kIn, 6, 0}, {Op::kIn, 7, 0x33},
        {Op::kPlay, 0x1FF, 0xFF}}},
      {&kMagMax,
       {{Op::kIn, 0x40, 0xFF}, {Op::kPlay, 0x10, 0x20}, {Op::kLine, 0, kAsserted}, {Op::kClear, 0, 0},
        {Op::kLine, 0, kClear}, {Op::kTick, 0, 0}, {Op::kIn, 6, 0x20},
        // AY #1 port B, bit 0: the next tick raises the flag.
        {Op::kOut, 0, 15}, {Op::kOut, 1, 0x01}, {Op::kIn, 6, 0x20}, {Op::kTick, 0, 0}, {Op::kIn, 6, 0x21},
        {Op::kIn, 6, 0x21}, {Op::kOut, 1, 0x02}, {Op::kIn, 6, 0x20}, {Op::kTick, 0, 0}, {Op::kIn, 6, 0x20},
        // Port A takes its writes without touching the flag.
        {Op::kOut, 1, 0x01}, {Op::kTick, 0, 0}, {Op::kOut, 0, 14}, {Op::kOut, 1, 0x00}, {Op::kIn, 6, 0x21}}},
      {&kMightyGuy,
       {{Op::kIn, 0x40, 0xFF}, {Op::kPlay, 0x45, 0x8B}, {Op::kLine, 0, kClear}, {Op::kIn, 6, 0x8B},
        {Op::kIn, 6, 0}, {Op::kTick, 0, 0}, {Op::kIn, 6, 0x01}, {Op::kOplTimer, 0, 0}, {Op::kLine, 0, kAsserted},
        {Op::kClear, 0, 0}, {Op::kLine, 0, kClear}}},
  };
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.board->type);
    Cop01Driver* d = Open(*s.board);
    ASSERT_NE(d, nullptr);
    for (size_t i = 0; i < s.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = s.steps[i];
      switch (step.op) {
        case Op::kPlay:
          ASSERT_TRUE(d->Play(step.arg));
          EXPECT_EQ(d->GetLatch(), step.value);
          break;
        case Op::kTick: d->OnTimer(Cop01Driver::kTickTimerId); break;
        case Op::kOplTimer: d->OnTimer(Cop01Driver::kOplTimerA); break;
        case Op::kIn: EXPECT_EQ(Cop01Driver::PortRead(uint16_t(step.arg)), step.value); break;
        case Op::kOut: Cop01Driver::PortWrite(uint16_t(step.arg), uint8_t(step.value)); break;
        case Op::kClear: EXPECT_EQ(cpumem_read8(s.board->irq_clear), 0); break;
        case Op::kLine: EXPECT_EQ(d->GetCpu().GetLine(0), step.value); break;
      }
    }
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetLatch(), s.board->stop_latch);
  }
}

// Program, RAM and clock of each board; the AY boards' chips on their ports
// and the YM3526 board's chips in the mixer.
TEST_F(Cop01Test, MapsClocksAndChips) {
  for (const Board* b : kBoards) {
    SCOPED_TRACE(b->type);
    Cop01Driver* d = Open(*b);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetClock(), b->clock);
    cpumem_write8(b->ram, 0x5A);
    cpumem_write8(b->ram + 0x7FF, 0xA5);
    EXPECT_EQ(cpumem_read8(b->ram), 0x5A);
    EXPECT_EQ(d->GetImage()[b->ram + 0x7FF], 0xA5);
    cpumem_write8(b->code_end, 0x77);
    EXPECT_EQ(d->GetImage()[b->code_end], 0x00);
    const uint64_t before = d->GetCpu().ElapsedCycles();
    d->Update(0.001, 0);
    // The idle JR may run a few cycles past the count.
    EXPECT_NEAR(double(d->GetCpu().ElapsedCycles() - before), b->clock / 1000, 12);
    if (b == &kMightyGuy) {
      EXPECT_TRUE(InMixer(d->GetOpl()));
      EXPECT_TRUE(InMixer(d->GetDac()));
      EXPECT_EQ(d->GetPsg(0), nullptr);
      EXPECT_EQ(d->GetPacingTimer(), nullptr);
      continue;
    }
    EXPECT_EQ(d->GetOpl(), nullptr);
    for (int n = 0; n < Cop01Driver::kPsgCount; ++n) {
      SCOPED_TRACE(n);
      Cop01Driver::PortWrite(uint16_t(2 * n), 8);
      Cop01Driver::PortWrite(uint16_t(2 * n + 1), 0x0A + n);
      EXPECT_EQ(d->GetPsg(n)->GetRegister(8), 0x0A + n);
      EXPECT_EQ(Cop01Driver::PortRead(uint16_t(2 * n + 1)), 0x0A + n);
      EXPECT_TRUE(InMixer(d->GetPsg(n)));
    }
    EXPECT_EQ(d->GetPsg(0)->GetToneClock() * 2, b == &kTubePanic ? 1248000 : 1250000);
  }
}

// An archive that does not open: Open fails and leaves the error as it was.
TEST_F(Cop01Test, NoArchiveFailsOpen) {
  Entry("nichibutsu", "cop01", "missing", {{"code", "sound.bin"}});
  EXPECT_FALSE(Start());
}

// ---- The sample chip, through ports 2 (select) and 3 (data) ----------------

struct SampleChipTest : Cop01Test {
  Cop01Driver* d = nullptr;
  MightyGuySampleChip* chip = nullptr;
  // A sample ROM of 0x10 bytes with the end byte where the cases want it.
  void OpenWith(std::vector<uint8_t> rom) {
    d = Open(kMightyGuy, rom);
    ASSERT_NE(d, nullptr);
    chip = d->GetSampleChip();
    ASSERT_NE(chip, nullptr);
  }
  void Set(uint8_t reg, uint8_t value) {
    Cop01Driver::PortWrite(Cop01Driver::kSampleSelectPort, reg);
    Cop01Driver::PortWrite(Cop01Driver::kSampleDataPort, value);
  }
  uint8_t Get(uint8_t reg) {
    Cop01Driver::PortWrite(Cop01Driver::kSampleSelectPort, reg);
    return Cop01Driver::PortRead(Cop01Driver::kSampleDataPort);
  }
  void PlayFrom(uint16_t start) {
    Set(MightyGuySampleChip::kStartHigh, uint8_t(start >> 8));
    Set(MightyGuySampleChip::kStartLow, uint8_t(start));
    Set(MightyGuySampleChip::kPlay, 2);
  }
  // Sample timer expiries until the sample ends (at most `limit`): the bytes
  // the DAC took.
  int PlayOut(int limit) {
    const int before = d->GetDac()->GetPendingCount();
    for (int i = 0; i < limit && chip->IsPlaying(); ++i) d->OnTimer(Cop01Driver::kSampleTimerId);
    return d->GetDac()->GetPendingCount() - before;
  }
};

// Bits 4-5 of register 18h give the rate factor; 32h = 2 starts the sample
// timer at f x 1302.083 Hz.
TEST_F(SampleChipTest, RateFactorSetsTheSampleRate) {
  OpenWith({});
  EXPECT_EQ(chip->GetRateFactor(), 2);
  struct Case {
    uint8_t data;
    int factor;
  };
  for (const Case& c : {Case{0x00, 1}, Case{0x10, 2}, Case{0x2F, 3}, Case{0x30, 4}, Case{0xC0, 1}, Case{0xF0, 4}}) {
    SCOPED_TRACE(int(c.data));
    Set(MightyGuySampleChip::kRate, c.data);
    EXPECT_EQ(chip->GetRateFactor(), c.factor);
    PlayFrom(0);
    ssTimer* t = chip->GetSampleTimer();
    EXPECT_DOUBLE_EQ(1.0 / t->period, c.factor * 1302.0833333333333);
    EXPECT_DOUBLE_EQ(t->due, t->current + t->period);
  }
}

// A sample plays byte by byte from its start and ends after the 80h byte;
// the address wraps from 7FFFh to 0; register 11h = 0 stops it; 32h with
// another value than 2 does not start one.
TEST_F(SampleChipTest, PlaysToTheEndByteAndWraps) {
  std::vector<uint8_t> rom = boardtest::Pattern(MightyGuySampleChip::kRomSize, 1);
  for (uint8_t& b : rom)
    if (b == 0x80) b = 0x81;
  rom[0x1236] = 0x80;
  rom[0x2000] = 0x80;
  rom[0x0001] = 0x80;
  OpenWith(rom);
  struct Case {
    uint16_t start;
    int bytes;       // the DAC writes up to and with the end byte
    uint16_t after;  // the address after it
  };
  for (const Case& c : {Case{0x1234, 3, 0x1237}, Case{0x2000, 1, 0x2001}, Case{0x7FFE, 4, 0x0002},
                        Case{0x9234, 3, 0x1237}}) {
    SCOPED_TRACE(c.start);
    PlayFrom(c.start);
    EXPECT_TRUE(chip->IsPlaying());
    EXPECT_EQ(chip->GetCurrentAddress(), c.start);
    EXPECT_EQ(PlayOut(100), c.bytes);
    EXPECT_FALSE(chip->IsPlaying());
    EXPECT_EQ(chip->GetCurrentAddress(), c.after);
    EXPECT_EQ(PlayOut(5), 0);
  }
  PlayFrom(0x3000);
  EXPECT_EQ(PlayOut(10), 10);
  Set(MightyGuySampleChip::kStop, 1);
  EXPECT_TRUE(chip->IsPlaying());
  Set(MightyGuySampleChip::kStop, 0);
  EXPECT_FALSE(chip->IsPlaying());
  Set(MightyGuySampleChip::kPlay, 1);
  EXPECT_FALSE(chip->IsPlaying());
}

// Through the scheduler: 40h runs the timer whose expiry register 41h reads
// as 1, and 41h stops it and clears the flag; the sample timer advances the
// address at the sample rate.
TEST_F(SampleChipTest, TimersRunUnderTheScheduler) {
  OpenWith(std::vector<uint8_t>(MightyGuySampleChip::kRomSize, 0x40));
  Set(MightyGuySampleChip::kTimerStop, 0);
  EXPECT_EQ(Get(MightyGuySampleChip::kTimerStop), 0);
  Set(MightyGuySampleChip::kRate, 0x30);
  Set(MightyGuySampleChip::kTimerRun, 0);
  EXPECT_DOUBLE_EQ(1.0 / chip->GetFlagTimer()->period, 4 * 446.42857142857144);
  Render(0.002);
  EXPECT_EQ(Get(MightyGuySampleChip::kTimerStop), 1);
  Set(MightyGuySampleChip::kTimerStop, 0);
  EXPECT_EQ(Get(MightyGuySampleChip::kTimerStop), 0);
  Render(0.2);
  EXPECT_EQ(Get(MightyGuySampleChip::kTimerStop), 0);

  // Against emulated time (the scheduler's clock): the frames of the mix
  // can run ahead of it where two fast timers fall within a frame.
  PlayFrom(0x100);
  const ssTimer* clock = chip->GetSampleTimer();
  const double start = clock->current;
  Render(0.1);
  const double seconds = clock->current - start;
  EXPECT_NEAR(chip->GetCurrentAddress() - 0x100, seconds * 4 * 1302.0833333333333, 2);
  EXPECT_TRUE(chip->IsPlaying());
}

// Register reads: 90h its value register (18h until written), any other the
// last byte written to it.
TEST_F(SampleChipTest, RegisterReads) {
  OpenWith({});
  EXPECT_EQ(Get(MightyGuySampleChip::kValue), 0x18);
  Set(MightyGuySampleChip::kValue, 0x77);
  EXPECT_EQ(Get(MightyGuySampleChip::kValue), 0x77);
  Set(MightyGuySampleChip::kStartHigh, 0x12);
  EXPECT_EQ(Get(MightyGuySampleChip::kStartHigh), 0x12);
  EXPECT_EQ(Get(0x60), 0);
  EXPECT_EQ(Cop01Driver::PortRead(Cop01Driver::kSampleSelectPort), 0x60);
}

}  // namespace

// The built program's "drivers.xml" names the four rows with their items
// and options.
namespace {

TEST(Cop01List, DriverListNamesTheRows) {
  auto psgs = [](const char* level) {
    return std::vector<mirl_test::ListedOption>{{"psg1_mix", level, "AY-3-8910 #1 mixing level"},
                                                {"psg2_mix", level, "AY-3-8910 #2 mixing level"},
                                                {"psg3_mix", level, "AY-3-8910 #3 mixing level"}};
  };
  const std::vector<mirl_test::ListedRow> rows = {
      {"nichibutsu", "cop01", "COP 01", {"code"}, psgs("0x50(80)")},
      {"nichibutsu", "tubep", "TUBE PANIC", {"code"}, psgs("0x30(48)")},
      {"nichibutsu", "magmax", "MAGMAX", {"code"}, psgs("0x50(80)")},
      {"nichibutsu", "mightguy", "MIGHTY GUY", {"code", "prot_chip"},
       {{"opl_mix", "0x100(256)", "YM3526 mixing level"}, {"dac_mix", "0xe0(224)", "DAC mixing level"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  for (const mirl_test::ListedRow& row : rows) mirl_test::ExpectListedRow(list, row);
}

}  // namespace
