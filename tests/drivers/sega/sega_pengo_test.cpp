#include <gtest/gtest.h>

#include <algorithm>

#include "drivers/sega/sega_family.h"
#include "drivers/sega/sega_pengo_driver.h"
#include "sound/chips/c30.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"

namespace {

using boardtest::Image;

constexpr uint16_t kTuneCopy = 0x8E00;
constexpr uint16_t kEffectCopy = 0x8E01;
constexpr uint16_t kTicks = 0x8E10;
// Voice 0 at frequency 2000h: 96,000 x 2000h / 2^20 Hz.
constexpr double kToneHz = 96000.0 * 0x2000 / 1048576.0;

// LD A,value / LD (address),A.
std::vector<uint8_t> Store(uint16_t address, uint8_t value) {
  return {0x3E, value, 0x32, uint8_t(address), uint8_t(address >> 8)};
}

// A game in miniature: it starts in the command loop Open writes with
// interrupts on, counts them, and has the two tune starts. The tune start
// keeps B and sounds voice 0 on waveform 0; the effect start keeps B.
std::vector<uint8_t> GameProgram() {
  Image p(PengoDriver::kProgramSize);
  for (size_t i = 0; i < p.bytes.size(); ++i) p.bytes[i] = uint8_t(i * 3 + 5);
  p.at(0x0000).emit({0xF3, 0x31, 0xF0, 0x8F, 0xED, 0x56, 0xFB, 0xC3, 0x31, 0x04});  // DI/LD SP/IM 1/EI/JP 0431h
  p.at(0x0038).emit({0xF5, 0x3A, uint8_t(kTicks), uint8_t(kTicks >> 8), 0x3C, 0x32, uint8_t(kTicks),
                     uint8_t(kTicks >> 8), 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x1889).emit({0xC3, 0x00, 0x20});                                         // JP 2000h
  p.at(0x2000).emit({0x78, 0x32, uint8_t(kTuneCopy), uint8_t(kTuneCopy >> 8)});  // LD A,B / LD (8E00h),A
  for (const auto& [reg, value] : std::vector<std::pair<uint16_t, uint8_t>>{
           {0x9005, 0x00}, {0x9010, 0x00}, {0x9011, 0x00}, {0x9012, 0x00}, {0x9013, 0x02}, {0x9014, 0x00},
           {0x9015, 0x0F}})
    p.emit(Store(reg, value));
  p.emit({0xFB, 0xC9});
  p.at(0x18AF).emit({0x78, 0x32, uint8_t(kEffectCopy), uint8_t(kEffectCopy >> 8), 0xFB, 0xC9});
  return p.bytes;
}

// Waveform 0 a square of one sample a byte; the rest a ramp.
std::vector<uint8_t> WaveRom() {
  std::vector<uint8_t> wave(PengoDriver::kWaveSize);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = i < 32 ? (i < 16 ? 0x0F : 0x00) : uint8_t(i);
  return wave;
}

struct PengoTest : boardtest::BoardTest {
  std::vector<uint8_t> program = GameProgram();

  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_sega);
    MakeArchive("pengo", {{"game.bin", program}, {"wave.bin", WaveRom()}});
    Entry("sega", "pengo", "pengo", {{"code", "game.bin"}, {"pcm", "wave.bin"}});
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  PengoDriver* d() { return driver<PengoDriver>(); }
};

// Open writes the jump, the return and the command loop, and packs the
// waveforms two samples a byte, the earlier one high.
TEST_F(PengoTest, OpenPatchesTheProgramAndPacksTheWaves) {
  const uint8_t* code = d()->GetProgram();
  EXPECT_EQ(code[0x0046], 0xC3);
  EXPECT_EQ(code[0x0047], 0x9E);
  EXPECT_EQ(code[0x0048], 0x00);
  EXPECT_EQ(code[0x0049], program[0x0049]);
  EXPECT_EQ(code[0x0194], 0xC9);
  EXPECT_EQ(code[0x0431], 0x21);
  EXPECT_EQ(code[0x0469], 0xE9);
  EXPECT_EQ(code[0x046A], program[0x046A]);
  const std::vector<uint8_t> raw = WaveRom();
  const uint8_t* wave = d()->GetWave();
  EXPECT_EQ(wave[0], 0xFF);
  EXPECT_EQ(wave[8], 0x00);
  for (int w = 1; w < 8; ++w)
    for (int k = 0; k < 16; ++k)
      ASSERT_EQ(wave[16 * w + k], uint8_t(raw[32 * w + 2 * k] << 4 | (raw[32 * w + 2 * k + 1] & 0x0F))) << w << k;
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "PENGO");
}

// What Play leaves for the loop, by the code's groups.
TEST_F(PengoTest, PlayLeavesTheTuneAndItsStart) {
  struct Case {
    int code;
    uint8_t tune, vector_low, tempo;
    bool clears_effect;
  };
  for (const Case& c : {Case{0x25, 5, 0x89, 4, true}, Case{0x95, 5, 0xAF, 3, false}, Case{0x0C, 12, 0x89, 6, true},
                        Case{0xA1, 1, 0xAF, 4, false}, Case{0x73, 3, 0x89, 6, true}}) {
    SCOPED_TRACE(c.code);
    d()->SetRam(0x8CBC, 0x77);
    d()->SetRam(0x8CBF, 0x55);
    ASSERT_TRUE(d()->Play(c.code));
    EXPECT_EQ(d()->GetRam(0x90F0), 1);
    EXPECT_EQ(d()->GetRam(0x90F1), c.tune);
    EXPECT_EQ(d()->GetRam(0x8819), 1);
    EXPECT_EQ(d()->GetRam(0x8A00), c.vector_low);
    EXPECT_EQ(d()->GetRam(0x8A01), 0x18);
    EXPECT_EQ(d()->GetRam(0x8CBB), c.tempo);
    EXPECT_EQ(d()->GetRam(0x8CBC), c.clears_effect ? 0 : 0x77);
    EXPECT_EQ(d()->GetRam(0x8CBF), 0);
  }
}

// The loop takes the command and jumps to the start the vector names, with
// the tune in B; 0x9080 reads 0x10 whatever was written.
TEST_F(PengoTest, TheLoopRunsTheGamesTuneStart) {
  Render(0.05);
  ASSERT_TRUE(d()->Play(0x25));
  Render(0.05);
  EXPECT_EQ(d()->GetRam(0x90F0), 0);
  EXPECT_EQ(d()->GetRam(kTuneCopy), 5);
  ASSERT_TRUE(d()->Play(0x97));
  Render(0.05);
  EXPECT_EQ(d()->GetRam(kEffectCopy), 7);
  PengoDriver::RegisterWrite(0x9080, 0x42);
  EXPECT_EQ(PengoDriver::RegisterRead(0x9080), 0x10u);
  EXPECT_EQ(d()->GetRam(0x9080), 0x42);
  PengoDriver::RegisterWrite(0x90A0, 0x42);
  EXPECT_EQ(PengoDriver::RegisterRead(0x90A0), 0x42u);
}

// Idle, the loop's port write ends each execute call after a few
// instructions; the timer still interrupts every 16.5 ms.
TEST_F(PengoTest, IdleLoopEndsEachExecuteCall) {
  Render(0.01);
  const uint64_t before = d()->GetCpu().ElapsedCycles();
  d()->GetCpu().Execute(100000);
  EXPECT_LT(d()->GetCpu().ElapsedCycles() - before, 200u);
  Render(1.0);
  EXPECT_NEAR(d()->GetRam(kTicks), 1.0 / PengoDriver::kTickPeriod, 2);
}

// Stop clears all 32 WSG registers, and the generator falls silent.
TEST_F(PengoTest, StopClearsTheGenerator) {
  ASSERT_TRUE(d()->Play(0x01));
  Render(0.2);
  EXPECT_EQ(d()->GetRam(kTuneCopy), 1);
  EXPECT_EQ(d()->GetRam(0x90F0), 0);
  EXPECT_EQ(PengoDriver::RegisterRead(0x9015), 0x0Fu);
  EXPECT_GT(boardtest::TailPeak(Render(0.1)), 100.0);
  ASSERT_TRUE(d()->Stop());
  for (uint32_t r = 0; r < 32; ++r) {
    EXPECT_EQ(PengoDriver::RegisterRead(0x9000 + r), 0u) << r;
    EXPECT_EQ(d()->GetRam(0x9000 + r), 0) << r;
  }
  EXPECT_LT(boardtest::TailPeak(Render(0.2)), 1.0);
}

// The board as the player reaches it: the tune start sounds voice 0.
TEST(PengoCatalogue, TuneStartSoundsTheGenerator) {
  boardtest::ExpectCatalogueTone({.family = "sega", .type = "pengo", .archive = "pengocat",
                                  .members = {{"game.bin", GameProgram()}, {"wave.bin", WaveRom()}},
                                  .roms = {{"code", "game.bin"}, {"pcm", "wave.bin"}}, .code = 0x01},
                                 {.hz = kToneHz});
}

}  // namespace
