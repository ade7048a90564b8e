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
#include "sound/fm/fmx_opn_adaptor.h"
#include "sound/fm/ym2608.h"

// Chip samples: left, right, SSG.
class ssym2608_fmx : public ssFmxOpnAdaptor<ssYM2608, fmx::ym2608, 2, 3> {
 public:
  ssym2608_fmx(int timer_a_id, int timer_b_id, int real_chip, bool adpcm, bool slot_view,
               const ssChipSettings& settings);

  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  bool Init(uint32_t clock, int output_rate, uint8_t* image = nullptr, size_t length = 0, bool preload = false,
            bool eight_bit = false) override;
  // Rhythm and ADPCM are mixed into the core's FM output.
  void SetPartVolume(int part, int level) override { SetFmAndSsgPartVolume(part, level); }
  void WriteEngine(int reg, int data) override;
  uint8_t ReadEngine(int port) override;
  void SetEngineMuteMask(uint32_t mask) override;

  // State, for tests.
  const uint8_t* GetAdpcmMemory() const { return memory_.get(); }
  const uint8_t* GetRhythmRom() const { return rhythm_rom_.get(); }

 protected:
  bool AdpcmBusy() override;

 private:
  std::unique_ptr<uint8_t[]> rhythm_rom_;
  bool has_rhythm_rom_ = false;
  std::unique_ptr<uint8_t[]> memory_;
};
