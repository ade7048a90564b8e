// The stereo YM2203: FM::OPNStereo places the FM part between left and
// right; the front end and the inner SSG are those of the other engines.
#include <algorithm>
#include <cmath>

#include "sound/fm/engines/fmsyn_opn.h"
#include "sound/fm/ym2203.h"

namespace {
// Total level of slot 4 of channels 1-3: what the level display follows.
constexpr int kSlot4TotalLevel = 0x4C;
}  // namespace

bool ssStereo2203::Init(uint32_t clock, int output_rate) {
  ssYM2203::Init(clock, output_rate);
  if (!engine_) {
    if (!TakeEngine()) return false;
    engine_->SetVolume(0);
    engine_->SetPan(128);
  }
  engine_->Init(clock, uint32_t(output_rate), false);
  engine_->SetChannelMask(0);
  engine_->SetVolume(Settings().ym2203_volume_fm);
  engine_->Reset();
  StartSsg(clock, output_rate);
  SetClockDividers(6, 4);
  return true;
}

void ssStereo2203::WriteEngine(int reg, int data) {
  ssYM2203Fmsyn::WriteEngine(reg, data);
  if (engine_ && reg >= kSlot4TotalLevel && reg < kSlot4TotalLevel + 3)
    slot4_tl_[reg - kSlot4TotalLevel] = uint8_t(data);
}

uint8_t ssStereo2203::ReadEngine(int port) { return (port & 3) == 1 ? ReadSsgPort() : 0xFF; }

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
