// YM2151 engine adaptors for the x68opm engine: the built-in one (engine 2)
// and the outside "X68Opm" library named by the setting `x68opm_dll`
// (engine 3). Both render one interleaved 32-bit stereo output widened from
// the engine's 16-bit frames.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/library.h"
#include "sound/fm/engines/x68opm.h"
#include "sound/fm/ym2151.h"

// Built-in x68opm engine.
class ssym2151_x68opm : public ssYM2151 {
 public:
  ssym2151_x68opm(int timer_a_id, int timer_b_id, int real_chip, const ssChipSettings& settings);
  ~ssym2151_x68opm() override;

  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  void SetMuteMask(uint64_t mask) override;
  bool Init(uint32_t clock, int output_rate) override;
  int GetEngineGain() override { return 576; }
  void WriteEngine(int reg, int data) override;
  bool HasEngine() const override { return holder_ && holder_->engine; }

  x68opm_holder* GetHolder() const { return holder_; }

 private:
  x68opm_holder* holder_;
  std::vector<int16_t> pcm_;
};

// The outside library's entry points (C linkage).
namespace x68opmdll {
using StartPcmFn = int (*)(int rate, int opm_flag, int adpcm_flag, int pcm_buffers);
using SamprateFn = int (*)(int rate);
using OpmClockFn = int (*)(int clock);
using ResetFn = int (*)();
using FreeFn = int (*)();
using GetPcmFn = int (*)(void* buffer, int frames);
using OpmPeekFn = unsigned char (*)();
using OpmRegFn = int (*)(unsigned char reg);
using OpmPokeFn = int (*)(unsigned char data);
using IrqFn = void (*)();
using OpmIntFn = int (*)(IrqFn callback);
using SetMaskFn = int (*)(uint32_t mask);
}  // namespace x68opmdll

// x68opm through the outside library. A missing library or entry point
// skips that call: the chip stays silent and Init still answers true. This
// engine never writes to the ROMEO stream.
class ssym2151_x68opmdll : public ssYM2151 {
 public:
  ssym2151_x68opmdll(int timer_a_id, int timer_b_id, int real_chip, const ssChipSettings& settings);
  ~ssym2151_x68opmdll() override;

  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  void SetMuteMask(uint64_t mask) override;
  bool Init(uint32_t clock, int output_rate) override;
  int GetEngineGain() override { return 544; }
  void WriteEngine(int reg, int data) override;
  bool HasEngine() const override { return library_.loaded(); }

  bool IsLibraryLoaded() const { return library_.loaded(); }

 private:
  plat::Library library_;
  x68opmdll::StartPcmFn start_pcm_ = nullptr;
  x68opmdll::SamprateFn samprate_ = nullptr;
  x68opmdll::OpmClockFn opm_clock_ = nullptr;
  x68opmdll::ResetFn reset_ = nullptr;
  x68opmdll::FreeFn free_ = nullptr;
  x68opmdll::GetPcmFn get_pcm_ = nullptr;
  x68opmdll::OpmPeekFn opm_peek_ = nullptr;
  x68opmdll::OpmRegFn opm_reg_ = nullptr;
  x68opmdll::OpmPokeFn opm_poke_ = nullptr;
  x68opmdll::OpmIntFn opm_int_ = nullptr;
  x68opmdll::SetMaskFn set_mask_ = nullptr;
  std::vector<int16_t> pcm_;
};
