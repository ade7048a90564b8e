#include <gtest/gtest.h>

#include <algorithm>

#include "drivers/sega/sega_family.h"
#include "drivers/sega/sega_pengo_driver.h"
#include "sound/chips/c30.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/pengo_fixture.h"

namespace {

using boardtest::Image;

using pengotest::GameProgram;
using pengotest::Store;
using pengotest::WaveRom;
using pengotest::kEffectCopy;
using pengotest::kTicks;
using pengotest::kToneHz;
using pengotest::kTuneCopy;

struct PengoTest : boardtest::BoardTest {
  std::vector<uint8_t> program = GameProgram();

  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_sega);
    ASSERT_TRUE(StartTitle("sega", "pengo", "pengo", {{"game.bin", program}, {"wave.bin", WaveRom()}},
                           {{"code", "game.bin"}, {"pcm", "wave.bin"}}));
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

}  // namespace
