// Register maps of the fmx OPN-family engines: register storage with the
// F-number latches, operator caches, phase steps and the OPNA LFO.
#include "sound/fm/engines/fmx/fmx_opn_registers.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace fmx {
namespace {

// OPNA pitch modulation: by PMS and the low three bits of the PM magnitude,
// two right shifts (low and high nibble) applied to the top 7 F-number bits.
constexpr uint8_t kPmShifts[8][8] = {
    {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77},
    {0x77, 0x77, 0x77, 0x77, 0x72, 0x72, 0x72, 0x72},
    {0x77, 0x77, 0x77, 0x72, 0x72, 0x72, 0x17, 0x17},
    {0x77, 0x77, 0x72, 0x72, 0x17, 0x17, 0x12, 0x12},
    {0x77, 0x77, 0x72, 0x17, 0x17, 0x17, 0x12, 0x07},
    {0x77, 0x77, 0x17, 0x12, 0x07, 0x07, 0x02, 0x01},
    {0x77, 0x77, 0x17, 0x12, 0x07, 0x07, 0x02, 0x01},
    {0x77, 0x77, 0x17, 0x12, 0x07, 0x07, 0x02, 0x01},
};

// OPNA LFO: sub-count limit by rate.
constexpr uint8_t kLfoLimit[8] = {109, 78, 72, 68, 63, 45, 9, 6};

}  // namespace

template <int IsOpnA>
opn_registers_base<IsOpnA>::opn_registers_base() {
  build_waveform(waveform_);
}

template <int IsOpnA>
void opn_registers_base<IsOpnA>::Reset() {
  std::fill(std::begin(regs_), std::end(regs_), 0);
  if constexpr (OPNA) {
    for (uint32_t ch = 0; ch < 3; ++ch) regs_[0xB4 + ch] = regs_[0x1B4 + ch] = 0xC0;
  }
}

template <int IsOpnA>
bool opn_registers_base<IsOpnA>::Write(uint16_t index, uint8_t data, uint32_t& channel,
                                        uint32_t& keymask) {
  index %= REGISTERS;
  const uint32_t low = index & 0xFF;
  if (low >= 0xA0 && low <= 0xAF) {
    if ((low & 3) == 3) return false;
    const uint16_t latch = (low & 8) ? REG_LATCH_CH3 : REG_LATCH_FREQ;
    if (low & 4) {
      // High byte: only the latch takes it, until the low byte is written.
      regs_[latch] = data & 0x3F;
    } else {
      regs_[index] = data;
      regs_[index | 4] = regs_[latch];
    }
    return false;
  }
  if (low >= 0xB8 && low <= 0xBF) return false;
  regs_[index] = data;
  if (index == REG_KEYON) {
    if ((data & 3) == 3) return false;
    channel = (data & 3) + ((OPNA && (data & 4)) ? 3 : 0);
    keymask = (data >> 4) & 0xF;
    return true;
  }
  return false;
}

template <int IsOpnA>
int32_t opn_registers_base<IsOpnA>::ClockNoiseAndLfo() {
  if constexpr (!OPNA) {
    lfo_am_ = 0;
    return 0;
  } else {
    if (!LfoEnable()) {
      lfo_counter_ = 0;
      lfo_am_ = 63;
      return 0;
    }
    const uint32_t s = lfo_counter_ & 0xFF;
    ++lfo_counter_;
    // A carry into bit 8 that leaves the sub-count at 2.
    if (s >= kLfoLimit[LfoRate()]) lfo_counter_ += 0x101 - s;
    const uint32_t v = lfo_counter_ >> 8;
    lfo_am_ = uint8_t((v & 0x40) ? (v & 0x3F) : (~v & 0x3F));
    int32_t pm = int32_t((v >> 2) & 7);
    if (v & 0x20) pm ^= 7;
    return (v & 0x40) ? -pm : pm;
  }
}

template <int IsOpnA>
uint32_t opn_registers_base<IsOpnA>::LfoHolds() const {
  if (!LfoEnable()) return UINT32_MAX;
  // A step below the sub-count's limit adds one to the sub-count only.
  const uint32_t s = lfo_counter_ & 0xFF;
  const uint32_t limit = kLfoLimit[LfoRate()];
  return s < limit ? limit - s : 0;
}

template <int IsOpnA>
uint32_t opn_registers_base<IsOpnA>::BlockFreq(uint32_t choffs, uint32_t opoffs) const {
  uint32_t lo = 0xA0 + choffs, hi = 0xA4 + choffs;
  // Channel 2 in the per-operator modes takes the frequencies of 0xA8-0xAE
  // for slots 1-3; slot 4 keeps the channel's own.
  if (choffs == 2 && Ch3Mode() != 0) {
    switch (opoffs) {
      case 2: lo = 0xA9, hi = 0xAD; break;   // slot 1
      case 10: lo = 0xAA, hi = 0xAE; break;  // slot 2
      case 6: lo = 0xA8, hi = 0xAC; break;   // slot 3
      default: break;
    }
  }
  return ((uint32_t(regs_[hi]) << 8) & 0x3FFF) | regs_[lo];
}

template <int IsOpnA>
void opn_registers_base<IsOpnA>::CacheOperatorData(uint32_t choffs, uint32_t opoffs,
                                                   slot_params& cache) const {
  cache.waveform = waveform_;
  const uint32_t bf = BlockFreq(choffs, opoffs);
  cache.block_freq = bf;
  // Key code: block, F11 and the N3 bit decoded from F-number bits 7-10.
  const uint32_t block = bf >> 11;
  const uint32_t f11 = (bf >> 10) & 1;
  const uint32_t n3 = (0xFE80u >> ((bf >> 7) & 0xF)) & 1;
  const uint32_t kc = (block << 2) | (f11 << 1) | n3;

  const uint8_t dt_mul = regs_[0x30 + opoffs];
  cache.detune = tables().detune[kc][(dt_mul >> 4) & 3];
  if (dt_mul & 0x40) cache.detune = -cache.detune;
  const uint32_t mul = dt_mul & 0x0F;
  cache.multiple = mul ? mul * 2 : 1;

  cache.phase_step = 1;
  if (!(OPNA && LfoEnable() && Pms(choffs) != 0))
    cache.phase_step = ComputePhaseStep(choffs, opoffs, cache, 0);

  cache.total_level = uint32_t(regs_[0x40 + opoffs] & 0x7F) * 8;
  const uint32_t d1l = regs_[0x80 + opoffs] >> 4;
  cache.sustain_level = (d1l << 5) | (((d1l + 1) & 0x10) ? 0x200 : 0);

  const uint32_t ks = regs_[0x50 + opoffs] >> 6;
  const uint32_t ksr = kc >> (ks ^ 3);
  const auto rate = [ksr](uint32_t r) -> uint8_t { return r ? uint8_t(std::min(2 * r + ksr, 63u)) : 0; };
  cache.eg_rate[EG_ATTACK] = rate(regs_[0x50 + opoffs] & 0x1F);
  cache.eg_rate[EG_DECAY] = rate(regs_[0x60 + opoffs] & 0x1F);
  cache.eg_rate[EG_SUSTAIN] = rate(regs_[0x70 + opoffs] & 0x1F);
  cache.eg_rate[EG_RELEASE] = uint8_t(std::min(4 * (regs_[0x80 + opoffs] & 0x0Fu) + 2 + ksr, 63u));
}

template <int IsOpnA>
uint32_t opn_registers_base<IsOpnA>::ComputePhaseStep(uint32_t choffs, uint32_t /*opoffs*/,
                                                      const slot_params& cache,
                                                      int32_t lfo_raw_pm) const {
  const uint32_t bf = cache.block_freq;
  uint32_t f = (bf & 0x7FF) << 1;
  const uint32_t pms = Pms(choffs);
  if (OPNA && pms != 0) {
    const uint32_t bits = (bf >> 4) & 0x7F;
    const uint8_t pair = kPmShifts[pms][std::abs(lfo_raw_pm) & 7];
    int32_t adj = int32_t((bits >> (pair & 0x0F)) + (bits >> (pair >> 4)));
    if (pms > 5) adj <<= pms - 5;
    adj >>= 2;
    if (lfo_raw_pm < 0) adj = -adj;
    f = uint32_t(int32_t(f) + adj) & 0xFFF;
  }
  const uint32_t block = (bf >> 11) & 7;
  const uint32_t step = uint32_t(int32_t((f << block) >> 2) + cache.detune) & 0x1FFFF;
  return (step * cache.multiple) >> 1;
}

template class opn_registers_base<0>;
template class opn_registers_base<1>;

}  // namespace fmx
