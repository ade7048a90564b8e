#include <gtest/gtest.h>

#include "drivers/banpresto/banpresto_family.h"
#include "drivers/banpresto/ultraman_driver.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

constexpr uint16_t kLogPointer = 0x8000;
constexpr uint16_t kLog = 0x8002;       // (latch, loop count low, high) per NMI
constexpr uint16_t kLoopCount = 0x8100;
constexpr int kLoopCycles = 126;        // one turn of the counting loop

// Sound program:
//   0000  DI / LD SP,0BFF0h / LD HL,8002h / LD (8000h),HL / LD HL,0 / LD (8100h),HL
//   0010  loop: LD HL,(8100h) / INC HL / LD (8100h),HL / EX (SP),HL x 4 / JR loop
//   0066  NMI: PUSH AF / PUSH HL / PUSH DE / LD HL,(8000h) / LD A,(latch) / LD (HL),A /
//         INC HL / LD DE,(8100h) / LD (HL),E / INC HL / LD (HL),D / INC HL /
//         LD (8000h),HL / POP DE / POP HL / POP AF / RETN
std::vector<uint8_t> Program(uint16_t latch) {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0xBF, 0x21, 0x02, 0x80, 0x22, 0x00, 0x80, 0x21, 0x00, 0x00, 0x22, 0x00, 0x81});
  p.emit({0x2A, 0x00, 0x81, 0x23, 0x22, 0x00, 0x81, 0xE3, 0xE3, 0xE3, 0xE3, 0x18, 0xF3});
  p.at(0x0066).emit({0xF5, 0xE5, 0xD5, 0x2A, 0x00, 0x80, 0x3A, uint8_t(latch), uint8_t(latch >> 8), 0x77, 0x23, 0xED,
                     0x5B, 0x00, 0x81, 0x73, 0x23, 0x72, 0x23, 0x22, 0x00, 0x80, 0xD1, 0xE1, 0xF1, 0xED, 0x45});
  return p.bytes;
}

// Tone program: the NMI handler keys the YM2151 tone of the fixture through
// the board's register and data addresses for every code but the stop code
// 0F0h.
//   0000  DI / LD SP,0BFF0h / idle: JR idle
//   0066  NMI: PUSH AF / PUSH HL / PUSH BC / LD A,(latch) / CP 0F0h / JR Z,done /
//         LD HL,table / LD B,count / next: LD A,(HL) / LD (reg),A / INC HL /
//         LD A,(HL) / LD (reg+1),A / INC HL / DJNZ next /
//         done: POP BC / POP HL / POP AF / RETN
//   0200  the tone's (register, value) pairs
std::vector<uint8_t> ToneProgram(uint16_t latch, uint16_t opm) {
  const auto& tone = boardtest::OpmToneWrites();
  constexpr uint16_t kTable = 0x0200;
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0xBF, 0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0xE5, 0xC5, 0x3A, uint8_t(latch), uint8_t(latch >> 8), 0xFE, 0xF0, 0x28, 0x11});
  p.emit({0x21, uint8_t(kTable), uint8_t(kTable >> 8), 0x06, uint8_t(tone.size())});
  p.emit({0x7E, 0x32, uint8_t(opm), uint8_t(opm >> 8), 0x23, 0x7E, 0x32, uint8_t(opm + 1), uint8_t((opm + 1) >> 8),
          0x23, 0x10, 0xF4});
  p.emit({0xC1, 0xE1, 0xF1, 0xED, 0x45});
  p.at(kTable);
  for (const auto& [reg, value] : tone) p.emit({reg, value});
  return p.bytes;
}

struct UltramanTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_banpresto);
    MakeArchive("ultrafix", {{"ultraman.bin", Program(0xC000)}, {"dbz.bin", Program(0xE000)}});
  }
  bool StartAs(const char* type, const std::vector<std::pair<std::string, int>>& options = {}) {
    ssSoundTask::DestroyInstance();
    const bool dbz = std::string(type) == "dbz";
    Entry("banpresto", type, "ultrafix", {{"code", dbz ? "dbz.bin" : "ultraman.bin"}}, options);
    return Start();
  }
  ULTRAMANDriver* d() { return driver<ULTRAMANDriver>(); }
  uint8_t At(uint16_t a) { return d()->GetImage()[a]; }
  int Logged() { return ((At(kLogPointer) | At(kLogPointer + 1) << 8) - kLog) / 3; }
  uint16_t CountAt(int entry) { return At(kLog + 3 * entry + 1) | At(kLog + 3 * entry + 2) << 8; }
};

TEST_F(UltramanTest, EveryCodeFollowsTheStopCodeAndTwoSeconds) {
  ASSERT_TRUE(StartAs("ultraman"));
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(Logged(), 0);
  ASSERT_TRUE(d()->Play(5));
  d()->Update(0.001, Rate());
  ASSERT_EQ(Logged(), 2);
  EXPECT_EQ(At(kLog), 0xF0);
  EXPECT_EQ(At(kLog + 3), 5);
  const int turns = static_cast<uint16_t>(CountAt(1) - CountAt(0));
  EXPECT_NEAR(turns * kLoopCycles, 8000000, 3 * kLoopCycles);  // less the handler's own cycles

  ASSERT_TRUE(d()->Stop());
  d()->Update(0.001, Rate());
  ASSERT_EQ(Logged(), 3);
  EXPECT_EQ(At(kLog + 6), 0xF0);
}

TEST_F(UltramanTest, DragonBallZTakesSixteenBitCodes) {
  ASSERT_TRUE(StartAs("dbz", {{"stop", 0x40}}));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "DRAGONBALL Z");
  ASSERT_TRUE(d()->Play(0x0203));
  EXPECT_EQ(ULTRAMANDriver::ReadHandler(0xE000), 3u);
  EXPECT_EQ(ULTRAMANDriver::ReadHandler(0xE001), 2u);
  d()->Update(0.001, Rate());
  ASSERT_EQ(Logged(), 1);
  EXPECT_EQ(At(kLog), 3);

  ULTRAMANDriver::WriteHandler(0xE000, 0x77);  // the program replaces the latch byte
  EXPECT_EQ(ULTRAMANDriver::ReadHandler(0xE000), 0x77u);

  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(ULTRAMANDriver::ReadHandler(0xE000), 0x40u);
  EXPECT_EQ(ULTRAMANDriver::ReadHandler(0xE001), 0x00u);
  d()->Update(0.001, Rate());
  EXPECT_EQ(Logged(), 2);
}

TEST_F(UltramanTest, MixingDefaultsAndChipAddresses) {
  struct Case {
    const char* type;
    int opm, pcm;
  } cases[] = {{"ultraman", 256, 256}, {"dbz", 512, 592}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(StartAs(c.type));
    EXPECT_EQ(d()->GetOpm()->GetVolume(0, 0), c.opm);
    EXPECT_EQ(d()->GetOki()->GetVolume(0, 0), c.pcm);
    EXPECT_EQ(d()->GetStopCode(), 0);
  }
  // The record still lists 336 for Ultraman.
  const ssDriverTypeRecord* record = ssDriverRegistry::GetInstance().FindRecord("banpresto", "ultraman");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->options[1].value, 336);

  // DRAGONBALL Z: the YM2151 at 0xC000/0xC001, the MSM6295 status at 0xD000-0xD002.
  ULTRAMANDriver::WriteHandler(0xC000, 0x28);
  ULTRAMANDriver::WriteHandler(0xC001, 0x4A);
  EXPECT_EQ(d()->GetOpm()->GetRegister(0x28), 0x4A);
  EXPECT_EQ(ULTRAMANDriver::ReadHandler(0xD002) & 0xF0, 0xF0u);

  ASSERT_TRUE(StartAs("ultraman"));
  ULTRAMANDriver::WriteHandler(0xF000, 0x28);
  ULTRAMANDriver::WriteHandler(0xF001, 0x3C);
  EXPECT_EQ(d()->GetOpm()->GetRegister(0x28), 0x3C);
  EXPECT_EQ(ULTRAMANDriver::ReadHandler(0xE000) & 0xF0, 0xF0u);
}

// Both boards sound the tone their program keys, at the YM2151's 4 MHz
// pitch, through their own chip addresses. (On ULTRAMAN each code comes
// after the stop code with an NMI of its own: a program whose NMI entry
// point is not a handler runs twice from 0066h per code there.)
TEST_F(UltramanTest, ACodeKeysTheToneAtItsPitchOnBothBoards) {
  MakeArchive("tonefix", {{"ultraman.bin", ToneProgram(0xC000, 0xF000)}, {"dbz.bin", ToneProgram(0xE000, 0xC000)}});
  for (const char* type : {"ultraman", "dbz"}) {
    SCOPED_TRACE(type);
    ssSoundTask::DestroyInstance();
    const bool dbz = std::string(type) == "dbz";
    Entry("banpresto", type, "tonefix", {{"code", dbz ? "dbz.bin" : "ultraman.bin"}});
    ASSERT_TRUE(Start());
    EXPECT_LT(sigtest::PeakToPeak(Render(0.05)), 1.0);  // nothing before a code
    ASSERT_TRUE(d()->Play(1));
    Render(0.1);  // the output's lead
    const std::vector<double> out = Render(0.5);
    EXPECT_GT(sigtest::AcRms(out), 100.0);
    EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(out, Rate(), 16384), boardtest::OpmToneHz(ULTRAMANDriver::kOpmClock)),
                0.0, 10.0);
  }
}

}  // namespace
