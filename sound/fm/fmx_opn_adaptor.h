// ssFmxOpnAdaptor: what the fmx engines of the OPN family (YM2203, YM2608,
// YM2610, YM2612) share between their front end and the fmx chip they host:
// one 32-bit stereo output, the core's timer-A expiry as CSM, the
// resampler from the chip's rate to the output rate and its state for
// tests, the start of both at Init, and the FM and SSG part gains of the
// chips with an SSG.
//
// Front is the chip's front end (ssYM2203, ...), Chip the fmx chip class,
// Regions its ssFMX region count and Lanes the resampled values of one
// chip frame. The adaptor keeps its own register routing, mute mask,
// reads and render mix.
#pragma once

#include <cstdint>
#include <utility>

#include "core/chip_level.h"
#include "core/sound_chip.h"
#include "sound/fm/engines/fmx/ss_fmx.h"
#include "sound/fm/fmx_resampler.h"

template <class Front, class Chip, int Regions, int Lanes>
class ssFmxOpnAdaptor : public Front, public ssFMX<Chip, Regions> {
 public:
  int GetOutputCount() override { return 1; }
  ssOutputFormat GetOutputFormat(int) override { return SS_OUTPUT_STEREO32; }
  bool HasEngine() const override { return true; }
  // CSM: the core's timer-A expiry.
  void TimerAOverflow() override { this->chip_.Engine().TimerExpired(0); }

  // Resampler state, for tests.
  uint32_t GetChipRate() const { return chip_rate_; }
  uint32_t GetStep() const { return resampler_.Step(); }
  bool GetInterpolation() const { return resampler_.Interpolation(); }

 protected:
  // The front end's constructor arguments; the chip starts reset with an
  // empty ring, data writes rendering ahead.
  template <class... Args>
  explicit ssFmxOpnAdaptor(Args&&... args) : Front(std::forward<Args>(args)...) {
    this->ClearRing();
    this->SetRenderOnWrite(true);
    this->chip_.Reset();
  }

  // At Init: the chip's rate for this clock, the resampler to output_rate
  // (Hz), the chip reset and the ring emptied.
  void StartChip(uint32_t clock, int output_rate) {
    chip_rate_ = this->chip_.SampleRate(clock);
    resampler_.Start(uint32_t(output_rate), chip_rate_);
    this->chip_.Reset();
    this->ClearRing();
  }

  // Part 0 FM, 1 SSG (1.3 times lower, as in the other engines' balance,
  // and the stream's SSG volume); other parts are mixed by the core.
  void SetFmAndSsgPartVolume(int part, int level) {
    const int v = ssChipLevel(level);
    if (part == 0) {
      this->SetFmGain(Front::FmxPartGain(v));
    } else if (part == 1) {
      this->SetSsgGain(Front::FmxPartGain(v, 1.3));
      this->SetSsgStreamVolume(v);
    }
  }

  uint32_t chip_rate_ = 0;
  ssFmxResampler<Lanes> resampler_;
};
