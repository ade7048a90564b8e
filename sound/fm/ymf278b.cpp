/*
 * Joins an inner FM chip and a wavetable core behind one numbering of ports, outputs, channels and
 * mute bits. Init derives the FM clock, then takes one of two core instances and registers the
 * ROM. Bus writes go to the FM part, the core or both, and wavetable data is also kept in a
 * register mirror from which the channel view is worked out. Render runs the core's stream
 * callback for outputs 0 and 1, or fills them with zeros when there is none, and hands later
 * outputs to the FM part.
 */
#include "sound/fm/ymf278b.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/chip_level.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/core_slots.h"
#include "sound/chips/register_image.h"
#include "sound/fm/ymf262.h"

namespace {

// Core instances in use.
ssCoreSlots<2> slots;
constexpr int kRom = 0;  // memory region of the wave ROM

// Tuning of the display by octave nibble (register 0x38-0x4F bits 4-7).
constexpr double kOctaveBase[16] = {439.75, 440.0,  440.25, 440.51, 440.76, 441.02, 441.27, 441.53,
                                    437.97, 437.97, 438.22, 438.48, 438.73, 438.98, 439.24, 439.49};
// Record pan by register pan value (0-7 towards the left, 8 off, 9-15 right).
constexpr uint8_t kPan[16] = {10, 11, 12, 13, 14, 16, 18, 19, 0, 1, 2, 3, 4, 6, 8, 9};

// Wavetable register groups of 24 slots from 0x08 on.
enum Group : int { kFrequencyLow = 1, kFrequencyHigh = 2, kLevel = 3, kKeyPan = 4 };

}  // namespace

ssYMF278B::ssYMF278B(int timer_a_id, int timer_b_id)
    : fm_(std::make_unique<ssYMF262>(timer_a_id, timer_b_id, ssYMF262::kModelYMF278B)) {
  register_area_size_ = kMirrorSize;
  name_ = "YMF278B";
}

ssYMF278B::~ssYMF278B() {
  // Dropped by hand so that the FM part is gone before the core is released; as a member it would
  // otherwise outlive this body.
  fm_.reset();
  ReleaseCore();
}

void ssYMF278B::ReleaseCore() {
  if (instance_ < 0) return;
  slots.Release(instance_, CHIP_TYPE_YMF278B, core_);
  core_ = nullptr;
  stream_slot_ = -1;
  instance_ = -1;
}

// ---- set-up ---------------------------------------------------------------------------

bool ssYMF278B::StartCore(uint32_t clock, int output_rate, uint8_t* rom, uint32_t rom_size) {
  // A repeated Init keeps the instance it already holds, so one chip can't use up both.
  if (instance_ < 0) instance_ = slots.Take();
  if (instance_ < 0) return false;
  if (core_) chip_stream_unregister(CHIP_TYPE_YMF278B, core_);  // a second Init starts afresh
  chip_start_context(output_rate);
  chip_region_set(kRom, rom, rom ? rom_size : 0);
  config_.region = kRom;
  chip_set_index(CHIP_TYPE_YMF278B);
  core_ = static_cast<ymf278b_chip_state*>(ssStartCore(ymf278b_info, instance_, clock, &config_));
  stream_slot_ = -1;
  // The stream callback is fetched by slot number, so this looks for the slot whose token is the
  // new core. With no core the loop is skipped and -1 makes Render write silence.
  for (int s = 0; s < CHIP_STREAM_SLOTS && core_; ++s)
    if (chip_token(CHIP_TYPE_YMF278B, s) == core_) stream_slot_ = s;
  return core_ != nullptr;
}

bool ssYMF278B::Init(uint32_t clock, int output_rate, uint8_t* rom, uint32_t rom_size, MemoryWrite memory_write,
                     MemoryRead memory_read) {
  clock_ = clock;
  // At 33,868,800 Hz this gives 14,318,180 Hz; at half that, 16,934,400 Hz, it gives 7,159,090 Hz.
  const double fm_clock = std::round(double(clock) / kStandardClock * kFmClock);
  fm_->Init(uint32_t(fm_clock), output_rate);
  // Filled before StartCore, which hands the core a pointer to this member.
  config_ = ymf278b_start_config{kRom, 0, memory_write, memory_read};
  const bool started = StartCore(clock, output_rate, rom, rom_size);
  for (int i = 0; i < kChannels; ++i) chip_init_channel(channels_[i], "YMF278B", i + 1, "%s PCM%d", 1, 0);
  SetMuteMask(0);
  return started;
}

// ---- bus ------------------------------------------------------------------------------------

void ssYMF278B::Write(int port, int data) {
  data &= 0xFF;
  switch (port & 7) {
    case 0: case 1: fm_->Write(port & 7, data); break;
    case 2:
      // Both parts must see the address as well as the data, or a port 3 write would reach a stale
      // register in one of them.
      ymf278b_write_control_b(core_, uint8_t(data));
      fm_->Write(2, data);
      break;
    case 3:
      ymf278b_write_data_b(core_, uint8_t(data));
      fm_->Write(3, data);
      break;
    case 4:
      ymf278b_write_control_c(core_, uint8_t(data));
      latch_ = uint8_t(data);
      break;
    case 5:
      ymf278b_write_data_c(core_, uint8_t(data));
      // Stored before UpdateView, which reads both frequency registers back from the mirror. The
      // 8-bit latch can't index past its 256 bytes.
      mirror_[latch_] = uint8_t(data);
      UpdateView(latch_, data);
      break;
    default: break;
  }
}

uint8_t ssYMF278B::Read(int port) {
  switch (port & 7) {
    case 0: case 1: case 2: case 3: return fm_->Read(port & 7);
    case 5: return ymf278b_read_data(core_);
    default: return 0;
  }
}

void ssYMF278B::SetIrqTarget(ssSoundDriver* driver, int id) { fm_->SetIrqTarget(driver, id); }
int ssYMF278B::OnTimerA() { return fm_->OnTimerA(); }
int ssYMF278B::OnTimerB() { return fm_->OnTimerB(); }

// ---- channel view -------------------------------------------------------------------------

void ssYMF278B::UpdateView(int reg, int data) {
  // Group 0 (0x08-0x1F) shows nothing, and below 0x08 the subtractions that follow would go
  // negative.
  if (reg < 0x20 || reg > 0xF7) return;
  // Register 0x52 is 74 past 0x08: remainder 2 is the slot, quotient 3 the level group.
  const int s = (reg - 0x08) % kChannels;
  ssChannelInfo& info = channels_[s];
  switch ((reg - 0x08) / kChannels) {
    case kFrequencyLow:
    case kFrequencyHigh: {
      // Ten bits: the top three from the register at 0x38 + s, the low seven from bits 1-7 of 0x20
      // + s, so a write to either recomputes the note. With 0x14 and 0x00, f is 512, o is 1 and
      // the note is trunc(7.02 + 57.5) = 64.
      const int f = ((mirror_[0x38 + s] << 7) | (mirror_[0x20 + s] >> 1)) & 0x3FF;
      const int o = mirror_[0x38 + s] >> 4;
      const double note = std::trunc(12.0 * std::log2((1024.0 + f) / 1024.0 * kOctaveBase[o] / 440.0) + 57.0 + 0.5);
      info.note = uint8_t(std::clamp(note, 0.0, 127.0));
      break;
    }
    // Bit 0 is dropped and the upper seven bits count downwards: 0x00 shows 127, 0xFF shows 0.
    case kLevel: chip_set_level_by_pan(info, 127 - (data >> 1)); break;
    case kKeyPan:
      info.pan = kPan[data & 0x0F];
      if (data & 0x80) info.KeyOn();
      else info.KeyOff();
      break;
    default: break;
  }
}

// ---- ssSoundChip ---------------------------------------------------------------------------

int ssYMF278B::GetOutputCount() { return fm_->GetOutputCount() + 2; }

ssOutputFormat ssYMF278B::GetOutputFormat(int output) {
  if (output == 0) return SS_OUTPUT_MONO32_LEFT;
  if (output == 1) return SS_OUTPUT_MONO32_RIGHT;
  return fm_->GetOutputFormat(output - 2);
}

void ssYMF278B::SetVolume(int output, int gain, int level) {
  if (output < 2) ssSoundChip::SetVolume(output, gain, level);
  else fm_->SetVolume(output - 2, gain, ssChipLevel(level) / 2);
}

int16_t ssYMF278B::GetVolume(int output, int gain) {
  return output < 2 ? ssSoundChip::GetVolume(output, gain) : fm_->GetVolume(output - 2, gain);
}

int ssYMF278B::GetChannelCount() { return kChannels + fm_->GetChannelCount(); }

ssChannelInfo* ssYMF278B::GetChannelInfo(int channel) {
  if (channel >= 0 && channel < kChannels) return &channels_[channel];
  return channel >= kChannels ? fm_->GetChannelInfo(channel - kChannels) : nullptr;
}

int ssYMF278B::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, kMirrorSize, dest, max_len, start);
}

// The wavetable in pieces the core's mix buffer holds, then the FM part.
void ssYMF278B::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || frames == 0) return;
  if (output_count >= 2 && outputs[0] && outputs[1]) {
    auto* left = static_cast<int32_t*>(outputs[0]);
    auto* right = static_cast<int32_t*>(outputs[1]);
    const chip_stream_update_fn update =
        core_ && stream_slot_ >= 0 ? chip_stream_callback(CHIP_TYPE_YMF278B, stream_slot_) : nullptr;
    if (!update) {
      std::fill(left, left + frames, 0);
      std::fill(right, right + frames, 0);
    }
    for (unsigned done = 0; update && done < frames;) {
      // A request of twice the limit plus 10 frames takes three updates, the last of 10 frames,
      // each writing where the one before stopped.
      const unsigned n = std::min<unsigned>(frames - done, YMF278B_MAX_SAMPLES);
      int32_t* piece[2] = {left + done, right + done};
      update(core_, 0, piece, int(n));
      done += n;
    }
  }
  if (output_count > 2) fm_->Render(outputs + 2, frames, output_count - 2);
}

void ssYMF278B::SetMuteMask(uint64_t mask) {
  ssSoundChip::SetMuteMask(mask);
  ymf278b_set_mute_mask(core_, uint32_t(mask & 0xFFFFFF));
  // Mask bit 24 becomes the FM part's bit 0.
  fm_->SetMuteMask(mask >> kChannels);
}
