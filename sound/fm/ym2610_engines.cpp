// The YM2610 engine factory and its fmsyn adaptor (also the YM2610B's).
#include "core/chip_level.h"
#include "sound/fm/engines/fmsyn_opna.h"
#include "sound/fm/ym2610.h"
#include "sound/fm/ym2610_fmx.h"

namespace {

// The YM2610B keeps a registry of its own.
ssym2610_fmsyn::Registry& SixChannelSlots() {
  // Built on first use and shared by all six-channel chips, so they never compete with the
  // four-channel ones for a slot.
  static ssym2610_fmsyn::Registry slots;
  return slots;
}

}  // namespace

ssYM2610* ssYM2610::Create(int timer_a_id, int timer_b_id, int model, int engine, const ssChipSettings& settings) {
  // Resolved before the test below, so a setting equal to SS_ENGINE_FMX selects fmx and any other
  // value ends up at fmsyn.
  if (engine == SS_ENGINE_SETTING) engine = settings.ym2610_type;
  ssYM2610* chip;
  if (engine == SS_ENGINE_FMX) chip = new ssym2610_fmx(timer_a_id, timer_b_id, settings);
  else chip = new ssym2610_fmsyn(timer_a_id, timer_b_id, settings);
  chip->SetChipName(model == kYMF286 ? "YMF286" : "YM2610");
  return chip;
}

// ---- fmsyn ----------------------------------------------------------------------

ssym2610_fmsyn::ssym2610_fmsyn(int timer_a_id, int timer_b_id, const ssChipSettings& settings)
    : ssym2610_fmsyn(timer_a_id, timer_b_id, false, 1, settings) {}

ssym2610_fmsyn::ssym2610_fmsyn(int timer_a_id, int timer_b_id, bool six_channels, int real_chip,
                               const ssChipSettings& settings)
    : ssFmsynOpnAdaptor(six_channels ? SixChannelSlots() : Registry::Get(), timer_a_id, timer_b_id, settings,
                        six_channels, real_chip) {
  // Unlike the fmx adaptor's display-only mirror, this SSG produces sound, with its engine left to
  // the settings.
  MakeSsg(ssAY8910::kSSG, SS_ENGINE_SETTING);
}

bool ssym2610_fmsyn::StartEngine(uint32_t clock, int output_rate, const uint8_t* adpcm_a,
                                 size_t adpcm_a_length, const uint8_t* adpcm_b, size_t adpcm_b_length) {
  // With the single slot already held, this chip gets no engine, and the null checks on engine_
  // below turn later calls into no-ops.
  if (!TakeEngine()) return false;
  const ssChipSettings& s = Settings();
  // A null ROM pointer forces its length to 0, whatever length the caller passed.
  if (!engine_->Init(clock, uint32_t(output_rate), s.ym2610_interpolation > 0, adpcm_a,
                     adpcm_a ? adpcm_a_length : 0, adpcm_b, adpcm_b ? adpcm_b_length : 0)) {
    // Gives the slot back so that another chip can still start.
    DropEngine();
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
  // The result is only kept here: the note table, SSG clock and mute mask are set even when no
  // engine started.
  const bool ok = StartEngine(clock, output_rate, adpcm_a, adpcm_a_length, adpcm_b, adpcm_b_length);
  SetClockDividers(6, 4);
  SetMuteMask(0);
  return ok;
}

uint8_t ssym2610_fmsyn::ReadEngine(int port) {
  if (!engine_) return 0;
  switch (port & 3) {
    // Status comes from this side's timers, port 1 from the SSG register last latched, and port 3
    // reads 0.
    case 0: return GetStatus();
    case 1: return ReadSsgPort();
    case 2: return engine_->ReadStatusEx();
    default: return 0;
  }
}

void ssym2610_fmsyn::SetPartVolume(int part, int level) {
  if (!engine_) return;
  const int16_t v = ssChipLevel(level);
  switch (part) {
    case 2: engine_->SetVolumeADPCMATotal(v); break;
    case 3: engine_->SetVolumeADPCM(v); break;
    // Parts 0 and 1 land here with the level already converted from half-decibel steps.
    default: SetFmOrSsgVolume(part, v); break;
  }
}
