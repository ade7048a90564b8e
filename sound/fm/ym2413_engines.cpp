// The YM2413 engine factory and its two engine adaptors.
#include <algorithm>

#include "classic/sound/ym2413.h"
#include "sound/fm/engines/emuopll.h"
#include "sound/fm/ym2413.h"

namespace {

// Instrument sets of the emu OPLL engine.
constexpr int kYM2413Set = 0;
constexpr int kYMZ281BSet = 2;

}  // namespace

ssYM2413* ssYM2413::Create(int engine, const ssChipSettings& settings) {
  if (engine == SS_ENGINE_SETTING) engine = settings.ym2413_type;
  if (engine == SS_ENGINE_CLASSIC) return new ssym2413_classic;
  return new ssym2413_emu;
}

// ---- emu OPLL ----------------------------------------------------------------------

ssym2413_emu::~ssym2413_emu() { emuopll_delete(engine_); }

bool ssym2413_emu::Init(uint32_t clock, int output_rate, bool second_kind) {
  emuopll_delete(engine_);
  engine_ = emuopll_new(clock, uint32_t(output_rate));
  // Must be set before the base Init below, whose virtual Reset() call loads the patch set from
  // this field again.
  instrument_set_ = second_kind ? kYMZ281BSet : kYM2413Set;
  emuopll_reset(engine_);
  emuopll_reset_patch(engine_, instrument_set_);
  // Runs after the engine exists because it calls Reset() and ends with SetMuteMask(0), and both
  // act on engine_. Its own result is always true, so success is judged by the engine pointer
  // instead.
  ssYM2413::Init(clock, output_rate, second_kind);
  return engine_ != nullptr;
}

// The engine's reset clears its mask: the chip's mute mask is given back.
void ssym2413_emu::Reset() {
  // CallReset() can arrive before Init has made an engine.
  if (!engine_) return;
  emuopll_reset(engine_);
  emuopll_reset_patch(engine_, instrument_set_);
  // Chip and engine order the rhythm voices differently, so the stored mask is converted: a muted
  // bass drum is chip bit 9 (0x200) and becomes engine bit 13 (0x2000).
  emuopll_set_mask(engine_, EngineMask(GetMuteMask()));
}

void ssym2413_emu::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int16_t*>(outputs[0]);
  if (!engine_) {
    // One mono sample per frame; zeros replace whatever the buffer held.
    std::fill(out, out + frames, int16_t(0));
    return;
  }
  emuopll_render(engine_, out, frames);
}

void ssym2413_emu::WriteEngine(int reg, int data) { emuopll_write_reg(engine_, uint32_t(reg), uint8_t(data)); }

uint32_t ssym2413_emu::SetEngineMuteMask(uint32_t mask) { return emuopll_set_mask(engine_, mask); }

// ---- classic core ---------------------------------------------------------------------

ssym2413_classic::~ssym2413_classic() {
  if (core_) ym2413_shutdown(core_);
}

bool ssym2413_classic::Init(uint32_t clock, int output_rate, bool second_kind) {
  core_clock_ = clock;
  if (!core_) core_ = ym2413_init(clock, uint32_t(output_rate), second_kind ? 2 : 0);
  if (core_) ym2413_reset(core_);
  // Runs even when the core could not be created, so the real chip is still bound and the channel
  // records and note table are set up before false is returned.
  ssYM2413::Init(clock, output_rate, second_kind);
  return core_ != nullptr;
}

void ssym2413_classic::Reset() {
  if (core_) ym2413_reset(core_);
}

void ssym2413_classic::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  // Cleared first so that the output is silence when there is no core.
  std::fill(out, out + frames, 0);
  if (core_) ym2413_update(core_, out, int(frames));
}

void ssym2413_classic::WriteEngine(int reg, int data) {
  if (!core_ || reg == 0x0F) return;
  // Port 0 latches the register number that the data write to port 1 then uses, so the order
  // matters.
  ym2413_write(core_, 0, reg);
  ym2413_write(core_, 1, data & 0xFF);
}

uint32_t ssym2413_classic::SetEngineMuteMask(uint32_t mask) {
  // The mask is kept here, core or not, so that the previous one can be returned.
  const uint32_t old = engine_mask_;
  engine_mask_ = mask;
  if (core_) ym2413_set_mute_mask(core_, mask);
  return old;
}
