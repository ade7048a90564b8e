// Register map of the fmx OPM engine: register storage, operator caches,
// phase steps, LFO and noise.
#include "sound/fm/engines/fmx/fmx_opm_registers.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace fmx {
namespace {

// DT2 offsets added to the key position, in 1/64 semitone.
constexpr int32_t kDt2Offset[4] = {0, 384, 500, 608};

// Steps at block 7 beyond the table's reach: block 0 with a negative swing,
// block 7 past the top note.
constexpr int32_t kMinStep = 324;
constexpr int32_t kMaxStep = 82976;

struct PhaseTable {
  uint32_t step[768];
};

// The step at block 7 for 64 x note + fraction, note 0 the C sharp of
// 2217.46 Hz, at the chip's reference rate of 3,579,545 / 64 Hz; multiples
// of 32 as on the chip, with the entries the chip is known to hold.
PhaseTable build_phase_table() {
  PhaseTable t{};
  const double fm_rate = 3579545.0 / 64.0;
  for (int i = 0; i < 768; ++i) {
    const double step = 1048576.0 * 2217.46 * std::exp2(i / 768.0) / fm_rate;
    t.step[i] = uint32_t(std::lround(step / 32.0) * 32);
  }
  constexpr uint32_t kNotes[12] = {41568, 44032, 46656, 49440, 52384, 55488,
                                   58784, 62272, 65984, 69920, 74080, 78464};
  constexpr uint32_t kFirst[8] = {41568, 41600, 41632, 41664, 41696, 41728, 41760, 41792};
  constexpr uint32_t kLast[8] = {82464, 82528, 82592, 82656, 82752, 82848, 82880, 82976};
  for (int n = 0; n < 12; ++n) t.step[64 * n] = kNotes[n];
  for (int i = 0; i < 8; ++i) t.step[i] = kFirst[i], t.step[760 + i] = kLast[i];
  return t;
}

}  // namespace

const uint32_t* opm_registers::PhaseStepTable() {
  static const PhaseTable t = build_phase_table();
  return t.step;
}

opm_registers::opm_registers() : phase_table_(PhaseStepTable()) {
  build_waveform(waveform_);
  for (int i = 0; i < 256; ++i) {
    // 0 sawtooth.
    lfo_waves_[0][i] = uint16_t((255 - i) | (uint8_t(i) << 8));
    // 1 square.
    lfo_waves_[1][i] = i < 128 ? uint16_t(255 | (127 << 8)) : uint16_t(0 | (0x80 << 8));
    // 2 triangle.
    const uint8_t am = i < 128 ? uint8_t(2 * (255 - i)) : uint8_t(2 * i);
    const uint8_t pm = (i & 0x40) ? am : uint8_t(~am);
    lfo_waves_[2][i] = uint16_t(am | (pm << 8));
    // 3 noise, filled while running.
    lfo_waves_[3][i] = 0;
  }
}

void opm_registers::Reset() {
  std::fill(std::begin(regs_), std::end(regs_), 0);
  for (uint32_t ch = 0; ch < CHANNELS; ++ch) regs_[0x20 + ch] = 0xC0;
}

bool opm_registers::Write(uint16_t index, uint8_t data, uint32_t& channel, uint32_t& keymask) {
  index &= 0xFF;
  if (index == REG_LFO_DEPTH) {
    regs_[(data & 0x80) ? REG_PM_DEPTH : REG_LFO_DEPTH] = data;
    return false;
  }
  if (index == REG_PM_DEPTH) return false;
  regs_[index] = data;
  if (index == REG_KEYON) {
    channel = data & 7;
    keymask = (data >> 3) & 0xF;
    return true;
  }
  return false;
}

int32_t opm_registers::ClockNoiseAndLfo() {
  // Noise: a 17-bit LFSR clocked twice per FM sample; the output bit is
  // latched each time the frequency counter runs out.
  const uint32_t freq = ~uint32_t(regs_[REG_NOISE]) & 0x1F;
  for (int step = 0; step < 2; ++step) {
    const uint32_t old = noise_lfsr_;
    noise_lfsr_ = (old << 1) | (1 ^ ((old >> 13) & 1) ^ ((old >> 16) & 1));
    if (noise_counter_ < freq) {
      ++noise_counter_;
    } else {
      noise_output_ = uint8_t((noise_lfsr_ >> 17) & 1);
      noise_counter_ = 0;
    }
  }

  const uint32_t rate = regs_[REG_LFO_RATE];
  lfo_counter_ += (0x10 | (rate & 0xF)) << (rate >> 4);
  if (regs_[REG_TEST] & 0x02) lfo_counter_ = 0;
  const uint32_t l = (lfo_counter_ >> 22) & 0xFF;
  // The noise waveform is written one entry ahead so that the current value
  // holds for a whole LFO step.
  lfo_waves_[3][(l + 1) & 0xFF] = uint16_t(((noise_lfsr_ >> 17) & 0xFF) * 0x101);

  const uint16_t w = lfo_waves_[LfoWaveform()][l];
  lfo_am_ = uint8_t(((w & 0xFF) * AmDepth()) >> 7);
  return (int32_t(int8_t(w >> 8)) * int32_t(PmDepth())) >> 7;
}

void opm_registers::CacheOperatorData(uint32_t choffs, uint32_t opoffs, slot_params& cache) const {
  cache.waveform = waveform_;
  const uint32_t block_freq = ((uint32_t(regs_[0x28 + choffs]) << 6) | (regs_[0x30 + choffs] >> 2)) & 0x1FFF;
  cache.block_freq = block_freq;
  const uint32_t kc = block_freq >> 8;

  const uint8_t dt_mul = regs_[0x40 + opoffs];
  const uint32_t dt1 = (dt_mul >> 4) & 7;
  cache.detune = tables().detune[kc][dt1 & 3];
  if (dt1 & 4) cache.detune = -cache.detune;
  const uint32_t mul = dt_mul & 0x0F;
  cache.multiple = mul ? mul * 2 : 1;

  cache.phase_step = 1;
  if (PmDepth() == 0 || Pms(choffs) == 0) cache.phase_step = ComputePhaseStep(choffs, opoffs, cache, 0);

  cache.total_level = uint32_t(regs_[0x60 + opoffs] & 0x7F) * 8;
  const uint32_t d1l = regs_[0xE0 + opoffs] >> 4;
  cache.sustain_level = (d1l << 5) | (((d1l + 1) & 0x10) ? 0x200 : 0);

  const uint32_t ks = regs_[0x80 + opoffs] >> 6;
  const uint32_t ksr = kc >> (ks ^ 3);
  const auto rate = [ksr](uint32_t r) -> uint8_t { return r ? uint8_t(std::min(2 * r + ksr, 63u)) : 0; };
  cache.eg_rate[EG_ATTACK] = rate(regs_[0x80 + opoffs] & 0x1F);
  cache.eg_rate[EG_DECAY] = rate(regs_[0xA0 + opoffs] & 0x1F);
  cache.eg_rate[EG_SUSTAIN] = rate(regs_[0xC0 + opoffs] & 0x1F);
  cache.eg_rate[EG_RELEASE] = uint8_t(std::min(4 * (regs_[0xE0 + opoffs] & 0x0Fu) + 2 + ksr, 63u));
}

uint32_t opm_registers::ComputePhaseStep(uint32_t choffs, uint32_t opoffs, const slot_params& cache,
                                         int32_t lfo_raw_pm) const {
  const uint32_t bf = cache.block_freq;
  // Remove the gaps of the 4-bit note code: notes 0-14 of 16 become 0-11
  // per octave; note 15 runs into the next octave.
  int32_t e = int32_t(bf & 0x3FF) - 64 * int32_t((bf >> 8) & 3);
  e += kDt2Offset[regs_[0xC0 + opoffs] >> 6];
  const uint32_t pms = Pms(choffs);
  if (pms >= 6)
    e += lfo_raw_pm * (1 << (pms - 5));
  else if (pms > 0)
    e += lfo_raw_pm >> (6 - pms);

  int32_t block = int32_t(bf >> 10);
  const int32_t multiple = int32_t(cache.multiple);
  if (e < 0) {
    e += 768;
    if (block == 0) return uint32_t(((kMinStep + cache.detune) * multiple) >> 1);
    --block;
  } else if (e >= 768) {
    const int32_t carry = (e - 768 < 768) ? 1 : 2;
    e -= 768 * carry;
    if (block + carry - 1 >= 7) return uint32_t(((kMaxStep + cache.detune) * multiple) >> 1);
    block += carry;
  }
  const int32_t step = int32_t(phase_table_[e] >> (block ^ 7)) + cache.detune;
  return uint32_t((step * multiple) >> 1);
}

}  // namespace fmx
