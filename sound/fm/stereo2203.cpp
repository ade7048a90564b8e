// The stereo YM2203: FM::OPNStereo places the FM part between left and
// right; the front end and the inner SSG are those of the other engines.
#include <algorithm>
#include <cmath>

#include "core/sound_task.h"
#include "sound/fm/engines/fmsyn_opn.h"
#include "sound/fm/ym2203.h"

namespace {

// Process-wide stereo YM2203 engines, apart from the fmsyn ones.
struct StereoSlots {
  unsigned mask = 0;
  FM::OPNStereo* engine[ssStereo2203::kEngineSlots] = {};
  ssStereo2203* owner[ssStereo2203::kEngineSlots] = {};
};
StereoSlots stereo_slots;

constexpr int kSlot4TotalLevel = 0x4C;

}  // namespace

ssStereo2203::ssStereo2203(int timer_a_id, int timer_b_id, int real_chip)
    : ssYM2203(timer_a_id, timer_b_id, real_chip, true, false) {
  ssg_ = ssAY8910::Create(ssAY8910::kSSG, SS_ENGINE_SETTING, RealChip().IsRomeoBound() ? 1 : 0);
  ssg_->SetDisplayName("YM2203 SSG");
}

ssStereo2203::~ssStereo2203() {
  if (slot_ < 0) return;
  delete engine_;
  stereo_slots.engine[slot_] = nullptr;
  stereo_slots.owner[slot_] = nullptr;
  stereo_slots.mask &= ~(1u << slot_);
}

bool ssStereo2203::Init(uint32_t clock) {
  ssYM2203::Init(clock);
  if (slot_ < 0) {
    for (int i = 0; i < kEngineSlots && slot_ < 0; ++i)
      if (!(stereo_slots.mask & (1u << i))) slot_ = i;
    if (slot_ < 0) return false;
    stereo_slots.mask |= 1u << slot_;
    stereo_slots.owner[slot_] = this;
    engine_ = new FM::OPNStereo;
    stereo_slots.engine[slot_] = engine_;
    engine_->SetVolume(0);
    engine_->SetPan(128);
  }
  const ssSettings& s = ssSoundTask::GetInstance().GetSettings();
  engine_->Init(clock, uint32_t(s.effective_sampling_rate()), false);
  engine_->SetChannelMask(0);
  engine_->SetVolume(s.ym2203_volume_fm);
  engine_->Reset();
  ssg_->Init(clock / 2, RealChip().IsRomeoBound(), RealChip().GetDirectDevice() != nullptr);
  ssg_->SetEngineGain(int16_t(s.ym2203_volume_psg));
  SetClockDividers(6, 4);
  return true;
}

ssOutputFormat ssStereo2203::GetOutputFormat(int output) {
  return output == 0 ? SS_OUTPUT_STEREO32 : output >= 1 ? ssg_->GetOutputFormat(output - 1) : SS_OUTPUT_NONE;
}

void ssStereo2203::Render(void** outputs, unsigned frames, unsigned output_count) {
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

void ssStereo2203::WriteEngine(int reg, int data) {
  if (!engine_) return;
  if (reg > 15) {
    engine_->WriteRegister(uint32_t(reg), uint32_t(data & 0xFF));
  } else {
    ssg_->Write(0, reg);
    ssg_->Write(1, data);
  }
  if (reg >= kSlot4TotalLevel && reg < kSlot4TotalLevel + 3) slot4_tl_[reg - kSlot4TotalLevel] = uint8_t(data);
}

uint8_t ssStereo2203::ReadEngine(int port) { return (port & 3) == 1 ? ReadSsgPort() : 0xFF; }

void ssStereo2203::SetEngineMuteMask(uint32_t mask) {
  if (!engine_) return;
  engine_->SetChannelMask(mask);
  ssg_->SetMuteMask((mask >> kEngineSsgShift) & 7);
}

void ssStereo2203::SetPartVolume(int part, int level) {
  if (!engine_) return;
  const int16_t v = int16_t(level);
  if (part == 0) {
    engine_->SetVolume(v);
  } else if (part == 1) {
    ssg_->SetEngineGain(v);
    SetSsgStreamVolume(v);
  }
}

void ssStereo2203::TimerAOverflow() {
  if (engine_) engine_->OnTimerAOverflow();
}

void ssStereo2203::SetPan(int pan) {
  pan = std::clamp(pan, 0, 255);
  pan_ = uint16_t(pan);
  if (engine_) engine_->SetPan(uint8_t(pan));
  // Display pan 1 (left) .. 19 (right).
  uint8_t display = 10;
  if (pan == 0)
    display = 19;
  else if (pan != 128)
    display = uint8_t(10 - std::clamp(int(std::trunc((2 * pan - 256) / 12.8)), -9, 9));
  for (int n = 0; n < 3; ++n) {
    ssChannelInfo& info = channels_[n];
    info.pan = display;
    const int level = 127 - (slot4_tl_[n] & 0x7F);
    info.levels[0] = uint8_t(std::min(127, (pan * level) >> 8));
    info.levels[1] = uint8_t(std::min(127, ((256 - pan) * level) / 256));
  }
}
