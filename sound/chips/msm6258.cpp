#include "sound/chips/msm6258.h"

#include "sound/chips/channel_view.h"

namespace {
// Hz by clock select x 3 + divider (/1024, /768, /512 of 8 MHz, then of
// 4 MHz). Divider 3 reads the entry after divider 2; for the 4 MHz clock
// that is a last entry continuing the rows (7800 / 4).
constexpr uint32_t kRates[7] = {7800, 10400, 15600, 3900, 5200, 7800, 1950};
}  // namespace

uint32_t ssMSM6258V::RateFor(int clock_select, int divider) {
  return kRates[(clock_select & 1) * 3 + (divider & 3)];
}

ssMSM6258V::ssMSM6258V(ssADPCMEndCallback end_callback) : ssADPCM(1, kVolume3dB) {
  SetEndCallback(std::move(end_callback));
  name_ = "MSM6258V";
}

bool ssMSM6258V::Init(uint32_t base_rate, int output_rate) {
  ssADPCM::Init(output_rate);
  SetLowNibbleFirst(true);
  SetDecayOnStop(true);
  chip_init_channel_label(info_, "MSM6258V", 1, 0);
  base_rate_ = base_rate;
  SetRate(0, base_rate);
  SetVolume(0, 0);
  clock_select_ = 0;
  control_ = 8;
  return true;
}

void ssMSM6258V::WriteControl(uint8_t value) {
  control_ = value;
  const int left = (value & 2) ? 0 : 1;
  const int right = (value & 1) ? 0 : 2;
  SetPan(0, left | right);
  SetRate(0, RateFor(clock_select_, (value >> 2) & 3));
}

void ssMSM6258V::WriteCommand(uint8_t value) {
  if (value >= 64 && address_) {
    Play(0, address_, length_);
    info_.note = 57;
    chip_set_pan_bits(info_, !(control_ & 2), !(control_ & 1));
    info_.SetLevel(127);
    info_.KeyOn();
  }
  if (value & 0x10) {
    address_ = nullptr;
    Stop(0);
  }
}

void ssMSM6258V::Render(void** outputs, unsigned frames, unsigned output_count) {
  ssADPCM::Render(outputs, frames, output_count);
  if (!IsPlaying(0)) info_.KeyOff();
}
