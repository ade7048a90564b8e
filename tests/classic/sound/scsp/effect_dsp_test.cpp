// The SCSP effect DSP: program length, the memory bus's odd steps, the
// shifter, the early end of a sample, the 16-bit float format, and a program
// heard through the chip's effect send.
#include <vector>

#include "classic/sound/scsp_dsp.h"
#include "tests/classic/sound/scsp/scsp_fixture.h"

namespace scsptest {
namespace {

// One program step, field by field.
struct Step {
  // Each method ORs its field into the words and returns the step, so calls chain:
  // memory_write().no_float().address(2).shift(3) gives 0x4030 in w[2] and 0x8008 in w[3]. Nothing
  // is cleared first, so setting a field twice mixes both values.
  uint16_t w[4] = {0, 0, 0, 0};
  Step& temp_read(int a) { w[0] |= uint16_t(a << 8); return *this; }
  Step& temp_write(int a) { w[0] |= uint16_t(0x80 | a); return *this; }
  Step& x_input() { w[1] |= 0x8000; return *this; }
  Step& y_select(int s) { w[1] |= uint16_t(s << 13); return *this; }
  Step& input(int a) { w[1] |= uint16_t(a << 6); return *this; }
  Step& input_write(int a) { w[1] |= uint16_t(0x20 | a); return *this; }
  Step& table() { w[2] |= 0x8000; return *this; }
  Step& memory_write() { w[2] |= 0x4000; return *this; }
  Step& memory_read() { w[2] |= 0x2000; return *this; }
  Step& effect_write(int a) { w[2] |= uint16_t(0x1000 | (a << 8)); return *this; }
  Step& shift(int m) { w[2] |= uint16_t(m << 4); return *this; }
  Step& b_zero() { w[2] |= 0x2; return *this; }
  Step& no_float() { w[3] |= 0x8000; return *this; }
  Step& coefficient(int c) { w[3] |= uint16_t(c << 9); return *this; }
  Step& address(int n) { w[3] |= uint16_t(n << 2); return *this; }
};

class ScspDsp : public ::testing::Test {
 protected:
  void SetUp() override {
    ram_.assign(0x10000, 0);
    scsp_effect_init(&dsp_);
    dsp_.ram = ram_.data();
    dsp_.ram_words = uint32_t(ram_.size());
  }
  // Only the given steps are overwritten, and the start comes last because it counts the program's
  // length. Temp, addresses and step counter set before the call are still in place when the
  // program runs.
  void Load(const std::vector<Step>& program) {
    for (size_t s = 0; s < program.size(); ++s)
      for (int k = 0; k < 4; ++k) dsp_.program[s][k] = program[s].w[k];
    scsp_effect_start(&dsp_);
  }
  std::vector<uint16_t> ram_;
  scsp_effect_state dsp_;
};

TEST_F(ScspDsp, StoppedUntilStarted) {
  EXPECT_TRUE(dsp_.stopped);
  EXPECT_EQ(dsp_.ring_length, 0x8000u);
  scsp_effect_input_add(&dsp_, 10, 0);
  scsp_effect_run(&dsp_);
  EXPECT_EQ(dsp_.step_counter, 0u);
  EXPECT_EQ(dsp_.mixer_inputs[0], 10);
}

TEST_F(ScspDsp, EmptyProgramStillCountsAndClearsTheInputs) {
  Load({});
  EXPECT_FALSE(dsp_.stopped);
  EXPECT_EQ(dsp_.program_length, 0);
  dsp_.step_counter = 5;
  dsp_.effect_returns[3] = 77;
  scsp_effect_input_add(&dsp_, 1234, 7);
  scsp_effect_run(&dsp_);
  EXPECT_EQ(dsp_.step_counter, 4u);
  EXPECT_EQ(dsp_.mixer_inputs[7], 0);
  for (int16_t r : dsp_.effect_returns) EXPECT_EQ(r, 0);
}

TEST_F(ScspDsp, ProgramLengthIsCountedAtStart) {
  // The length is the index of the last step with a non-zero word plus 1, so steps 0-4 count
  // although they are blank.
  dsp_.program[5][2] = 0x0001;
  scsp_effect_start(&dsp_);
  EXPECT_EQ(dsp_.program_length, 6);
  dsp_.program[10][3] = 0x0001;
  EXPECT_EQ(dsp_.program_length, 6) << "later steps wait for the next start";
  scsp_effect_start(&dsp_);
  EXPECT_EQ(dsp_.program_length, 11);
  dsp_.program[127][0] = 1;
  scsp_effect_start(&dsp_);
  EXPECT_EQ(dsp_.program_length, 128);
}

// Step 0 loads temp[0] into the accumulator (B from temp, X x Y = 0); a later
// step writes the shifted accumulator to memory word 0x10 with no float.
TEST_F(ScspDsp, MemoryMovesOnlyOnOddSteps) {
  // SetUp clears temp and RAM between cases. Blank steps read temp[0] too, so the accumulator
  // still holds it at step 3. Memory takes the upper 16 of 24 bits: 0x123400 is stored as 0x1234.
  for (int write_step : {1, 2, 3}) {
    SetUp();
    dsp_.temp[0] = 0x123400;
    dsp_.memory_addresses[0] = 0x10;
    std::vector<Step> program(size_t(write_step) + 1);
    program[0].shift(3);
    program[size_t(write_step)].memory_write().no_float().shift(3);
    Load(program);
    scsp_effect_run(&dsp_);
    EXPECT_EQ(ram_[0x10], (write_step & 1) ? 0x1234 : 0) << "step " << write_step;
  }
  // Data read in one step is picked up by input_write in the next, 8 bits higher: 0x5678 arrives
  // as 0x567800.
  for (int read_step : {1, 2}) {
    SetUp();
    ram_[0x20] = 0x5678;
    dsp_.memory_addresses[1] = 0x20;
    std::vector<Step> program(size_t(read_step) + 2);
    program[size_t(read_step)].memory_read().no_float().address(1);
    program[size_t(read_step) + 1].input_write(3);
    Load(program);
    scsp_effect_run(&dsp_);
    EXPECT_EQ(dsp_.memory_registers[3], (read_step & 1) ? 0x567800 : 0) << "step " << read_step;
  }
}

TEST_F(ScspDsp, MemoryAddressFollowsRingAndStepCounter) {
  dsp_.temp[0] = 0x010000;
  dsp_.memory_addresses[2] = 0x7FFE;
  dsp_.ring_base = 3;
  // The length is a power of two, so length - 1 is the wrap mask: 0x7FFE + 5 = 0x8003 becomes 3.
  // The base counts blocks of 4096 words.
  dsp_.ring_length = 0x8000;
  dsp_.step_counter = 5;
  // The temp address moves with the step counter too.
  dsp_.temp[5] = 0x010000;
  Load({Step().shift(3), Step().memory_write().no_float().address(2).shift(3)});
  scsp_effect_run(&dsp_);
  // (0x7FFE + 5) AND 0x7FFF + 3 x 4096
  EXPECT_EQ(ram_[3 * 4096 + 3], 0x0100);
}

TEST_F(ScspDsp, ShiftModesSaturateOrWrap) {
  const struct {
    int32_t temp;
    bool add_product;  // accumulator = temp + temp x 4095 / 4096
    int mode;
    int32_t shifted;
  } cases[] = {
      {0x500000, false, 0, 0x500000},  {0x500000, false, 1, 0x7FFFFF},
      {0x500000, false, 2, -0x600000}, {0x500000, false, 3, 0x500000},
      {-0x500000, false, 1, -0x800000}, {-0x500000, false, 2, 0x600000},
      {0x7FFFFF, true, 0, 0x7FFFFF},   {0x7FFFFF, true, 3, -2050},
      {0x7FFFFF, true, 1, 0x7FFFFF},   {0x7FFFFF, true, 2, -4100},
  };
  // Modes 1 and 2 double the accumulator; 0 and 1 saturate to 24 bits, 2 and 3 wrap. Twice
  // 0x500000 is 0xA00000, which saturates to 0x7FFFFF or wraps to -0x600000. With the product
  // added the sum is 8,388,607 + 8,386,559 = 16,775,166, which wraps to -2050.
  for (const auto& c : cases) {
    SetUp();
    dsp_.temp[0] = c.temp;
    dsp_.coefficients[1] = int16_t(0x7FF8);  // Y = 4095
    Step load;
    if (c.add_product) load.y_select(1).coefficient(1);
    // The shifter works on the sum of the step before, so the mode belongs to the step after the
    // load.
    Load({load, Step().shift(c.mode).temp_write(1).temp_read(2)});
    scsp_effect_run(&dsp_);
    EXPECT_EQ(dsp_.temp[1], c.shifted) << std::hex << c.temp << " mode " << c.mode;
  }
}

TEST_F(ScspDsp, InputAddressFiftyEndsTheSample) {
  Load({Step().input(50), Step().effect_write(0)});
  scsp_effect_input_add(&dsp_, 100, 0);
  scsp_effect_run(&dsp_);
  scsp_effect_input_add(&dsp_, 100, 0);
  scsp_effect_run(&dsp_);
  EXPECT_EQ(dsp_.mixer_inputs[0], 200) << "the inputs keep accumulating";
  EXPECT_EQ(dsp_.step_counter, 0u);

  // Address 49 does not end the sample, so it completes: the inputs are cleared and the unsigned
  // counter goes from 0 to 0xFFFFFFFF.
  Load({Step().input(49), Step().effect_write(0)});
  scsp_effect_run(&dsp_);
  EXPECT_EQ(dsp_.mixer_inputs[0], 0);
  EXPECT_EQ(dsp_.step_counter, 0xFFFFFFFFu);
}

TEST_F(ScspDsp, FloatFormatRoundTrips) {
  const struct {
    uint16_t word;
    int32_t value;
  } cases[] = {
      {0x0000, 0x400000},  {0x07FF, 0x7FF800}, {0x0800, 0x200000},  {0x5800, 0x800},
      {0x6000, 0},         {0x67FF, 0x7FF},    {0x8000, -0x800000}, {0x87FF, -0x400800},
      {0xE000, -0x800},    {0xE7FF, -1},       {0x3A5A, 0xA5A0},
  };
  // Bit 15 is the sign, bits 11-14 the exponent, the rest the mantissa. For 0x3A5A the exponent is
  // 7 and the mantissa 0x25A: with the implied bit, 0x400000 + (0x25A << 11) = 0x52D000, and >> 7
  // gives 0xA5A0. Exponent 12 has no implied bit, so 0x6000 is 0.
  for (const auto& c : cases) {
    EXPECT_EQ(scsp_effect_unpack(c.word), c.value) << std::hex << c.word;
    EXPECT_EQ(scsp_effect_pack(c.value), c.word) << std::hex << c.value;
  }
  // Exponents above 12 read like 12.
  EXPECT_EQ(scsp_effect_unpack(0x7FFF), 0x7FF);
}

TEST_F(ScspDsp, FloatMemoryAccessPacksAndUnpacks) {
  dsp_.temp[0] = -0x400800;
  ram_[0x30] = 0x07FF;
  dsp_.memory_addresses[0] = 0x10;
  dsp_.memory_addresses[1] = 0x30;
  // The blank third step puts the read on step 3, since memory is reached on odd steps only.
  Load({Step().shift(3), Step().memory_write().shift(3), Step(), Step().memory_read().address(1),
        Step().input_write(4)});
  scsp_effect_run(&dsp_);
  EXPECT_EQ(ram_[0x10], 0x87FF);
  EXPECT_EQ(dsp_.memory_registers[4], 0x7FF800);
}

class ScspEffect : public ScspCore {
 protected:
  // Program words through the register map; the write of 0xBF0 starts it.
  void LoadProgram(const std::vector<Step>& program) {
    // Step s starts at 0x800 + 8 x s, which makes 0xBF0 the first word of step 126, so a program
    // has to end before that step to keep its words.
    for (size_t s = 0; s < program.size(); ++s)
      for (int k = 0; k < 4; ++k) W(uint32_t(0x800 + 8 * s + 2 * k), program[s].w[k]);
    W(0xBF0, 0);
  }
};

TEST_F(ScspEffect, RoutedInputIsHeardThroughSlotZerosEffectSend) {
  // Mixer input 0 times 4095/4096 into effect return 0.
  W(0x700, 0x7FF8);
  // Input address 32 is mixer input 0, and b_zero keeps temp out of the sum. The product is ready
  // for the effect return one step later, hence the second step.
  LoadProgram({Step().input(32).x_input().y_select(1).coefficient(0).b_zero(), Step().shift(0).effect_write(0)});
  EXPECT_EQ(chip_->dsp.program_length, 2);
  for (int i = 0; i < 64; ++i) ram_[i] = 4096;
  SlotW(0, kDspInput, 7);        // mixer input 0 at full level
  SlotW(0, kMix, 7 << 5);        // no direct send; effect send 7, centre
  Play(0, 0, 1, 0, 64, kDirect);
  // 4096 x 16384 >> 10 = 65536 into input 0; << 4 and x 4095 >> 12 = 0xFFF00;
  // the return is 0xFFF and comes out at 4 x 0xFFF >> 2.
  auto out = Render(2);
  // The first sample already carries the effect, so within one sample the slot feeds the mixer
  // input before the program runs, and the return is mixed in after it.
  EXPECT_EQ(out, (std::vector<int32_t>{4095, 4095, 4095, 4095}));
  EXPECT_EQ(chip_->dsp.effect_returns[0], 0xFFF);

  scsp_set_mute_mask(chip_, 1);
  EXPECT_EQ(Render(1), (std::vector<int32_t>{0, 0})) << "the returns share slot 0's mute bit";
  scsp_set_mute_mask(chip_, 0);
  SlotW(0, kMix, 0);
  EXPECT_EQ(Render(1), (std::vector<int32_t>{0, 0})) << "effect send 0";
  EXPECT_EQ(chip_->dsp.effect_returns[0], 0xFFF) << "the DSP still runs";
}

// A 256 KB board: ring accesses past the region's end read 0 and write
// nothing, whatever lies in memory there.
TEST_F(ScspEffect, RingAccessStopsAtTheEndOfASmallerSoundRam) {
  Release();
  Start(256 * 1024);
  ASSERT_EQ(chip_->dsp.ram_words, 0x20000u);
  LoadProgram({Step().shift(3), Step().memory_write().no_float().shift(3), Step(),
               Step().memory_read().no_float().address(1), Step().input_write(2)});
  W(0x780, 0x10);
  W(0x782, 0x20);
  for (int base : {0x1F, 0x20}) {
    const uint32_t ring = uint32_t(base) * 4096;
    // The buffer is still 512 KB, so memory exists behind the 256 KB region: base 0x1F gives word
    // 0x1F000, inside, and 0x20 gives 0x20000, the first word past the end. The value there would
    // expose a read that ignored the limit.
    ram_[ring + 0x20] = 0x4444;
    chip_->dsp.temp[0] = 0x555500;
    // Each sample moves the step counter, which shifts temp and ring addresses, so it goes back to
    // 0. Base 0x20 comes second, so its read must replace the 0x444400 left by the first.
    chip_->dsp.step_counter = 0;
    W(0x402, uint16_t(base));
    Render(1);
    const bool inside = base == 0x1F;
    EXPECT_EQ(ram_[ring + 0x10], inside ? 0x5555 : 0) << std::hex << base;
    EXPECT_EQ(chip_->dsp.memory_registers[2], inside ? 0x444400 : 0) << std::hex << base;
  }
}

}  // namespace
}  // namespace scsptest
