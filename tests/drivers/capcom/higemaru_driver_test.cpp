#include <gtest/gtest.h>

#include "drivers/capcom/capcom_family.h"
#include "drivers/capcom/higemaru_driver.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// The routine table of the player, entries 0-30.
constexpr uint16_t kRoutines[] = {0x6138, 0x6151, 0x615D, 0x6166, 0x616F, 0x6178, 0x6181, 0x618A,
                                  0x6193, 0x619C, 0x619C, 0x619C, 0x61A8, 0x61A8, 0x61A8, 0x61B4,
                                  0x61C0, 0x61CC, 0x61DB, 0x61E7, 0x61F6, 0x6202, 0x621A, 0x60A9,
                                  0x60B8, 0x60C7, 0x60D6, 0x60E5, 0x60F4, 0x6103, 0x6112};

// Counters in RAM above the area the stop routine clears.
constexpr uint16_t kAnyRoutine = 0xF120;  // every table routine
constexpr uint16_t kCalls0217 = 0xF102;
constexpr uint16_t kCalls6015 = 0xF103;
constexpr uint16_t kCalls6226 = 0xF104;
constexpr uint16_t kCalls6000 = 0xF105;
constexpr uint16_t kCalls6178 = 0xF111;
constexpr uint16_t kFlags6178 = 0xF110;  // flags of LD A,I: P/V is IFF2

// A game ROM with counting routines (LD HL,counter / INC (HL) / RET) where
// the player calls; 0x6178 first records the interrupt flip-flop.
std::vector<uint8_t> GameRom() {
  Image p(0x8000);
  auto counter = [&](uint16_t at, uint16_t c) { p.at(at).emit({0x21, uint8_t(c), uint8_t(c >> 8), 0x34, 0xC9}); };
  for (uint16_t a : kRoutines) counter(a, kAnyRoutine);
  p.at(0x6178).emit({0xCD, 0x00, 0x70, 0x21, uint8_t(kAnyRoutine), uint8_t(kAnyRoutine >> 8), 0x34, 0xC9});
  p.at(0x7000).emit({0xED, 0x57, 0xF5, 0xE1, 0x7D, 0x32, uint8_t(kFlags6178), uint8_t(kFlags6178 >> 8), 0x21,
                     uint8_t(kCalls6178), uint8_t(kCalls6178 >> 8), 0x34, 0xC9});
  counter(0x0217, kCalls0217);
  counter(0x6015, kCalls6015);
  counter(0x6226, kCalls6226);
  counter(0x6000, kCalls6000);
  p.at(0x0038).emit({0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // replaced by the driver
  return p.bytes;
}

struct HigeMaruTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_capcom);
    ASSERT_TRUE(StartTitle("capcom", "higemaru", "higefix", {{"game.bin", GameRom()}}, {{"code", "game.bin"}}));
    ASSERT_NE(d(), nullptr);
    Step();  // the player's start-up, up to its first wait
  }
  HigeMaruDriver* d() { return driver<HigeMaruDriver>(); }
  uint8_t At(uint16_t a) { return d()->GetImage()[a]; }
  // Each execute call ends at the player's next read of port 2: one call
  // reads a new command, the next acts on it and comes back to the wait.
  void Step() {
    d()->Update(0.01, Rate());
    d()->Update(0.01, Rate());
  }
};

TEST_F(HigeMaruTest, PlayCallsTheTunesRoutineWithInterruptsOff) {
  ASSERT_TRUE(d()->Play(0x05));
  Step();
  EXPECT_EQ(At(kCalls6178), 1);
  EXPECT_EQ(At(kFlags6178) & 0x04, 0);  // IFF2 clear: called under DI
  EXPECT_EQ(At(kAnyRoutine), 1);
  EXPECT_EQ(d()->GetPort(2), 0);
  EXPECT_EQ(At(kCalls0217), 0);
  Step();
  EXPECT_EQ(At(kCalls6178), 1);  // once
}

TEST_F(HigeMaruTest, SomeCodesAddPairsOfCalls) {
  struct Case {
    int code;
    int pairs;
  } cases[] = {{0x0C, 0}, {0x0D, 1}, {0x0E, 2}, {0x0A, 1}, {0x0B, 2}, {0x09, 0}};
  int total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(d()->Play(c.code));
    Step();
    total += c.pairs;
    EXPECT_EQ(At(kCalls0217), total);
    EXPECT_EQ(At(kCalls6015), total);
    EXPECT_EQ(d()->GetPort(2), 0);
  }
}

TEST_F(HigeMaruTest, CodesFrom0x1FAreIgnored) {
  ASSERT_TRUE(d()->Play(0x1F));
  Step();
  EXPECT_EQ(d()->GetPort(2), 1);
  EXPECT_EQ(At(kAnyRoutine), 0);
}

TEST_F(HigeMaruTest, StopSilencesBothPsgsAndRunsTheStopRoutine) {
  for (ssAY8910* psg : {d()->GetPsgA(), d()->GetPsgB()})
    for (int reg = 0; reg < 16; ++reg) {
      psg->Write(0, reg);
      psg->Write(1, 0x0F);
    }
  ASSERT_TRUE(d()->Stop());
  for (ssAY8910* psg : {d()->GetPsgA(), d()->GetPsgB()})
    for (int reg = 0; reg < 16; ++reg) EXPECT_EQ(psg->GetRegister(reg), reg == 7 ? 0x38 : 0x00) << reg;
  Step();
  EXPECT_EQ(At(kCalls6226), 1);
  EXPECT_EQ(At(kCalls6000), 1);
  EXPECT_EQ(d()->GetPort(2), 0);
}

TEST_F(HigeMaruTest, PlayerPatchesAndBus) {
  const uint8_t entry[] = {0xF3, 0xCD, 0x17, 0x02, 0xC9};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(At(0x0038 + i), entry[i]);
  EXPECT_EQ(At(0x0066), 0xED);
  EXPECT_EQ(At(0x0067), 0x45);
  EXPECT_EQ(At(0x8000), 0xF3);
  EXPECT_EQ(At(0x80AD), 0x61);  // last byte of the routine table

  // Reading port 2 ends the running execute call.
  int32_t* icount = cpu_get_info(d()->GetCpu().Info(), CPU_INFO_CYCLE_COUNTER).icount;
  ASSERT_NE(icount, nullptr);
  *icount = 500;
  HigeMaruDriver::PortRead(0x0102);
  EXPECT_EQ(*icount, 0);
  *icount = 500;
  HigeMaruDriver::PortRead(0x0003);
  EXPECT_EQ(*icount, 500);

  // The chip window: 0xC801/0xC802 reach AY "B", 0xC803/0xC804 AY "A".
  HigeMaruDriver::WriteHandler(0xC801, 0x08);
  HigeMaruDriver::WriteHandler(0xC802, 0x0A);
  HigeMaruDriver::WriteHandler(0xC803, 0x09);
  HigeMaruDriver::WriteHandler(0xC804, 0x0B);
  EXPECT_EQ(d()->GetPsgB()->GetRegister(8), 0x0A);
  EXPECT_EQ(d()->GetPsgA()->GetRegister(9), 0x0B);
  EXPECT_EQ(HigeMaruDriver::ReadHandler(0xC804), 0x0Bu);
}

}  // namespace
