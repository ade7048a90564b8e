// Register maps of the fmx OPN-family engines: opn_registers_base<0> is the
// YM2203 (3 channels, no LFO, one output), opn_registers_base<1> the OPNA
// layout of the YM2608, YM2610 and YM2612 (6 channels in two banks of
// registers, LFO, stereo).
#pragma once

#include <cstdint>

#include "sound/fm/engines/fmx/fmx_types.h"

namespace fmx {

template <int IsOpnA>
class opn_registers_base {
 public:
  static constexpr bool OPNA = IsOpnA != 0;
  static constexpr uint32_t OUTPUTS = OPNA ? 2 : 1;
  static constexpr uint32_t CHANNELS = OPNA ? 6 : 3;
  static constexpr uint32_t ALL_CHANNELS = (1u << CHANNELS) - 1;
  static constexpr uint32_t OPERATORS = CHANNELS * 4;
  static constexpr uint32_t REGISTERS = OPNA ? 0x200 : 0x100;
  static constexpr uint32_t DEFAULT_PRESCALE = 6;
  static constexpr bool FAMILY_OPN = true;  // SSG-EG
  static constexpr bool HAS_NOISE = false;

  // Registers (low bank).
  static constexpr uint16_t REG_TEST = 0x21;
  static constexpr uint16_t REG_LFO = 0x22;
  static constexpr uint16_t REG_TIMER_A_HIGH = 0x24;
  static constexpr uint16_t REG_TIMER_A_LOW = 0x25;
  static constexpr uint16_t REG_TIMER_B = 0x26;
  static constexpr uint16_t REG_MODE = 0x27;
  static constexpr uint16_t REG_KEYON = 0x28;
  // Storage of the two F-number latches (0xB8-0xBF take no writes).
  static constexpr uint16_t REG_LATCH_FREQ = 0xB8;
  static constexpr uint16_t REG_LATCH_CH3 = 0xB9;

  // Channel offsets: 0-2, and 0x100-0x102 for channels 3-5 of the OPNA.
  static constexpr uint32_t ChannelOffset(uint32_t ch) { return ch % 3 + 0x100 * (ch / 3); }
  // Operator j: j + j/3 within a bank; j >= 12 in the upper bank.
  static constexpr uint32_t OperatorOffset(uint32_t op) {
    return op < 12 ? op + op / 3 : 0x100 + (op - 12) + (op - 12) / 3;
  }
  // Operator n (0-3, slots 1, 2, 3, 4) of channel ch: register offsets
  // +0, +8, +4, +12.
  static constexpr uint32_t ChannelOperator(uint32_t ch, uint32_t n) {
    constexpr uint32_t kStep[4] = {0, 6, 3, 9};
    return ch < 3 ? ch + kStep[n] : 12 + (ch - 3) + kStep[n];
  }

  opn_registers_base();

  // Clears the register file and sets the defaults (OPNA: both outputs on).
  void Reset();
  // Stores a write (the F-number latches and ignored registers included).
  // Returns true for a key-on register write, with the channel and the
  // 4-bit key mask of slots 1-4.
  bool Write(uint16_t index, uint8_t data, uint32_t& channel, uint32_t& keymask);
  // One LFO step (OPNA); returns the raw PM (signed) and leaves the AM value.
  int32_t ClockNoiseAndLfo();
  // The LFO steps from now that leave its value, and so the AM value and
  // the raw PM, as they are (UINT32_MAX while the LFO is off), and n of
  // them at once (n at most LfoHolds()).
  uint32_t LfoHolds() const;
  void AdvanceLfo(uint32_t n) {
    if (LfoEnable()) lfo_counter_ += n;
  }
  void CacheOperatorData(uint32_t choffs, uint32_t opoffs, slot_params& cache) const;
  uint32_t ComputePhaseStep(uint32_t choffs, uint32_t opoffs, const slot_params& cache,
                            int32_t lfo_raw_pm) const;
  // AM attenuation of an LFO AM value at a sensitivity: the value x 2, x 1,
  // / 4 or 0 for AMS 3, 2, 1, 0 (none on the YM2203).
  static uint32_t AmOffset(uint32_t lfo_am, uint32_t ams) {
    if constexpr (!OPNA) return 0;
    return (lfo_am * 2) >> ((1u << (ams ^ 3)) - 1);
  }
  // AM attenuation of the channel now.
  uint32_t LfoAmOffset(uint32_t choffs) const { return AmOffset(lfo_am_, Ams(choffs)); }

  uint8_t Reg(uint16_t index) const { return regs_[index % REGISTERS]; }
  uint32_t Algorithm(uint32_t choffs) const { return regs_[0xB0 + choffs] & 7; }
  uint32_t Feedback(uint32_t choffs) const { return (regs_[0xB0 + choffs] >> 3) & 7; }
  bool Output0(uint32_t choffs) const { return !OPNA || (regs_[0xB4 + choffs] & 0x80); }
  bool Output1(uint32_t choffs) const { return OPNA && (regs_[0xB4 + choffs] & 0x40); }
  bool OutputAny(uint32_t choffs) const { return !OPNA || (regs_[0xB4 + choffs] & 0xC0); }
  uint32_t Pms(uint32_t choffs) const { return OPNA ? regs_[0xB4 + choffs] & 7 : 0; }
  uint32_t Ams(uint32_t choffs) const { return OPNA ? (regs_[0xB4 + choffs] >> 4) & 3 : 0; }
  bool AmEnable(uint32_t opoffs) const { return OPNA && (regs_[0x60 + opoffs] & 0x80); }
  // SSG-EG: bit 3 enable, bits 0-2 mode.
  uint32_t SsgEg(uint32_t opoffs) const { return regs_[0x90 + opoffs] & 0x0F; }
  uint32_t TimerA() const { return (regs_[0x24] << 2) | (regs_[0x25] & 3); }
  uint32_t TimerB() const { return regs_[0x26]; }
  uint8_t Mode() const { return regs_[REG_MODE]; }
  // Channel-3 mode (0x27 bits 6-7): 0 normal, 1 per-operator frequencies,
  // 2 CSM.
  uint32_t Ch3Mode() const { return regs_[REG_MODE] >> 6; }
  bool Csm() const { return Ch3Mode() == 2; }
  bool NoiseEnable() const { return false; }
  bool LfoEnable() const { return OPNA && (regs_[REG_LFO] & 0x08); }
  uint32_t LfoRate() const { return regs_[REG_LFO] & 7; }
  uint8_t FreqLatch() const { return regs_[REG_LATCH_FREQ]; }
  uint8_t Ch3Latch() const { return regs_[REG_LATCH_CH3]; }

  uint32_t LfoCounter() const { return lfo_counter_; }
  uint32_t LfoAm() const { return lfo_am_; }
  uint32_t NoiseOutput() const { return 0; }
  const uint16_t* Waveform() const { return waveform_; }

 private:
  uint32_t BlockFreq(uint32_t choffs, uint32_t opoffs) const;

  uint32_t lfo_counter_ = 0;
  uint8_t lfo_am_ = 0;
  uint8_t regs_[REGISTERS] = {};
  uint16_t waveform_[1024];
};

using opn_registers = opn_registers_base<0>;
using opna_registers = opn_registers_base<1>;

extern template class opn_registers_base<0>;
extern template class opn_registers_base<1>;

}  // namespace fmx
