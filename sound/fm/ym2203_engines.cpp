// The YM2203 engine factory and its fmsyn and classic-core adaptors.
#include <algorithm>
#include <cmath>

#include "classic/sound/sound_core.h"
#include "classic/sound/ym2203.h"
#include "core/chip_level.h"
#include "sound/fm/engines/fmsyn_opn.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym2203_fmx.h"

namespace {

// Zeroes output 0 only; words is the number of 32-bit values per frame, so 256 mono frames clear
// 256 words.
void clear_words(void** outputs, unsigned output_count, unsigned frames, unsigned words) {
  if (output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  std::fill(out, out + size_t(words) * frames, 0);
}

}  // namespace

ssYM2203* ssYM2203::Create(int timer_a_id, int timer_b_id, int real_chip, bool prescaler,
                           bool slot_view, int engine, const ssChipSettings& settings) {
  // The setting is resolved before the switch, so an unknown number there also ends in the fmsyn
  // case.
  if (engine == SS_ENGINE_SETTING) engine = settings.ym2203_type;
  switch (engine) {
    case SS_ENGINE_CLASSIC:
      return new ssym2203_classic(timer_a_id, timer_b_id, real_chip, prescaler, slot_view, settings);
    case SS_ENGINE_FMX:
      return new ssym2203_fmx(timer_a_id, timer_b_id, real_chip, prescaler, slot_view, settings);
    default:
      return new ssym2203_fmsyn(timer_a_id, timer_b_id, real_chip, prescaler, slot_view, settings);
  }
}

// ---- fmsyn engines ------------------------------------------------------------

template <class Engine>
ssYM2203Fmsyn<Engine>::ssYM2203Fmsyn(int timer_a_id, int timer_b_id, int real_chip, bool prescaler,
                                     bool slot_view, const ssChipSettings& settings)
    : ssFmsynOpnAdaptor<ssYM2203, Engine, 2>(ssFmsynOpnAdaptor<ssYM2203, Engine, 2>::Registry::Get(), timer_a_id,
                                             timer_b_id, real_chip, prescaler, slot_view, settings) {
  // The SSG is made in the constructor because drivers install its port handlers before Init, and
  // those setters go straight through ssg_.
  this->MakeSsg(SS_ENGINE_SETTING);
}

template <class Engine>
void ssYM2203Fmsyn<Engine>::StartSsg(uint32_t clock, int output_rate) {
  // Names from the base need this-> because the base class depends on the template parameter.
  const ssOPNRealChip& real = this->RealChip();
  this->ssg_->Init(clock / 2, output_rate, real.IsRomeoBound(), real.GetDirectDevice() != nullptr);
  this->ssg_->SetEngineGain(int16_t(this->Settings().ym2203_volume_psg));
}

template <class Engine>
void ssYM2203Fmsyn<Engine>::SetPartVolume(int part, int level) {
  // The engine is taken in Init, so a volume set before that, or after a failed Init, is dropped.
  if (this->engine_) this->SetFmOrSsgVolume(part, ssChipLevel(level));
}

// The member templates are defined in this source file, so an engine type used elsewhere needs its
// instantiation here.
template class ssYM2203Fmsyn<FM::OPN>;
template class ssYM2203Fmsyn<FM::OPNStereo>;

bool ssym2203_fmsyn::Init(uint32_t clock, int output_rate) {
  // Must come first: it binds the real chip that StartSsg asks about and stores the clock that
  // SetClockDividers uses.
  ssYM2203::Init(clock, output_rate);
  const bool ok = TakeEngine();
  if (ok) {
    const ssChipSettings& s = Settings();
    engine_->Init(clock, uint32_t(output_rate), s.ym2203_interpolation > 0);
    engine_->SetVolume(s.ym2203_volume_fm);
    engine_->Reset();
    StartSsg(clock, output_rate);
    // For a clock of 4,000,000, StartSsg passes 2,000,000 to the SSG's Init and this call passes
    // 1,000,000.
    ssg_->SetClock(int(clock / 4));
  }
  // Runs even when no engine was free, so the note table and mute state are set up although Init
  // returns false.
  SetClockDividers(6, 4);
  SetMuteMask(0);
  return ok;
}

uint8_t ssym2203_fmsyn::ReadEngine(int port) {
  switch (port & 3) {
    case 0: return engine_ ? engine_->GetStatus() & 3 : 0;
    case 1: return ReadSsgPort();
    default: return 0xFF;
  }
}

// ---- classic core -------------------------------------------------------------

ssym2203_classic::ssym2203_classic(int timer_a_id, int timer_b_id, int real_chip, bool prescaler,
                                   bool slot_view, const ssChipSettings& settings)
    : ssClassicAdaptor(timer_a_id, timer_b_id, real_chip, prescaler, slot_view, settings) {
  // The core's FM is mono.
  fm_format_ = SS_OUTPUT_MONO32;
  MakeSsg(SS_ENGINE_SETTING);
}

bool ssym2203_classic::Init(uint32_t clock, int output_rate) {
  ssYM2203::Init(clock, output_rate);
  // A repeated Init keeps the existing core and only resets it. If creation fails, the SSG and the
  // volumes are left unset.
  if (!core_) {
    core_ = ym2203_init(int(clock), output_rate, nullptr, nullptr, nullptr);
    if (!core_) return false;
  }
  ym2203_reset(core_);
  ssg_->Init(clock / 2, output_rate, RealChip().IsRomeoBound(), RealChip().GetDirectDevice() != nullptr);
  ssg_->SetClock(int(clock / 4));
  // Needs core_ to exist, because SetPartVolume skips the FM gain without it.
  SetPartVolumesFromSettings();
  SetClockDividers(6, 4);
  SetMuteMask(0);
  return true;
}

void ssym2203_classic::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!core_) {
    RenderSilence(outputs, frames, output_count);
    return;
  }
  // One word per frame, as the core's FM is mono.
  clear_words(outputs, output_count, frames, 1);
  if (output_count >= 1 && outputs[0]) ym2203_update(core_, static_cast<int32_t*>(outputs[0]), int(frames));
  RenderSsg(outputs, frames, output_count);
}

void ssym2203_classic::WriteEngine(int reg, int data) {
  if (!core_) return;
  // Registers 0 to 15 belong to the inner SSG and bypass the core. Either way the address is
  // written before the data.
  if (reg > 15) {
    ym2203_write(core_, 0, reg);
    ym2203_write(core_, 1, data & 0xFF);
  } else {
    ssg_->Write(0, reg);
    ssg_->Write(1, data);
  }
}

uint8_t ssym2203_classic::ReadEngine(int port) {
  if (!core_) return 0;
  if ((port & 3) == 1) {
    if (GetLatch() < 16) return ReadSsgPort();
    // The core hears of an address only along with a data write, so the front end's latch is
    // passed on before reading.
    ym2203_write(core_, 0, GetLatch());
    return ym2203_read(core_, 1);
  }
  return ym2203_read(core_, port & 3);
}

void ssym2203_classic::SetEngineMuteMask(uint32_t mask) {
  if (core_) ym2203_set_mute_mask(core_, int32_t(mask & 7));
  // FM bits are 0 to 2 and SSG bits start at kEngineSsgShift. With a shift of 6, mask 0x81 mutes
  // FM channel 1 and, as 2, SSG channel B.
  ssg_->SetMuteMask((mask >> kEngineSsgShift) & 7);
}

// Gain in the core's fixed point, 256 = unity, rounded.
void ssym2203_classic::SetPartVolume(int part, int level) {
  // The converted level is capped at 20 for both parts. Part 1 goes to the inner SSG and to the
  // real chip's stream, so the two stay equally loud.
  const int v = std::min<int>(ssChipLevel(level), 20);
  if (part == 0) {
    const int gain = ClassicPartGain(v);
    if (core_) ym2203_set_volume(core_, gain);
  } else if (part == 1) {
    ssg_->SetEngineGain(int16_t(v));
    SetSsgStreamVolume(v);
  }
}

void ssym2203_classic::TimerAOverflow() {
  // Timers run in the front end, so the core learns of a timer A overflow only through this call;
  // 0 selects timer A.
  if (core_) ym2203_timer_over(core_, 0);
}
