// Register map of the fmx OPM engine (YM2151): 256 registers, 8 channels of
// 4 operators, LFO with four waveforms and the noise generator that can
// replace the last operator of channel 7.
#pragma once

#include <cstdint>

#include "sound/fm/engines/fmx/fmx_types.h"

namespace fmx {

class opm_registers {
 public:
  static constexpr uint32_t OUTPUTS = 2;
  static constexpr uint32_t CHANNELS = 8;
  static constexpr uint32_t ALL_CHANNELS = (1u << CHANNELS) - 1;
  static constexpr uint32_t OPERATORS = CHANNELS * 4;
  static constexpr uint32_t REGISTERS = 0x100;
  static constexpr uint32_t DEFAULT_PRESCALE = 2;
  static constexpr bool FAMILY_OPN = false;  // no SSG-EG
  static constexpr bool HAS_NOISE = true;

  // Registers.
  static constexpr uint16_t REG_TEST = 0x01;
  static constexpr uint16_t REG_KEYON = 0x08;
  static constexpr uint16_t REG_NOISE = 0x0F;
  static constexpr uint16_t REG_TIMER_A_HIGH = 0x10;
  static constexpr uint16_t REG_TIMER_A_LOW = 0x11;
  static constexpr uint16_t REG_TIMER_B = 0x12;
  static constexpr uint16_t REG_MODE = 0x14;
  static constexpr uint16_t REG_LFO_RATE = 0x18;
  static constexpr uint16_t REG_LFO_DEPTH = 0x19;
  static constexpr uint16_t REG_PM_DEPTH = 0x1A;  // slot of the PM depth
  static constexpr uint16_t REG_CT_WAVE = 0x1B;

  // Channel c uses operators c, c+16, c+8, c+24 (M1, C1, M2, C2).
  static constexpr uint32_t ChannelOffset(uint32_t ch) { return ch; }
  static constexpr uint32_t OperatorOffset(uint32_t op) { return op; }
  static constexpr uint32_t ChannelOperator(uint32_t ch, uint32_t n) {
    constexpr uint32_t kStep[4] = {0, 16, 8, 24};
    return ch + kStep[n];
  }

  opm_registers();

  // Clears the register file and sets the defaults (both outputs on).
  void Reset();
  // Stores a write. Returns true for a key-on register write, with the
  // channel and the 4-bit key mask of op1..op4.
  bool Write(uint16_t index, uint8_t data, uint32_t& channel, uint32_t& keymask);
  // Two noise steps and one LFO step; returns the raw PM (signed) and
  // leaves the AM value and the noise bit.
  int32_t ClockNoiseAndLfo();
  void CacheOperatorData(uint32_t choffs, uint32_t opoffs, slot_params& cache) const;
  uint32_t ComputePhaseStep(uint32_t choffs, uint32_t opoffs, const slot_params& cache,
                            int32_t lfo_raw_pm) const;
  // AM attenuation of an LFO AM value at a sensitivity: the value << (AMS -
  // 1), 0 for AMS 0.
  static uint32_t AmOffset(uint32_t lfo_am, uint32_t ams) { return ams == 0 ? 0 : lfo_am << (ams - 1); }
  // AM attenuation of the channel now.
  uint32_t LfoAmOffset(uint32_t choffs) const { return AmOffset(lfo_am_, Ams(choffs)); }

  // Raw register byte.
  uint8_t Reg(uint16_t index) const { return regs_[index & 0xFF]; }
  // Fields.
  uint32_t Algorithm(uint32_t choffs) const { return regs_[0x20 + choffs] & 7; }
  uint32_t Feedback(uint32_t choffs) const { return (regs_[0x20 + choffs] >> 3) & 7; }
  bool Output0(uint32_t choffs) const { return regs_[0x20 + choffs] & 0x40; }
  bool Output1(uint32_t choffs) const { return regs_[0x20 + choffs] & 0x80; }
  bool OutputAny(uint32_t choffs) const { return regs_[0x20 + choffs] & 0xC0; }
  uint32_t Pms(uint32_t choffs) const { return (regs_[0x38 + choffs] >> 4) & 7; }
  uint32_t Ams(uint32_t choffs) const { return regs_[0x38 + choffs] & 3; }
  bool AmEnable(uint32_t opoffs) const { return regs_[0xA0 + opoffs] & 0x80; }
  uint32_t SsgEg(uint32_t /*opoffs*/) const { return 0; }
  uint32_t TimerA() const { return (regs_[0x10] << 2) | (regs_[0x11] & 3); }
  uint32_t TimerB() const { return regs_[0x12]; }
  uint8_t Mode() const { return regs_[REG_MODE]; }
  bool Csm() const { return regs_[REG_MODE] & 0x80; }
  bool NoiseEnable() const { return regs_[REG_NOISE] & 0x80; }
  uint32_t NoiseFrequency() const { return regs_[REG_NOISE] & 0x1F; }
  uint32_t LfoRate() const { return regs_[REG_LFO_RATE]; }
  uint32_t AmDepth() const { return regs_[REG_LFO_DEPTH] & 0x7F; }
  uint32_t PmDepth() const { return regs_[REG_PM_DEPTH] & 0x7F; }
  uint32_t LfoWaveform() const { return regs_[REG_CT_WAVE] & 3; }

  // LFO and noise state.
  uint32_t LfoCounter() const { return lfo_counter_; }
  uint32_t LfoAm() const { return lfo_am_; }
  uint32_t NoiseState() const { return noise_lfsr_; }
  uint32_t NoiseOutput() const { return noise_output_; }
  const uint16_t* Waveform() const { return waveform_; }
  // LFO waveform w (0-3), entry i: AM in the low byte, PM (signed) high.
  uint16_t LfoWave(uint32_t w, uint32_t i) const { return lfo_waves_[w & 3][i & 0xFF]; }

  // OPM phase-step table: 64 x note (0-11 from C sharp) + fraction, the
  // step at block 7.
  static const uint32_t* PhaseStepTable();

 private:
  uint32_t lfo_counter_ = 0;
  uint8_t lfo_am_ = 0;
  uint32_t noise_lfsr_ = 0;
  uint8_t noise_counter_ = 0;
  uint8_t noise_output_ = 0;
  uint8_t regs_[REGISTERS] = {};
  const uint32_t* phase_table_;
  uint16_t waveform_[1024];
  uint16_t lfo_waves_[4][256];
};

}  // namespace fmx
