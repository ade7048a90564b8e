// The YMF288 wrapper: what the YMF288 drops, masks and reads back of the
// YM2608 traffic.
#include "sound/fm/ymf288.h"

namespace {

constexpr int kReadBack = 0x20;
constexpr int kMode = 0x27;
constexpr int kKey = 0x28;
constexpr int kSixChannels = 0x29;
constexpr int kIdentification = 0xFF;

bool is_prescaler(int reg) { return reg >= 0x2D && reg <= 0x2F; }

}  // namespace

ssYMF288::ssYMF288(int timer_a_id, int timer_b_id, int real_chip, bool slot_view,
                   const ssChipSettings& settings)
    : ssWrappedChip(ssYM2608::Create(timer_a_id, timer_b_id, real_chip, false, slot_view, SS_ENGINE_SETTING,
                                     settings, ssYM2608::kYMF288)) {
  name_ = "YMF288";
}

bool ssYMF288::Init(uint32_t clock, int output_rate) {
  clock_ = clock;
  const bool ok = chip_->Init(clock, output_rate, nullptr, 0, false, false);
  chip_->SetPartVolume(0, 0);
  chip_->SetPartVolume(1, kSsgPartVolume);
  chip_->SetPartVolume(2, 0);
  chip_->SetPartVolume(3, 0);
  return ok;
}

void ssYMF288::Write(int port, int data) {
  data &= 0xFF;
  switch (port & 3) {
    case 0:
      // Kept even for a prescaler address, which the inner chip never sees, so that the data write
      // after it can be recognised and dropped instead of landing in the register the inner chip
      // had selected before.
      latch1_ = uint8_t(data);
      part2_selected_ = false;
      // No prescaler on the YMF288.
      if (!is_prescaler(data)) chip_->Write(0, data);
      return;
    case 1:
      // The filters apply only when the last address came through port 0; after a port 2 address
      // the data passes on unchanged.
      if (!part2_selected_) {
        switch (latch1_) {
          // The data still goes on to the inner chip; 0x02 turns the mode on, 0x00 turns it off.
          case kReadBack: read_back_ = (data >> 1) & 1; break;
          case kMode: data &= 0x7F; break;  // no CSM mode
          case kSixChannels:
            six_channels_ = (data & 0x80) != 0;
            data &= 0x83;  // the six-channel bit and the timer interrupt enables
            break;
          default:
            if (is_prescaler(latch1_)) return;
            break;
        }
      }
      chip_->Write(1, data);
      return;
    case 2:
      latch2_ = uint8_t(data);
      part2_selected_ = true;
      chip_->Write(2, data);
      return;
    default:
      // No ADPCM unit (0x00-0x10), and part 2 only in six-channel mode.
      if (part2_selected_ && (latch2_ <= 0x10 || !six_channels_)) return;
      chip_->Write(3, data);
      return;
  }
}

uint8_t ssYMF288::Read(int port) {
  // The inner chip is read first in every case, so any effect of that read happens even where the
  // value is replaced below.
  const uint8_t v = chip_->Read(port);
  switch (port & 3) {
    case 1: {
      // Outside read-back mode the inner chip's answer stands, for register 0xFF too.
      if (!read_back_) return v;
      switch (latch1_) {
        case 0x0E: case 0x0F: return 0xFF;
        case 0x10: case 0x12: case 0x21: return 0;
        // Clears bits 4 and 5.
        case kMode: return v & 0xCF;
        case kKey: return v & 0x80;
        case kIdentification: return 2;
        default: {
          uint8_t b = 0;
          // Fetches one byte of the inner register image, starting at latch1_; b stays 0 if
          // nothing is copied.
          chip_->DumpRegisters(&b, 1, latch1_);
          return b;
        }
      }
    }
    // Keeps bits 0, 1, 6 and 7, so 0xFF reads as 0xC3.
    case 2: return v & 0xC3;
    case 3: return read_back_ && latch2_ == 0x10 ? v & 0xFE : v;
    default: return v;
  }
}
