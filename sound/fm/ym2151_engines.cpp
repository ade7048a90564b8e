// The YM2151 engine factory, its engine adaptors and the mono wrapper.
#include <algorithm>

#include "classic/sound/sound_core.h"
#include "classic/sound/ym2151.h"
#include "sound/fm/engines/fmsyn_opm.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2151_fmx.h"
#include "sound/fm/ym2151_x68opm.h"

namespace {

// Process-wide fmsyn YM2151 engines. Touched only in Init and destructors,
// under the mixing lock.
struct FmsynSlots {
  // Bit i is set while slot i is taken; engine[i] and owner[i] are filled and cleared along with
  // it.
  unsigned mask = 0;
  FM::OPM* engine[ssym2151_fmsyn::kEngineSlots] = {};
  ssym2151_fmsyn* owner[ssym2151_fmsyn::kEngineSlots] = {};
};
FmsynSlots fmsyn_slots;

// Zeroes two samples per frame, left and right interleaved, and does nothing when the caller
// passes no first output.
void clear_stereo32(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  std::fill(out, out + 2 * size_t(frames), 0);
}

}  // namespace

ssYM2151* ssYM2151::Create(int timer_a_id, int timer_b_id, int real_chip, int engine,
                           const ssChipSettings& settings) {
  if (engine == SS_ENGINE_SETTING) engine = settings.ym2151_type;
  switch (engine) {
    case SS_ENGINE_CLASSIC:
      return new ssym2151_classic(timer_a_id, timer_b_id, real_chip, settings);
    case SS_ENGINE_EMU:
      return new ssym2151_x68opm(timer_a_id, timer_b_id, real_chip, settings);
    case SS_ENGINE_X68OPM_LIBRARY:
      return new ssym2151_x68opmdll(timer_a_id, timer_b_id, real_chip, settings);
    case SS_ENGINE_FMX:
      return new ssym2151_fmx(timer_a_id, timer_b_id, real_chip, settings);
    default:
      return new ssym2151_fmsyn(timer_a_id, timer_b_id, real_chip, settings);
  }
}

// ---- fmsyn ------------------------------------------------------------------

ssym2151_fmsyn::~ssym2151_fmsyn() {
  // A chip that never got a slot has no engine, and -1 must not reach the array indexes or the
  // shift below.
  if (slot_ < 0) return;
  delete engine_;
  fmsyn_slots.engine[slot_] = nullptr;
  fmsyn_slots.owner[slot_] = nullptr;
  fmsyn_slots.mask &= ~(1u << slot_);
}

bool ssym2151_fmsyn::Init(uint32_t clock, int output_rate) {
  ssYM2151::Init(clock, output_rate);
  // A repeated Init keeps the slot and engine it already holds and only sets the engine up again.
  if (slot_ < 0) {
    // Takes the lowest free slot: with mask 1, slot 0 is skipped and slot 1 chosen; with mask 3
    // both are taken and slot_ stays -1.
    for (int i = 0; i < kEngineSlots && slot_ < 0; ++i)
      if (!(fmsyn_slots.mask & (1u << i))) slot_ = i;
    if (slot_ < 0) {
      // The chip stays usable without an engine: register writes still update the mirror and view,
      // while Render gives silence.
      ssYM2151::SetMuteMask(0);
      return false;
    }
    fmsyn_slots.mask |= 1u << slot_;
    fmsyn_slots.owner[slot_] = this;
    engine_ = new FM::OPM;
    fmsyn_slots.engine[slot_] = engine_;
  }
  const ssChipSettings& s = Settings();
  engine_->Init(clock, uint32_t(output_rate), s.ym2151_interpolation > 0);
  engine_->SetVolume(s.ym2151_volume);
  engine_->Reset();
  // Runs once engine_ exists, so the base mask and the engine's both start with no channel muted.
  SetMuteMask(0);
  return true;
}

void ssym2151_fmsyn::Render(void** outputs, unsigned frames, unsigned output_count) {
  // Cleared before the engine is checked, so a chip whose Init found no slot outputs silence
  // rather than stale buffer contents.
  clear_stereo32(outputs, frames, output_count);
  if (engine_ && output_count >= 1) engine_->Mix(static_cast<int32_t*>(outputs[0]), int(frames));
}

void ssym2151_fmsyn::SetMuteMask(uint64_t mask) {
  ssYM2151::SetMuteMask(mask);
  if (engine_) engine_->SetChannelMask(mask);
}

void ssym2151_fmsyn::WriteEngine(int reg, int data) {
  if (engine_) engine_->WriteRegister(uint32_t(reg), uint32_t(data & 0xFF));
}

// With a real chip bound, the base class strips the CSM bit from the timer control writes the
// engine gets, so that expiries do not make it key on.
void ssym2151_fmsyn::TimerAOverflow() {
  if (engine_) engine_->OnTimerAOverflow();
}

// ---- classic core -------------------------------------------------------------

bool ssym2151_classic::Init(uint32_t clock, int output_rate) {
  ssYM2151::Init(clock, output_rate);
  // The core is made on the first successful Init; later calls reuse it and go straight to the
  // reset.
  if (!core_) {
    core_ = ym2151_init(clock, uint32_t(output_rate));
    // core_ stays null here, which the other methods test for: writes are dropped and Render
    // leaves the cleared buffer.
    if (!core_) return false;
  }
  ym2151_reset_chip(core_);
  SetMuteMask(0);
  return true;
}

void ssym2151_classic::Render(void** outputs, unsigned frames, unsigned output_count) {
  clear_stereo32(outputs, frames, output_count);
  if (!core_ || output_count < 1) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  // The core writes left and right through separate pointers but the output is interleaved, so it
  // is run one frame at a time into two locals.
  for (unsigned i = 0; i < frames; ++i) {
    int32_t left = 0, right = 0;
    int32_t* pair[2] = {&left, &right};
    ym2151_update(core_, pair, 1);
    out[2 * i] = left;
    out[2 * i + 1] = right;
  }
}

void ssym2151_classic::SetMuteMask(uint64_t mask) {
  ssYM2151::SetMuteMask(mask);
  // Bits 0-7 match the eight channels, a set bit meaning muted; higher bits are dropped.
  if (core_) ym2151_set_mute_mask(core_, int32_t(mask & 0xFF));
}

void ssym2151_classic::WriteEngine(int reg, int data) {
  if (core_) ym2151_write_reg(core_, reg, data);
}

// ---- an engine this build cannot make ---------------------------------------

// ---- mono wrapper -------------------------------------------------------------

ssMono2151::ssMono2151(int timer_a_id, int timer_b_id, const ssChipSettings& settings)
    : ssWrappedChip(ssYM2151::Create(timer_a_id, timer_b_id, 1, SS_ENGINE_SETTING, settings)) {}
