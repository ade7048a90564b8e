// The YM2610 engine factory and its fmsyn adaptor (also the YM2610B's).
#include <algorithm>

#include "core/chip_level.h"
#include "sound/fm/engines/fmsyn_opna.h"
#include "sound/fm/fmsyn_slots.h"
#include "sound/fm/ym2610.h"
#include "sound/fm/ym2610_fmx.h"

namespace {

using Slots = ssFmsynSlots<FM::OPNB, ssym2610_fmsyn::kEngineSlots>;

// The YM2610B keeps a registry of its own.
Slots& SixChannelSlots() {
  static Slots slots;
  return slots;
}

}  // namespace

ssYM2610* ssYM2610::Create(int timer_a_id, int timer_b_id, int model, int engine, const ssChipSettings& settings) {
  if (engine == SS_ENGINE_SETTING) engine = settings.ym2610_type;
  ssYM2610* chip;
  if (engine == SS_ENGINE_FMX) chip = new ssym2610_fmx(timer_a_id, timer_b_id, settings);
  else chip = new ssym2610_fmsyn(timer_a_id, timer_b_id, settings);
  chip->chip_name_ = model == kYMF286 ? "YMF286" : "YM2610";
  chip->ssg_->SetDisplayName(chip->chip_name_ + " SSG");
  return chip;
}

// ---- fmsyn ----------------------------------------------------------------------

ssym2610_fmsyn::ssym2610_fmsyn(int timer_a_id, int timer_b_id, const ssChipSettings& settings)
    : ssym2610_fmsyn(timer_a_id, timer_b_id, false, 1, settings) {}

ssym2610_fmsyn::ssym2610_fmsyn(int timer_a_id, int timer_b_id, bool six_channels, int real_chip,
                               const ssChipSettings& settings)
    : ssYM2610(timer_a_id, timer_b_id, settings, six_channels, real_chip), six_model_(six_channels) {
  MakeSsg(ssAY8910::kSSG, SS_ENGINE_SETTING);
}

ssym2610_fmsyn::~ssym2610_fmsyn() {
  if (slot_ < 0) return;
  delete engine_;
  (six_model_ ? SixChannelSlots() : Slots::Get()).Give(slot_);
}

bool ssym2610_fmsyn::StartEngine(uint32_t clock, int output_rate, const uint8_t* adpcm_a,
                                 size_t adpcm_a_length, const uint8_t* adpcm_b, size_t adpcm_b_length) {
  Slots& slots = six_model_ ? SixChannelSlots() : Slots::Get();
  if (!engine_ && !slots.Full()) {
    engine_ = new FM::OPNB;
    slot_ = slots.Take(this, engine_);
  }
  if (!engine_) return false;
  const ssChipSettings& s = Settings();
  if (!engine_->Init(clock, uint32_t(output_rate), s.ym2610_interpolation > 0, adpcm_a,
                     adpcm_a ? adpcm_a_length : 0, adpcm_b, adpcm_b ? adpcm_b_length : 0)) {
    delete engine_;
    engine_ = nullptr;
    slots.Give(slot_);
    slot_ = -1;
    return false;
  }
  engine_->SetVolume(s.ym2610_volume_fm);
  engine_->SetVolumeADPCMATotal(s.ym2610_volume_adpcma);
  engine_->SetVolumeADPCM(s.ym2610_volume_adpcmb);
  engine_->Reset();
  StartSsg(clock, output_rate);
  ssg_->SetEngineGain(int16_t(s.ym2610_volume_psg));
  return true;
}

bool ssym2610_fmsyn::Init(uint32_t clock, int output_rate, const uint8_t* adpcm_a, size_t adpcm_a_length,
                          const uint8_t* adpcm_b, size_t adpcm_b_length) {
  ssYM2610::Init(clock, output_rate);
  const bool ok = StartEngine(clock, output_rate, adpcm_a, adpcm_a_length, adpcm_b, adpcm_b_length);
  SetClockDividers(6, 4);
  SetMuteMask(0);
  return ok;
}

void ssym2610_fmsyn::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!engine_) {
    RenderSilence(outputs, frames, output_count);
    return;
  }
  if (output_count >= 1 && outputs[0]) {
    auto* out = static_cast<int32_t*>(outputs[0]);
    std::fill(out, out + 2 * size_t(frames), 0);
    engine_->Mix(out, int(frames));
  }
  RenderSsg(outputs, frames, output_count);
}

// An engineless chip (its SSG never started) takes nothing.
void ssym2610_fmsyn::WriteEngine(int reg, int data) {
  if (!engine_) return;
  if (reg >= 16) {
    engine_->WriteRegister(uint32_t(reg), uint32_t(data & 0xFF));
  } else {
    ssg_->Write(0, reg);
    ssg_->Write(1, data);
  }
}

uint8_t ssym2610_fmsyn::ReadEngine(int port) {
  if (!engine_) return 0;
  switch (port & 3) {
    case 0: return GetStatus();
    case 1: return ReadSsgPort();
    case 2: return engine_->ReadStatusEx();
    default: return 0;
  }
}

void ssym2610_fmsyn::SetEngineMuteMask(uint32_t mask) {
  if (!engine_) return;
  engine_->SetChannelMask(mask);
  ssg_->SetMuteMask((mask >> kEngineSsgShift) & 7);
}

void ssym2610_fmsyn::SetPartVolume(int part, int level) {
  if (!engine_) return;
  const int16_t v = ssChipLevel(level);
  switch (part) {
    case 0: engine_->SetVolume(v); break;
    case 1:
      ssg_->SetEngineGain(v);
      SetSsgStreamVolume(v);
      break;
    case 2: engine_->SetVolumeADPCMATotal(v); break;
    case 3: engine_->SetVolumeADPCM(v); break;
    default: break;
  }
}

void ssym2610_fmsyn::TimerAOverflow() {
  if (engine_) engine_->OnTimerAOverflow();
}
