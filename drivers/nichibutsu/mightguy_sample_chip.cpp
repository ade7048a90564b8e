/*
 * Turns register writes into sample playback: Select names a register, Write stores the byte and
 * acts on it, and later timer expiries do the timed work. Play copies the start address to the
 * current address and arms the sample timer, whose handler then feeds the DAC from ROM. The flag
 * timer runs apart from playback and only raises a flag that Read reports.
 */
#include "drivers/nichibutsu/mightguy_sample_chip.h"

#include "core/timer.h"
#include "drivers/base/board_driver.h"
#include "sound/chips/dac.h"

namespace {

constexpr uint8_t kPlayCommand = 2;
constexpr uint8_t kStopCommand = 0;
constexpr uint16_t kAddressMask = MightyGuySampleChip::kRomSize - 1;

}  // namespace

MightyGuySampleChip::MightyGuySampleChip(const uint8_t* rom, ssDAC* dac, int flag_timer_id, int sample_timer_id)
    : rom_(rom),
      dac_(dac),
      flag_timer_(std::make_unique<ssTimer>(flag_timer_id)),
      sample_timer_(std::make_unique<ssTimer>(sample_timer_id)) {}

MightyGuySampleChip::~MightyGuySampleChip() = default;

void MightyGuySampleChip::Write(uint8_t data) {
  registers_[select_] = data;
  switch (select_) {
    case kStop:
      if (data == kStopCommand) playing_ = 0;
      break;
    case kRate:
      // Bits 4-5 give 1 to 4: 0x30 gives 4, about 5208 Hz for samples. Neither timer is rearmed
      // here, so the new factor counts from the next play or timer-run write.
      rate_factor_ = static_cast<uint8_t>(((data >> 4) & 3) + 1);
      break;
    case kPlay:
      if (data == kPlayCommand) {
        current_ = start_;
        ssBoardArmTimer(*sample_timer_, 1.0 / GetSampleRate());
        playing_ = 1;
      }
      break;
    case kTimerRun:
      flag_timer_->enabled = true;
      ssBoardArmTimer(*flag_timer_, 1.0 / (rate_factor_ * kTimerUnit));
      break;
    case kTimerStop:
      timer_flag_ = 0;
      flag_timer_->enabled = false;
      break;
    case kStartHigh:
      start_ = static_cast<uint16_t>((start_ & 0x00FF) | data << 8);
      break;
    case kStartLow:
      start_ = static_cast<uint16_t>((start_ & 0xFF00) | data);
      break;
    case kValue:
      value_ = data;
      break;
    default:
      break;
  }
}

uint8_t MightyGuySampleChip::Read() const {
  switch (select_) {
    case kTimerStop: return timer_flag_ ? 1 : 0;
    case kValue: return value_;
    default: return registers_[select_];
  }
}

// The start address is 16 bits wide; the ROM sees its low 15.
void MightyGuySampleChip::OnSampleTimer() {
  // Stopping only drops playing_ and leaves the timer alone, so later expiries must end here.
  if (!playing_) return;
  const uint8_t sample = rom_[current_ & kAddressMask];
  dac_->WriteUnsigned8(sample);
  current_ = static_cast<uint16_t>((current_ + 1) & kAddressMask);
  if (sample == kEndByte) playing_ = 0;
}
