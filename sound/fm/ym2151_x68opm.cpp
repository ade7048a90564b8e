// YM2151 adaptors of the x68opm engine and of the outside X68Opm library.
#include "sound/fm/ym2151_x68opm.h"

#include <algorithm>
#include <cstring>

namespace {

// Widens frames of 16-bit stereo into the 32-bit stereo output.
void widen(const std::vector<int16_t>& pcm, void** outputs, unsigned frames, unsigned output_count) {
  // A missing output 0 drops the samples here. The engine has already rendered them, so its time
  // still advances.
  if (output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  // Values are copied without scaling: -32768 stays -32768. Three frames give six samples, left
  // and right in turn. The cast to size_t comes before the multiplication so that it can't wrap at
  // 32 bits.
  for (size_t i = 0; i < 2 * size_t(frames); ++i) out[i] = pcm[i];
}

// A cleared buffer of frames x 2 samples; grows only.
int16_t* pcm_buffer(std::vector<int16_t>& pcm, unsigned frames) {
  if (pcm.size() < 2 * size_t(frames)) pcm.resize(2 * size_t(frames));
  // Only the part used by this call is cleared. After a 512-frame call, a 256-frame call leaves
  // samples 512 to 1023 stale, so callers must read no further than 2 * frames.
  std::fill(pcm.begin(), pcm.begin() + 2 * ptrdiff_t(frames), int16_t(0));
  return pcm.data();
}

}  // namespace

// ---- built-in engine ----------------------------------------------------------

ssym2151_x68opm::ssym2151_x68opm(int timer_a_id, int timer_b_id, int real_chip, const ssChipSettings& settings)
    : ssYM2151(timer_a_id, timer_b_id, real_chip, settings), holder_(new x68opm_holder) {
  std::memset(mirror_, 0, sizeof mirror_);
}

ssym2151_x68opm::~ssym2151_x68opm() {
  // The engine inside the holder goes first, while the holder still exists.
  x68opm_free(holder_);
  delete holder_;
}

bool ssym2151_x68opm::Init(uint32_t clock, int output_rate) {
  ssYM2151::Init(clock, output_rate);
  x68opm_start(holder_, output_rate, 1, 5, 0);
  x68opm_opm_clock(holder_, clock);
  x68opm_reset(holder_);
  x68opm_opm_int(holder_, nullptr, nullptr);
  SetVolume(0, 0, GetVolume(0, 0));  // the engine gain takes effect
  // Goes through this class's override, so the base mask and the engine mask both start with
  // nothing muted.
  SetMuteMask(0);
  return true;
}

void ssym2151_x68opm::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (frames == 0) return;
  int16_t* pcm = pcm_buffer(pcm_, frames);
  x68opm_get_pcm(holder_, pcm, int(frames));
  widen(pcm_, outputs, frames, output_count);
}

void ssym2151_x68opm::WriteEngine(int reg, int data) {
  // The register number must be set before the data is poked. Both are cut to eight bits, so 0x128
  // selects 0x28.
  x68opm_opm_reg(holder_, reg & 0xFF);
  x68opm_opm_poke(holder_, data & 0xFF);
}

void ssym2151_x68opm::SetMuteMask(uint64_t mask) {
  ssYM2151::SetMuteMask(mask);
  x68opm_set_mask(holder_, uint32_t(mask));
}

// ---- outside library -----------------------------------------------------------

ssym2151_x68opmdll::ssym2151_x68opmdll(int timer_a_id, int timer_b_id, int real_chip,
                                       const ssChipSettings& settings)
    : ssYM2151(timer_a_id, timer_b_id, real_chip, settings) {
  romeo_bound_ = false;
  // If loading fails, the entry points keep their null initializers, and each later call tests its
  // own pointer.
  if (library_.load(settings.x68opm_dll)) {
    start_pcm_ = library_.function<x68opmdll::StartPcmFn>("X68Opm_StartPcm");
    samprate_ = library_.function<x68opmdll::SamprateFn>("X68Opm_Samprate");
    opm_clock_ = library_.function<x68opmdll::OpmClockFn>("X68Opm_OpmClock");
    reset_ = library_.function<x68opmdll::ResetFn>("X68Opm_Reset");
    free_ = library_.function<x68opmdll::FreeFn>("X68Opm_Free");
    get_pcm_ = library_.function<x68opmdll::GetPcmFn>("X68Opm_GetPcm");
    opm_peek_ = library_.function<x68opmdll::OpmPeekFn>("X68Opm_OpmPeek");
    opm_reg_ = library_.function<x68opmdll::OpmRegFn>("X68Opm_OpmReg");
    opm_poke_ = library_.function<x68opmdll::OpmPokeFn>("X68Opm_OpmPoke");
    opm_int_ = library_.function<x68opmdll::OpmIntFn>("X68Opm_OpmInt");
    set_mask_ = library_.function<x68opmdll::SetMaskFn>("X68Opm_SetMask");
  }
  std::memset(mirror_, 0, sizeof mirror_);
}

ssym2151_x68opmdll::~ssym2151_x68opmdll() {
  if (!library_.loaded()) return;
  // The library's own cleanup must run before the unload, since free_ points into its code.
  if (free_) free_();
  library_.free();
}

bool ssym2151_x68opmdll::Init(uint32_t clock, int output_rate) {
  ssYM2151::Init(clock, output_rate);
  if (opm_clock_) opm_clock_(int(clock));
  // The argument order differs from x68opm_start above: here the 0 is the ADPCM flag and the 5 the
  // buffer count.
  if (start_pcm_) start_pcm_(output_rate, 1, 0, 5);
  if (reset_) reset_();
  if (opm_int_) opm_int_(nullptr);
  SetVolume(0, 0, GetVolume(0, 0));  // the engine gain takes effect
  SetMuteMask(0);
  return true;
}

void ssym2151_x68opmdll::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (frames == 0) return;
  int16_t* pcm = pcm_buffer(pcm_, frames);
  // Without this entry point the cleared buffer is still widened, so the output is overwritten
  // with zeros.
  if (get_pcm_) get_pcm_(pcm, int(frames));
  widen(pcm_, outputs, frames, output_count);
}

void ssym2151_x68opmdll::WriteEngine(int reg, int data) {
  if (opm_reg_) opm_reg_(static_cast<unsigned char>(reg & 0xFF));
  if (opm_poke_) opm_poke_(static_cast<unsigned char>(data & 0xFF));
}

void ssym2151_x68opmdll::SetMuteMask(uint64_t mask) {
  // The base keeps the mask even when the library can't take it.
  ssYM2151::SetMuteMask(mask);
  if (set_mask_) set_mask_(uint32_t(mask));
}
