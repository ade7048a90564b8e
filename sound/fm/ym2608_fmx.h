// fmx engine of the YM2608 (engine 4): fmx::ym2608 hosted by ssFMX renders
// FM, SSG, rhythm and ADPCM-B together at the chip's rate (clock / 8),
// resampled to the output rate into one 32-bit stereo output; the inner SSG
// only keeps the SSG's channel view. Region 1 is the internal rhythm ROM
// (when the "ym2608" archive set opens; without it the rhythm is silent),
// region 2 the adaptor's own 256 KB ADPCM-B memory (0x80 until written).
#pragma once

#include <cstdint>
#include <memory>

#include "sound/fm/engines/fmx/fmx_opn_chips.h"
#include "sound/fm/engines/fmx/ss_fmx.h"
#include "sound/fm/fmx_resampler.h"
#include "sound/fm/ym2608.h"

class ssym2608_fmx : public ssYM2608, public ssFMX<fmx::ym2608, 2> {
 public:
  ssym2608_fmx(int timer_a_id, int timer_b_id, int real_chip, bool adpcm, bool slot_view,
               const ssChipSettings& settings);

  int GetOutputCount() override { return 1; }
  ssOutputFormat GetOutputFormat(int) override { return SS_OUTPUT_STEREO32; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  bool Init(uint32_t clock, int output_rate, uint8_t* image = nullptr, size_t length = 0, bool preload = false,
            bool eight_bit = false) override;
  void SetPartVolume(int part, int level) override;
  void WriteEngine(int reg, int data) override;
  uint8_t ReadEngine(int port) override;
  void SetEngineMuteMask(uint32_t mask) override;
  bool HasEngine() const override { return true; }
  // CSM: the core's timer-A expiry.
  void TimerAOverflow() override;

  // State, for tests.
  uint32_t GetChipRate() const { return chip_rate_; }
  uint32_t GetStep() const { return resampler_.Step(); }
  bool GetInterpolation() const { return resampler_.Interpolation(); }
  const uint8_t* GetAdpcmMemory() const { return memory_.get(); }
  const uint8_t* GetRhythmRom() const { return rhythm_rom_.get(); }

 protected:
  bool AdpcmBusy() override;

 private:
  uint32_t chip_rate_ = 0;
  // Chip samples: left, right, SSG.
  ssFmxResampler<3> resampler_;
  std::unique_ptr<uint8_t[]> rhythm_rom_;
  bool has_rhythm_rom_ = false;
  std::unique_ptr<uint8_t[]> memory_;
};
