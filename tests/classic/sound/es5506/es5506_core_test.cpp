// ES5505/ES5506 core: chip rate from ACT, sample interpolation, the loop
// modes, voice interrupts, the envelope and filter ramps, the two register
// interfaces, the four filter modes and sample fetches outside a bank.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "classic/sound/es5506.h"
#include "classic/sound/sound_core.h"
#include "core/sound_task.h"

namespace {

constexpr uint32_t kClock = 16000000;
constexpr uint32_t kWord = 0x800;  // one sample word in position units
constexpr int kRate = 44100;

std::vector<int> irq_calls;
void record_irq(int state) { irq_calls.push_back(state); }

// A started core over one ROM (both banks of the ES5505, bank 0 of the
// ES5506) with an interrupt recorder.
struct Core {
  es5506_kind kind;
  std::vector<int16_t> rom;
  es5506_chip_state* chip = nullptr;
  std::array<std::vector<int32_t>, 8> out;

  explicit Core(es5506_kind k, std::vector<int16_t> words = std::vector<int16_t>(0x1000, 0)) : kind(k), rom(std::move(words)) {
    irq_calls.clear();
    ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
    chip_start_context(kRate);
    chip_region_set(0, rom.data(), rom.size() * 2);
    chip_region_set(1, nullptr, 0);
    chip_region_set(2, nullptr, 0);
    chip_region_set(3, nullptr, 0);
    sound_info_value v{};
    if (kind == ES5506_KIND_5505) {
      chip_set_index(CHIP_TYPE_ES5505);
      es5505_info(nullptr, SOUND_INFO_START, &v);
      const es5505_start_config cfg{0, 0, record_irq, nullptr, 4};
      chip = static_cast<es5506_chip_state*>(sound_info_get_fn<sound_start_fn>(v)(0, kClock, &cfg));
    } else {
      chip_set_index(CHIP_TYPE_ES5506);
      es5506_info(nullptr, SOUND_INFO_START, &v);
      const es5506_start_config cfg{{0, 1, 2, 3}, record_irq, nullptr, 4};
      chip = static_cast<es5506_chip_state*>(sound_info_get_fn<sound_start_fn>(v)(0, kClock, &cfg));
    }
  }
  ~Core() { chip_mem_release_all(kind == ES5506_KIND_5505 ? CHIP_TYPE_ES5505 : CHIP_TYPE_ES5506, chip); }

  es5506_voice_state& V(int i) { return chip->voices[i]; }

  // Runs n samples; returns the left output of pair 0.
  const std::vector<int32_t>& Run(int n) {
    int32_t* ptrs[8];
    for (int k = 0; k < 8; ++k) {
      out[k].assign(size_t(n), 0x5555);
      ptrs[k] = out[k].data();
    }
    es5506_update(chip, 0, ptrs, n);
    return out[0];
  }

  // A running voice over words [start, end], one word per sample.
  void Play(int i, uint32_t start, uint32_t end, uint32_t loop_bits, uint32_t position) {
    es5506_voice_state& v = V(i);
    v.control = loop_bits;
    v.start = start * kWord;
    v.end = end * kWord;
    v.position = position * kWord;
    v.step = kWord;
  }

  // ES5506 register write, four lanes.
  void Write6(uint32_t reg, uint32_t value, int lanes = 4) {
    for (int lane = 0; lane < lanes; ++lane) es5506_reg_write(chip, reg * 4 + uint32_t(lane), uint8_t(value >> (24 - 8 * lane)));
  }
  uint32_t Read6(uint32_t reg) {
    uint32_t v = 0;
    for (uint32_t lane = 0; lane < 4; ++lane) v = v << 8 | es5506_reg_read(chip, reg * 4 + lane);
    return v;
  }
};

TEST(ES5506Core, ActSetsChipRateResampleStepAndVoicesRun) {
  Core c(ES5506_KIND_5505);
  EXPECT_DOUBLE_EQ(c.chip->sample_rate, kClock / 512.0);
  EXPECT_EQ(c.chip->resample_step, int32_t(kClock / 512.0 * 16384 / kRate));

  c.Play(0, 0, 100, ES5506_CTRL_LPE, 0);
  c.Play(1, 0, 100, ES5506_CTRL_LPE, 0);
  es5505_reg_write(c.chip, 13, 0, 0);  // ACT = 0
  EXPECT_EQ(c.chip->active_voices, 0);
  EXPECT_DOUBLE_EQ(c.chip->sample_rate, kClock / 16.0);
  EXPECT_EQ(c.chip->resample_step, int32_t(kClock / 16.0 * 16384 / kRate));
  c.Run(5);
  EXPECT_EQ(c.V(0).position, 5 * kWord);
  EXPECT_EQ(c.V(1).position, 0u) << "voice 1 is beyond ACT";

  es5505_reg_write(c.chip, 13, 31, 0xFF00);  // the low lane alone carries ACT
  EXPECT_DOUBLE_EQ(c.chip->sample_rate, kClock / 512.0);
  EXPECT_EQ(es5505_reg_read(c.chip, 13), 31);
}

// The first filter pole after one sample from rest holds x * 16383 / 16384
// with K1 = 0xFFFF, which shows the interpolated sample.
TEST(ES5506Core, SixteenBitAndCompressedSamplesInterpolate) {
  struct Case {
    es5506_kind kind;
    bool compressed;
    int16_t w0, w1;
    uint32_t fraction;
    int32_t x;
  } cases[] = {
      {ES5506_KIND_5505, false, 1000, 3000, 0, 1000},
      {ES5506_KIND_5505, false, 1000, 3000, 0x400, 2000},
      {ES5506_KIND_5505, false, -4000, 4000, 0x200, -2000},
      {ES5506_KIND_5506, false, 1000, 3000, 0x600, 2500},
      // 0x05xx: exponent 0, mantissa 5 -> 5 * 16 + 8 = 88; 0x23xx: exponent 1,
      // mantissa 3 -> (3 * 1024 - 0x7E00) >> 6 = -456.
      {ES5506_KIND_5506, true, 0x0512, 0x2334, 0, 88},
      {ES5506_KIND_5506, true, 0x0512, 0x2334, 0x400, (88 * 0x400 + -456 * 0x400) >> 11},
  };
  for (const Case& k : cases) {
    Core c(k.kind, {k.w0, k.w1, 0, 0});
    c.Play(0, 0, 3, ES5506_CTRL_LPE | (k.compressed ? ES5506_CTRL_CMPD : 0u), 0);
    c.V(0).position = k.fraction;
    c.V(0).k1 = 0xFFFF;
    c.V(0).k2 = 0xFFFF;
    c.Run(1);
    EXPECT_EQ(c.V(0).pole1, k.x * 16383 / 16384) << "w0 " << k.w0 << " fraction " << k.fraction;
  }
}

TEST(ES5506Core, LoopModes) {
  // Words 2..10, one word per sample, starting at word 0.
  struct Case {
    const char* name;
    uint32_t bits;
    int samples;
    uint32_t position;  // in words
    uint32_t control_set;
    uint32_t control_clear;
  } cases[] = {
      {"none stops past the end", 0, 30, 11, ES5506_CTRL_STOP0, 0},
      {"loop wraps", ES5506_CTRL_LPE, 11, 3, 0, ES5506_CTRL_STOP0},
      {"loop wraps again", ES5506_CTRL_LPE, 11 + 8, 3, 0, ES5506_CTRL_STOP0},
      {"one pass wraps once", ES5506_CTRL_BLE, 11, 3, ES5506_CTRL_LEI, ES5506_CTRL_LOOPS},
      {"one pass then plays past the end", ES5506_CTRL_BLE, 11 + 40, 43, ES5506_CTRL_LEI, ES5506_CTRL_STOPS},
      {"bidirectional reflects at the end", ES5506_CTRL_LOOPS, 11, 9, ES5506_CTRL_DIR, 0},
      // 9, 8 ... 1 < start: reflected to 2 * 2 - 1 = 3 and forwards again.
      {"bidirectional reflects at the start", ES5506_CTRL_LOOPS, 11 + 8, 3, 0, ES5506_CTRL_DIR},
  };
  for (const Case& k : cases) {
    Core c(ES5506_KIND_5505);
    c.Play(0, 2, 10, k.bits, 0);
    c.Run(k.samples);
    EXPECT_EQ(c.V(0).position, k.position * kWord) << k.name;
    EXPECT_EQ(c.V(0).control & k.control_set, k.control_set) << k.name;
    EXPECT_EQ(c.V(0).control & k.control_clear, 0u) << k.name;
  }
}

TEST(ES5506Core, SecondVoiceInterruptWaitsForTheHostToReadIrqv) {
  Core c(ES5506_KIND_5505);
  c.Play(3, 0, 4, ES5506_CTRL_IRQE, 0);
  c.Play(7, 0, 4, ES5506_CTRL_IRQE, 0);
  c.Run(10);
  EXPECT_EQ(c.chip->irqv, 3);
  EXPECT_EQ(irq_calls, std::vector<int>{1});
  EXPECT_TRUE(c.V(7).control & ES5506_CTRL_IRQ) << "voice 7 keeps its request";

  c.Run(10);
  EXPECT_EQ(c.chip->irqv, 3) << "nothing new until the host reads";
  EXPECT_EQ(es5505_reg_read(c.chip, 14), 3);
  EXPECT_EQ(c.chip->irqv, 0x80);
  c.Run(1);
  EXPECT_EQ(c.chip->irqv, 7);
  EXPECT_FALSE(c.V(7).control & ES5506_CTRL_IRQ);
  EXPECT_EQ(irq_calls, (std::vector<int>{1, 0, 1}));
}

TEST(ES5506Core, SlowKRampMovesOnlyEveryEighthSample) {
  Core c(ES5506_KIND_5506);
  for (bool slow : {false, true}) {
    c.Play(0, 0, 100, ES5506_CTRL_LPE, 0);
    c.Write6(15, 0);                                  // page 0: voice 0
    c.Write6(9, 0x1000);                              // K1
    c.Write6(10, 0x0100 | (slow ? 1u : 0u));          // K1 ramp +1
    c.Write6(6, 16);                                  // 16 ramped samples
    EXPECT_EQ(c.Read6(10), 0x0100u | (slow ? 1u : 0u));
    c.Run(20);
    // filter_count 0..15: the slow ramp moves at 0 and 8.
    EXPECT_EQ(c.V(0).k1, slow ? 0x1002u : 0x1010u) << (slow ? "slow" : "fast");
    EXPECT_EQ(c.V(0).envelope_count, 0u);
  }
}

TEST(ES5506Core, StoppedVoiceAdvancesItsEnvelopeInOneStep) {
  Core c(ES5506_KIND_5506);
  es5506_voice_state& v = c.V(0);  // stopped since the start
  v.volume_left = 0x1000;
  v.ramp_left = 0xFE;  // -2
  v.envelope_count = 100;
  c.Run(30);
  EXPECT_EQ(v.volume_left, 0x1000u - 60);
  EXPECT_EQ(v.envelope_count, 70u);
  EXPECT_EQ(v.filter_count, 30);
}

TEST(ES5506Core, ES5506RegisterCommitsOnlyOnLaneThree) {
  Core c(ES5506_KIND_5506);
  c.Write6(15, 2);       // page 2: voice 2
  c.Write6(1, 0x1234, 3);
  EXPECT_EQ(c.V(2).step, 0u);
  EXPECT_EQ(c.chip->write_latch, 0x00001200u);
  es5506_reg_write(c.chip, 1 * 4 + 3, 0x34);
  EXPECT_EQ(c.V(2).step, 0x1234u);
  EXPECT_EQ(c.chip->write_latch, 0u);
  EXPECT_EQ(c.Read6(1), 0x1234u);

  c.Write6(15, 32 + 2);  // pages 32-63: start, end, poles
  c.Write6(1, 0xFFFFFFFF);
  EXPECT_EQ(c.V(2).start, 0xFFFFF800u);
  c.Write6(9, 0x20000);  // pole 1, 18-bit signed
  EXPECT_EQ(c.V(2).pole1, -0x20000);
  EXPECT_EQ(c.Read6(9), 0x20000u);
  c.Write6(15, 64);
  EXPECT_EQ(c.Read6(15), 64u);
  EXPECT_EQ(c.Read6(14), 0x80u);
  EXPECT_TRUE(irq_calls.empty()) << "pages 64 and up read IRQV without acknowledging it";
}

TEST(ES5506Core, ES5505RegisterLanesAndControlView) {
  Core c(ES5506_KIND_5505);
  es5505_reg_write(c.chip, 15, 5, 0);            // page 5: voice 5
  es5505_reg_write(c.chip, 1, 0xABCD, 0x00FF);   // high lane only
  EXPECT_EQ(c.V(5).step, 0xAB00u << 1);
  es5505_reg_write(c.chip, 1, 0x12CD, 0xFF00);   // low lane only
  EXPECT_EQ(es5505_reg_read(c.chip, 1), 0xABCD);
  es5505_reg_write(c.chip, 8, 0x1234, 0);        // volume: the high lane only
  EXPECT_EQ(c.V(5).volume_left, 0x12FFu);
  // Control view: bank select at bit 2, output pair at 8-9, filter mode at
  // 10-11, bits 12-15 read as ones.
  es5505_reg_write(c.chip, 0, 0x0904, 0);
  EXPECT_EQ(c.V(5).control, (1u << 14) | (1u << ES5506_CTRL_CA_SHIFT) | (2u << ES5506_CTRL_LP_SHIFT));
  EXPECT_EQ(es5505_reg_read(c.chip, 0), 0xF904);
}

TEST(ES5506Core, ES5505PoleOneReadOfStoppedVoiceGivesTheSampleUnderPosition) {
  std::vector<int16_t> rom(64, 0);
  rom[20] = 0x1234;
  Core c(ES5506_KIND_5505, rom);
  c.V(1).position = 20 * kWord + 0x123;  // stopped since the start
  es5505_reg_write(c.chip, 15, 32 + 1, 0);
  EXPECT_EQ(es5505_reg_read(c.chip, 6), 0x1234);
  c.V(1).position = 200 * kWord;  // past the 64 words of the bank
  EXPECT_EQ(es5505_reg_read(c.chip, 6), 0);
  c.V(1).position = 20 * kWord;
  c.V(1).bank_offset = 1u << 20;  // a voice bank the ROM does not reach
  EXPECT_EQ(es5505_reg_read(c.chip, 6), 0);
}

TEST(ES5506Core, FetchPastTheBankReadsZero) {
  Core c(ES5506_KIND_5506, std::vector<int16_t>(16, 12000));
  c.Play(0, 0, 0x10000, ES5506_CTRL_LPE, 8);
  c.V(0).k1 = c.V(0).k2 = 0xFFFF;
  c.V(0).control |= 3u << ES5506_CTRL_LP_SHIFT;  // all low-pass
  const std::vector<int32_t> left = c.Run(64);
  EXPECT_GT(left[4], 0) << "inside the 16 words";
  // Past word 16 the input is 0 and pole 1 sinks to 0 (within truncation).
  EXPECT_LE(std::abs(c.V(0).pole1), 1);
  EXPECT_LE(std::abs(left[63]), 16 * 4);
}

// Poles 3 and 4 high-pass or low-pass by filter mode: a constant input
// reaches the output only when pole 4 is low-pass.
TEST(ES5506Core, FilterModesPassOrBlockDc) {
  struct Case {
    uint32_t mode;
    bool passes_dc;
  } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
  for (const Case& k : cases) {
    Core c(ES5506_KIND_5505, std::vector<int16_t>(0x1000, 1000));
    c.Play(0, 0, 0xF00, ES5506_CTRL_LPE, 0);
    c.V(0).control |= k.mode << ES5506_CTRL_LP_SHIFT;
    c.V(0).k1 = 0xFFFF;
    c.V(0).k2 = 0x8000;
    c.Run(400);
    if (k.passes_dc)
      EXPECT_NEAR(c.V(0).pole4, 1000, 4) << "mode " << k.mode;
    else
      EXPECT_NEAR(c.V(0).pole4, 0, 4) << "mode " << k.mode;
    EXPECT_NEAR(c.V(0).pole2, 1000, 4) << "poles 1 and 2 are low-pass in every mode";
  }
}

TEST(ES5506Core, MutedVoiceKeepsTimingButAddsNothing) {
  Core c(ES5506_KIND_5505, std::vector<int16_t>(0x1000, 1000));
  c.Play(0, 0, 0xF00, ES5506_CTRL_LPE, 0);
  c.V(0).control |= 3u << ES5506_CTRL_LP_SHIFT;
  c.V(0).k1 = c.V(0).k2 = 0xFFFF;
  es5506_set_mute_mask(c.chip, 1);
  const std::vector<int32_t> left = c.Run(50);
  EXPECT_EQ(left[49], 0);
  EXPECT_EQ(c.V(0).position, 50 * kWord);
  EXPECT_EQ(c.V(0).pole1, 0);
  es5506_set_mute_mask(c.chip, 0);
  EXPECT_GT(c.Run(50)[49], 1000 * 15);  // about 16 x the sample at full volume
}

TEST(ES5506Core, InfoEntryAnswersItsCodes) {
  sound_info_value v{};
  es5505_info(nullptr, SOUND_INFO_NAME, &v);
  EXPECT_STREQ(v.text, "ES5505");
  es5506_info(nullptr, SOUND_INFO_NAME, &v);
  EXPECT_STREQ(v.text, "ES5506");
  es5506_info(nullptr, SOUND_INFO_FAMILY, &v);
  EXPECT_STREQ(v.text, "Ensoniq Wavetable");
  v.raw = 0;
  es5506_info(nullptr, 0x12345, &v);
  EXPECT_EQ(v.raw, 0u);
}

TEST(ES5506Core, StopReleasesTheTablesOnce) {
  Core c(ES5506_KIND_5506);
  const size_t blocks = chip_mem_block_count(CHIP_TYPE_ES5506);
  es5506_stop(c.chip);
  EXPECT_EQ(chip_mem_block_count(CHIP_TYPE_ES5506), blocks - 2);
  c.Run(4);  // renders nothing and reads nothing freed
}

}  // namespace
