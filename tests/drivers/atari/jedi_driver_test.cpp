#include <gtest/gtest.h>

#include "cpu/env/cpumem.h"
#include "drivers/atari/atari_family.h"
#include "drivers/atari/jedi_driver.h"
#include "drivers/base/driver_info.h"
#include "sound/chips/pokey.h"
#include "sound/chips/tms5220.h"
#include "tests/drivers/atari/jedi_fixture.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"

namespace {

constexpr uint16_t kSeen = 0x0200;  // the latch values the program took
constexpr uint16_t kLastSeen = 0x0010;

// Polls the latch-full bit (1C01h bit 7); each time it is set, reads 1800h
// and appends the value at 0200h + Y and keeps it at 10h too.
std::vector<uint8_t> PollingProgram() {
  boardtest::Image p(0x10000);
  p.at(0x8000).emit({0x78, 0xA2, 0xFF, 0x9A, 0xA0, 0x00});
  p.at(0x8006).emit({0xAD, 0x01, 0x1C, 0x10, 0xFB,  // loop: LDA 1C01h / BPL loop
                     0xAD, 0x00, 0x18, 0x99, 0x00, 0x02, 0x85, 0x10, 0xC8, 0x4C, 0x06, 0x80});
  p.at(0xFFFA).word_le(0x8100).word_le(0x8000).word_le(0x8100);
  p.at(0x8100).emit({0x40});
  return p.bytes;
}

struct JediTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_atari);
    MakeArchive("jedifix", {{"code.bin", PollingProgram()}});
  }
  bool Open() {
    ssSoundTask::DestroyInstance();
    Entry("atari", "jedi", "jedifix", {{"code", "code.bin", 0}});
    return Start();
  }
  JediDriver* d() { return driver<JediDriver>(); }
  uint8_t At(uint16_t a) { return d()->GetImage()[a]; }
};

TEST_F(JediTest, BootScriptTakesTheProgramThroughItsHandshake) {
  ASSERT_TRUE(Open());
  const uint8_t expected[] = {0x00, 0x00, 0xFF, 0x01, 0x00};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(At(kSeen + i), expected[i]) << i;
  EXPECT_EQ(d()->GetStatus() & 0x80, 0);  // the program took the last one
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "RETURN OF THE JEDI");
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), "137324-1221");
}

TEST_F(JediTest, LongCodesLatchZeroFirstAndRunAMillionCycles) {
  ASSERT_TRUE(Open());
  const uint64_t before = d()->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d()->Play(0x105));
  EXPECT_GE(d()->GetCpu().ElapsedCycles() - before, uint64_t(JediDriver::kLongCodeCycles));
  EXPECT_EQ(At(kSeen + 5), 0x00);  // the program saw the 0
  EXPECT_EQ(At(JediDriver::kLatch), 0x05);
  EXPECT_EQ(d()->GetStatus() & 0x80, 0x80);
  const uint64_t mid = d()->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d()->Play(0x06));  // a short code latches at once
  EXPECT_EQ(d()->GetCpu().ElapsedCycles(), mid);
  EXPECT_EQ(At(JediDriver::kLatch), 0x06);
  d()->Update(0.001, Rate());
  EXPECT_EQ(At(kLastSeen), 0x06);
}

TEST_F(JediTest, LatchReadsAndStatusBits) {
  ASSERT_TRUE(Open());
  // The program polls; run the reads here with it stopped between slices.
  ASSERT_TRUE(d()->Play(0x42));
  EXPECT_EQ(JediDriver::BusRead(0x1C01) & 0x80, 0x80u);
  EXPECT_EQ(JediDriver::BusRead(0x1800), 0x42u);
  EXPECT_EQ(JediDriver::BusRead(0x1C01) & 0x80, 0x00u);
  EXPECT_EQ(JediDriver::BusRead(0x1800), 0x42u);
  EXPECT_EQ(JediDriver::BusRead(0x1C01) & 0x80, 0x00u);
  JediDriver::BusWrite(0x1400, 0);
  EXPECT_EQ(JediDriver::BusRead(0x1C01) & 0x40, 0x40u);
  EXPECT_EQ(JediDriver::BusRead(0x1000), 0u);
  EXPECT_EQ(JediDriver::BusRead(0x0900), 0u);  // the array byte
  EXPECT_EQ(JediDriver::BusRead(0x1C00), 0u);  // speech ready
  JediDriver::BusWrite(0x0900, 0x12);           // ignored
  EXPECT_EQ(At(0x0900), 0);
  JediDriver::BusWrite(0x0831, 0x55);  // POKEY 4, register 1
  EXPECT_EQ(JediDriver::BusRead(0x0831), d()->GetPokey(3)->Read(1));
}

TEST_F(JediTest, SpeechStrobeSendsTheLatchOncePerArm) {
  ASSERT_TRUE(Open());
  ssTMS5220* tms = d()->GetTms();
  auto send = [](uint8_t byte) {
    JediDriver::BusWrite(0x1100, byte);
    JediDriver::BusWrite(0x1301, 0);
    JediDriver::BusWrite(0x1200, 0);
  };
  send(0x60);
  for (int i = 0; i < 13; ++i) send(0x00);
  EXPECT_TRUE(tms->IsReady());  // 14 bytes queued; busy from 15 on
  JediDriver::BusWrite(0x1200, 0);  // not armed again: nothing sent
  JediDriver::BusWrite(0x12FF, 0);
  EXPECT_TRUE(tms->IsReady());
  send(0x00);
  EXPECT_FALSE(tms->IsReady());
  EXPECT_EQ(JediDriver::BusRead(0x1C00), 0x80u);
}

TEST_F(JediTest, SquareWaveHoldsTheIrqForHalfItsPeriod) {
  ASSERT_TRUE(Open());
  EXPECT_NEAR(d()->GetTimer()->period, 1.0 / 480, 1e-12);
  const int expected[] = {1, 0, 1, 0};
  for (int line : expected) {
    d()->OnTimer(JediDriver::kTimerId);
    EXPECT_EQ(d()->GetCpu().GetLine(0), line);
  }
  d()->OnTimer(JediDriver::kTimerId);
  JediDriver::BusWrite(0x1000, 0);  // the program may lower it early
  EXPECT_EQ(d()->GetCpu().GetLine(0), 0);
}

TEST_F(JediTest, StrictErrors) {
  Entry("atari", "jedi", "nosuch", {{"code", "code.bin", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: nosuch");
  Entry("atari", "jedi", "jedifix", {{"code", "absent.bin", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive not found: absent.bin");
}

// A sampling_rate setting above the highest rate plays at the highest: the
// POKEYs render at the rate the mixer runs at, not at the setting as written
// (which would put the tone 4 % sharp of its registers' frequency).
TEST(JediCatalogue, PokeyToneKeepsItsPitchWhenTheRateSettingIsOutOfRange) {
  const boardtest::CataloguePlay p =
      boardtest::PlayThroughCatalogue({{.family = "atari", .type = "jedi", .archive = "jedirate",
                                        .members = {{"code.bin", jeditest::ToneProgram()}}, .roms = {{"code", "code.bin", 0}},
                                        .code = 0x10}},
                                      {{"sampling_rate", "200000"}})
          .front();
  EXPECT_EQ(p.rate, 192000u);
  boardtest::ExpectTone(p, {.hz = m6502test::PokeyToneHz(JediDriver::kPokeyClock, jeditest::kDivider), .min_rms = 20.0});
}

// The catalogue play waits for the code's sound, however late the board
// makes it: a program that keys its tone 1.7 s after the code, past the
// 1.2 s the play listens for, still has its tone measured. (Silence taken
// for the sound's start once stopped such a play before the tone began, as
// a sound thread behind real time does to any title.)
TEST(JediCatalogue, ToneThatStartsLateIsWaitedFor) {
  const boardtest::CataloguePlay p =
      boardtest::PlayThroughCatalogue({{.family = "atari", .type = "jedi", .archive = "jedilate",
                                        .members = {{"code.bin", jeditest::ToneProgram(8)}},
                                        .roms = {{"code", "code.bin", 0}}, .code = 0x10}})
          .front();
  EXPECT_GT(p.Onset(), size_t(p.rate)) << "the tone came before a second had passed";
  boardtest::ExpectTone(p, {.hz = m6502test::PokeyToneHz(JediDriver::kPokeyClock, jeditest::kDivider), .min_rms = 20.0});
}

}  // namespace
