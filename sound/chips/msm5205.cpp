/*
 * Drives voice 0 of the shared ADPCM base from a ROM the caller owns, and keeps the channel view
 * in step with it. Init supplies the ROM and rates before Play can sound anything.
 */
#include "sound/chips/msm5205.h"

#include <algorithm>

#include "sound/chips/channel_view.h"

ssMSM5205::ssMSM5205(ssADPCMEndCallback end_callback) : ssADPCM(1, kVolumeLinear) {
  SetEndCallback(std::move(end_callback));
  name_ = "MSM5205";
}

bool ssMSM5205::Init(uint32_t sample_rate, int output_rate, const uint8_t* rom, size_t rom_size) {
  ssADPCM::Init(output_rate);
  rom_ = rom;
  // Without a ROM the size is 0, so Play passes a null pointer with zero bytes.
  rom_size_ = rom ? rom_size : 0;
  chip_init_channel_label(info_, "MSM5205", 1, 0);
  sample_rate_ = sample_rate;
  ssADPCM::SetRate(0, sample_rate);
  return true;
}

void ssMSM5205::Play(uint32_t offset, uint32_t length) {
  // Limiting the start first keeps the subtraction below from wrapping: in a 0x10000-byte ROM,
  // offset 0xFF00 and length 0x200 play 0x100 bytes.
  const size_t start = std::min<size_t>(offset, rom_size_);
  const size_t bytes = std::min<size_t>(length, rom_size_ - start);
  ssADPCM::Play(0, rom_ ? rom_ + start : nullptr, uint32_t(bytes));
  info_.pan = 10;
  info_.SetLevel(127);
  info_.KeyOn();
}

void ssMSM5205::Stop() { ssADPCM::Stop(0); }

void ssMSM5205::SetRate(uint32_t sample_rate) {
  if (sample_rate == sample_rate_) return;
  sample_rate_ = sample_rate;
  ssADPCM::SetRate(0, sample_rate);
}

void ssMSM5205::SetVolume(int index) { ssADPCM::SetVolume(0, index); }

namespace {
// A 4-bit index shown as index x 8; bit 4 shows full scale.
int index_level(int index) { return (index & 0x10) ? 127 : (index & 15) * 8; }
}  // namespace

void ssMSM5205::SetVolumeLR(int first, int second) {
  ssADPCM::SetVolumeLR(0, first, second);
  // The view lists left first, hence the swap; index 15 shows 120 and 16 shows 127.
  info_.levels[0] = uint8_t(index_level(second));
  info_.levels[1] = uint8_t(index_level(first));
  info_.levels[2] = 0;
  info_.levels[3] = 0;
  chip_set_pan_from_levels(info_, second, first, 16);
}

void ssMSM5205::Render(void** outputs, unsigned frames, unsigned output_count) {
  ssADPCM::Render(outputs, frames, output_count);
  // Checked after rendering, since the phrase may end within this block.
  if (!IsPlaying(0)) info_.KeyOff();
}
