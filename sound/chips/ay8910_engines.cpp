// The three engine adaptors of the AY-3-8910 chip class.
#include <algorithm>
#include <cmath>

#include "classic/sound/ay8910.h"
#include "classic/sound/sound_core.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/core_slots.h"
#include "sound/chips/psg_emu.h"
#include "sound/chips/psg_fmsyn.h"

namespace {

// Process-wide engine slots, one set per engine kind. Touched only in Init
// and destructors, under the mixing lock.
using SlotPool = ssCoreSlots<ssAY8910::kEngineSlots>;

// The pool is built on the first call rather than at program start, so a chip created during
// another file's static initialisation still finds it ready.
SlotPool& fmsyn_pool() {
  static SlotPool pool;
  return pool;
}
SlotPool& classic_pool() {
  static SlotPool pool;
  return pool;
}

ssay8910_fmsyn* fmsyn_chips[ssAY8910::kEngineSlots];
ssFmsynPsg* fmsyn_engines[ssAY8910::kEngineSlots];

}  // namespace

// ---- fmsyn ------------------------------------------------------------------

ssay8910_fmsyn::~ssay8910_fmsyn() {
  // engine_ is null for a silent type or when the pool was full, and deleting null does nothing.
  // The table entries are cleared before Give, so a slot goes back with no pointer to the dead
  // object left in it.
  delete engine_;
  if (instance_ >= 0) {
    fmsyn_chips[instance_] = nullptr;
    fmsyn_engines[instance_] = nullptr;
    fmsyn_pool().Give(instance_);
  }
}

bool ssay8910_fmsyn::Init(uint32_t clock, int output_rate, int use_stream, int hardware_only) {
  ssAY8910::Init(clock, output_rate, use_stream, hardware_only);
  bool ok = true;
  // A repeated Init keeps the slot and engine it already holds. Without the test on instance_ the
  // second call would take another slot and lose the first.
  if (!IsSilentType() && instance_ < 0) {
    instance_ = fmsyn_pool().Take();
    if (instance_ >= 0) {
      // The flag is false for the AY-3-8910 alone; YM2149, YMZ284 and SSG pass true.
      engine_ = new ssFmsynPsg(type_ != kAY8910);
      fmsyn_chips[instance_] = this;
      fmsyn_engines[instance_] = engine_;
    } else {
      // With the slots used up the object stays usable: the register mirror still works and Render
      // writes silence, but Init returns false.
      ok = false;
    }
  }
  // The family's tone clock is half the chip clock: 4000000 Hz gives 2000000.
  SetClock(int(clock / 2));
  SetMuteMask(0);
  return ok;
}

void ssay8910_fmsyn::SetClock(int tone_clock) {
  // An unchanged clock ends here, so the engine is reprogrammed only when the value differs from
  // the stored one.
  if (!UpdateClock(tone_clock)) return;
  if (!IsSilentType() && engine_) engine_->SetClock(tone_clock, sample_rate_);
}

void ssay8910_fmsyn::SetEngineGain(int16_t half_db) {
  if (engine_) engine_->SetVolume(half_db);
}

void ssay8910_fmsyn::SetMuteMask(uint64_t mask) {
  ssAY8910::SetMuteMask(mask);
  if (!IsSilentType() && engine_) engine_->SetChannelMask(mask);
}

void ssay8910_fmsyn::Write(int port, int data) {
  WriteMirror(port, data);
  // An even port only selects a register, which WriteMirror has already done. The engine therefore
  // has no latch of its own and gets latched_ together with the data byte.
  if (!(port & 1)) return;
  // Data goes either to real hardware or to the engine, not to both, so that a note isn't heard
  // twice.
  if (HasHardwarePath())
    WriteHardware(data);
  else if (!IsSilentType() && engine_)
    engine_->Write(latched_, unsigned(data & 0xFF));
}

void ssay8910_fmsyn::Render(void** outputs, unsigned frames, unsigned) {
  // A silent type returns without touching the buffers, while a sounding type that lacks an engine
  // has to clear them below. The stereo output is interleaved, hence two values per frame.
  if (IsSilentType()) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  if (engine_)
    engine_->Render(out, int(frames));
  else
    std::fill(out, out + 2 * size_t(frames), 0);
}

// ---- classic ----------------------------------------------------------------

ssay8910_classic::~ssay8910_classic() {
  // A negative instance_ means that no slot was taken, so there is no core to release either.
  if (instance_ < 0) return;
  classic_pool().Release(instance_, CHIP_TYPE_AY8910, core_);
}

bool ssay8910_classic::Init(uint32_t clock, int output_rate, int use_stream, int hardware_only) {
  ssAY8910::Init(clock, output_rate, use_stream, hardware_only);
  bool ok = true;
  if (!IsSilentType() && instance_ < 0) {
    // ay8910_start takes no output rate; the rate goes to the context, which therefore comes
    // first. Slot 0 has to be tested before Take, since Take may hand out that very slot.
    if (classic_pool().IsFree(0)) chip_start_context(sample_rate_);
    chip_set_index(CHIP_TYPE_AY8910);
    instance_ = classic_pool().Take();
    if (instance_ >= 0) {
      core_ = ay8910_start(nullptr, instance_, clock, 3, nullptr, nullptr, nullptr, nullptr);
      // ay8910_reset finds its core by instance number, so it may be used only if that number
      // really leads to this core. Otherwise it would reset something else.
      if (core_ && chip_token(CHIP_TYPE_AY8910, instance_) == core_) {
        ay8910_reset(instance_);
      } else if (core_) {
        // The stream slot went elsewhere: reset the state directly.
        core_->ready = 0;
        // Registers 0 to 13 are the sound registers. The two I/O port registers, 14 and 15, are
        // left out, and ready stays 0 until the state is complete.
        for (int r = 0; r <= 13; ++r) ay8910_write_reg(core_, r, 0);
        core_->rng = 1;
        core_->out_n = 0xFF;
        core_->ready = 1;
      }
    }
    // This also covers a slot that was taken although ay8910_start returned null. The slot stays
    // with the object until the destructor.
    ok = core_ != nullptr;
  }
  SetClock(int(clock / 2));
  SetMuteMask(0);
  return ok;
}

ssOutputFormat ssay8910_classic::GetOutputFormat(int output) {
  // Even outputs are left and odd ones right, so channel B, for example, uses 2 and 3.
  if (output < 0 || output >= 6) return SS_OUTPUT_NONE;
  return (output & 1) ? SS_OUTPUT_MONO32_RIGHT : SS_OUTPUT_MONO32_LEFT;
}

void ssay8910_classic::SetClock(int tone_clock) {
  if (!UpdateClock(tone_clock)) return;
  // Doubling turns the tone clock back into the chip clock. It is done in 64 bits because a tone
  // clock above 1073741823 would overflow an int.
  if (!IsSilentType() && core_) ay8910_set_clock(core_, uint32_t(2 * int64_t(tone_clock)));
}

void ssay8910_classic::SetEngineGain(int16_t half_db) {
  // Adding 0.5 before trunc rounds to the nearest whole number. A gain factor of 1 gives 10922.67
  // + 0.5, which becomes 10923.
  if (core_) ay8910_set_volume(core_, std::trunc(half_db_gain(half_db) * 5461.333333333333 * 2 + 0.5));
}

void ssay8910_classic::SetMuteMask(uint64_t mask) {
  ssAY8910::SetMuteMask(mask);
  if (core_) ay8910_set_mute_mask(core_, int32_t(mask & 7));
}

void ssay8910_classic::SetPan(int left_a, int right_a, int left_b, int right_b, int left_c,
                              int right_c) {
  if (core_) ay8910_set_pan(core_, left_a, right_a, left_b, right_b, left_c, right_c);
  const int l[3] = {left_a, left_b, left_c}, r[3] = {right_a, right_b, right_c};
  // The channel view follows the pan even when there is no core.
  for (int c = 0; c < 3; ++c) chip_set_pan_from_levels(channels_[c], l[c], r[c], 100);
}

void ssay8910_classic::Write(int port, int data) {
  WriteMirror(port, data);
  // Only data writes are diverted to hardware. Address writes carry on below, so the core's latch
  // keeps up with the mirror's.
  if ((port & 1) && HasHardwarePath()) {
    WriteHardware(data);
    return;
  }
  if (IsSilentType() || !core_) return;
  // The bus entry points of this instance: address latch, then data.
  if (port & 1)
    ay8910_write_reg(core_, core_->register_latch, data & 0xFF);
  else
    core_->register_latch = data & 15;
}

void ssay8910_classic::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (IsSilentType()) return;
  int32_t* buffers[6];
  for (int i = 0; i < 6; ++i)
    buffers[i] = i < int(output_count) ? static_cast<int32_t*>(outputs[i]) : nullptr;
  // The core gets either all six buffers or none. With fewer outputs, those that were passed are
  // filled with silence.
  if (!core_ || output_count < 6) {
    for (int i = 0; i < 6; ++i)
      if (buffers[i]) std::fill(buffers[i], buffers[i] + frames, 0);
    return;
  }
  ay8910_update(core_, 0, buffers, int(frames));
}

// ---- emu --------------------------------------------------------------------

ssay8910_emu::~ssay8910_emu() { emupsg_delete(engine_); }

bool ssay8910_emu::Init(uint32_t clock, int output_rate, int use_stream, int hardware_only) {
  ssAY8910::Init(clock, output_rate, use_stream, hardware_only);
  if (!engine_) {
    // Twice the chip clock is the same figure as the four times the tone clock used in SetClock:
    // 4000000 * 2 = 2000000 * 4 = 8000000.
    engine_ = emupsg_new(2 * clock, uint32_t(sample_rate_));
    if (engine_) {
      if (type_ != kAY8910) emupsg_set_volume_mode(engine_, 1);
      emupsg_set_quality(engine_, 1);
      emupsg_reset(engine_);
    }
  }
  SetClock(int(clock / 2));
  SetMuteMask(0);
  return true;
}

void ssay8910_emu::SetClock(int tone_clock) {
  if (!UpdateClock(tone_clock)) return;
  if (!IsSilentType() && engine_) emupsg_set_clock(engine_, uint32_t(4 * int64_t(tone_clock)));
}

void ssay8910_emu::SetEngineGain(int16_t half_db) { emupsg_set_volume(engine_, half_db); }

void ssay8910_emu::SetMuteMask(uint64_t mask) {
  ssAY8910::SetMuteMask(mask);
  emupsg_set_mask(engine_, uint32_t(mask & 7));
}

void ssay8910_emu::Write(int port, int data) {
  WriteMirror(port, data);
  if ((port & 1) && (stream_enabled_ || hardware_only_)) {
    WriteHardware(data);
    return;
  }
  // The engine receives the port number as it is and sorts address from data itself, so address
  // writes reach it even while data goes to hardware.
  emupsg_write_io(engine_, uint32_t(port), uint32_t(data & 0xFF));
}

void ssay8910_emu::Render(void** outputs, unsigned frames, unsigned) {
  if (IsSilentType()) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  if (!engine_) {
    std::fill(out, out + frames, 0);
    return;
  }
  emupsg_calc_block(engine_, out, frames);
}
