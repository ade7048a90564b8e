/*
 * Plays PCM bytes queued by port writes: port 12 appends to the FIFO, Refill moves up to 32 bytes
 * at a time into the staging ring, Fetch decodes one source frame from there, and Convert
 * interpolates or averages the frames to the output rate. The other ports set the state this path
 * reads, such as the rate steps, DAC mode, volume and play bit. Refill also tests the FIFO level
 * and raises the interrupt flag, which the timer callback then reports. Init comes before Render,
 * because step_ starts at 0 and Render takes that as silence.
 */
#include "sound/chips/pc98_86pcm.h"

#include <algorithm>

#include "sound/chips/channel_view.h"
#include "sound/chips/register_image.h"

namespace {

// FIFO control bits.
enum : uint8_t {
  kRateBits = 0x07,
  kFifoReset = 0x08,
  kIrqEnable = 0x10,
  kThresholdSelect = 0x20,  // DAC writes set the interrupt threshold
  kPlay = 0x80,
};
constexpr uint8_t kIrqFlag = 0x10;

// DAC modes (bits 4-6): sample width, sides, and the bytes-shift of the
// timer period.
struct DacMode {
  int bytes;     // per source frame, 0 when the mode plays nothing
  bool wide;     // 16-bit samples
  bool left, right;
  int shift;
};
constexpr DacMode kModes[8] = {
    {0, true, false, false, 1}, {2, true, false, true, 1}, {2, true, true, false, 1}, {4, true, true, true, 2},
    {0, false, false, false, 0}, {1, false, false, true, 0}, {1, false, true, false, 0}, {2, false, true, true, 1},
};

constexpr int kStatusWords = 16;  // view offset of the status words

}  // namespace

ss86PCM::ss86PCM(int timer_id) : timer_(std::make_unique<ssTimer>(timer_id)) {
  timer_->enabled = true;
  timer_->fire_callback = &ss86PCM::FireWhileFlagged;
  timer_->fire_context = this;
  channel_.Reset();
  channel_.decay = 1;
}

// The timer is declared first and would be destroyed last; the reset ends it while the members its
// callback reads still exist.
ss86PCM::~ss86PCM() { timer_.reset(); }

bool ss86PCM::FireWhileFlagged(void* context) { return static_cast<ss86PCM*>(context)->irq_flag_ != 0; }

bool ss86PCM::Init(int output_rate) {
  output_rate_ = output_rate;
  name_ = "PC-9801-86 PCM";
  if (output_rate_ > 0) {
    // The table holds eight times the sample rate, so 128 stands for 1024 / 8 and 8192 for 1024 x
    // 8. Entry 0 at 44100 Hz output gives 1024 for both steps.
    step_ = 128 * kRateTable[0] / output_rate_;
    inverse_step_ = int(int64_t(output_rate_) * 8192 / kRateTable[0]);
  }
  UpdateTimerPeriod();
  timer_->due = timer_->current + timer_->period;
  chip_init_channel_label(channel_, "PC-9801-86 PCM", 1, 0);
  SetMuteMask(0);
  return true;
}

void ss86PCM::SetRate(int code) {
  if (output_rate_ <= 0) return;
  step_ = kRateTable[code] * 128 / output_rate_;
  inverse_step_ = int(int64_t(output_rate_) * 8192 / kRateTable[code]);
}

// (1024 >> (s + 1)) / rate-table entry seconds.
void ss86PCM::UpdateTimerPeriod() {
  // For a mode that plays, this is the time 64 bytes last: 16-bit stereo at 44100 Hz gives 128 /
  // 352800 s, which is 16 frames of 4 bytes.
  timer_->period = double(1024 >> (kModes[Mode()].shift + 1)) / double(kRateTable[control_ & kRateBits]);
}

void ss86PCM::ClearConversion() {
  phase_ = 0;
  side_[0] = side_[1] = Side{};
}

void ss86PCM::Write(uint32_t port, uint8_t data) {
  port &= 15;
  view_[port] = data;
  switch (port) {
    case 0: latch_ = data; break;
    case 6:
      // Only a top-bit pattern of 101 sets the volume. 0xA0 gives level 16 and multiplier 32, 0xAE
      // gives 2 and 4, and 0xAF gives silence.
      if ((data & 0xE0) == 0xA0) {
        const int v = 15 - (data & 15);
        volume_level_ = v ? v + 1 : 0;
        multiplier_ = 2 * volume_level_;
      }
      break;
    case 8: {
      const uint8_t changed = control_ ^ data;
      control_ = data;
      // The reset acts on the rising edge only and empties the FIFO; bytes already in the staging
      // ring stay there.
      if ((changed & kFifoReset) && (data & kFifoReset)) fifo_count_ = 0;
      if ((changed & kIrqEnable) && !(data & kIrqEnable)) irq_flag_ = 0;
      if (changed & kRateBits) {
        SetRate(data & kRateBits);
        UpdateTimerPeriod();
      }
      if (changed & kPlay) {
        if (data & kPlay)
          Refill();
        else
          channel_.KeyOff();
      }
      break;
    }
    case 10:
      if (control_ & kThresholdSelect) {
        // The range is 128 to 32768 bytes, the full FIFO. The DAC mode keeps its value on this
        // path.
        threshold_ = data * 128 + 128;
      } else {
        const uint8_t changed = dac_ ^ data;
        dac_ = data;
        if (changed & 0x70) {
          UpdateTimerPeriod();
          ClearConversion();
        }
      }
      break;
    case 12:
      // When the FIFO is full this index equals fifo_pos_, so the new byte replaces the oldest one
      // and the start has to move on.
      fifo_[(fifo_pos_ + fifo_count_) % kFifoSize] = data;
      if (fifo_count_ == kFifoSize)
        fifo_pos_ = (fifo_pos_ + 1) % kFifoSize;  // the oldest byte is lost
      else
        ++fifo_count_;
      break;
    default: break;
  }
}

uint8_t ss86PCM::Read(uint32_t port) {
  switch (port & 15) {
    case 0: return uint8_t((latch_ & 1) | 0x40);
    case 6:
      // Reading has a side effect: bit 0 flips on each read, whatever the FIFO holds.
      read_toggle_ ^= 1;
      if (fifo_count_ == 0) return uint8_t(read_toggle_ | 0x40);
      if (fifo_count_ == kFifoSize) return uint8_t(read_toggle_ | 0x80);
      return read_toggle_;
    // Bit 4 reads back as the interrupt flag, not as the enable bit that was written.
    case 8: return uint8_t((control_ & 0xEF) | irq_flag_);
    case 10: return dac_;
    default: return 0;
  }
}

void ss86PCM::Refill() {
  const int n = std::min(kStagingSize - staging_count_, fifo_count_);
  if (n == 0) return;
  // The level is tested as it will be after the move: threshold 128 with 150 bytes queued and 32
  // taken leaves 118, so the flag rises.
  if (fifo_count_ - n < threshold_ && (control_ & kThresholdSelect)) irq_flag_ = kIrqFlag;
  for (int k = 0; k < n; ++k)
    staging_[(staging_pos_ + staging_count_ + k) % kStagingSize] = fifo_[(fifo_pos_ + k) % kFifoSize];
  fifo_pos_ = (fifo_pos_ + n) % kFifoSize;
  fifo_count_ -= n;
  staging_count_ += n;
  channel_.KeyOn();
  channel_.SetLevel(volume_level_ * 8);
}

// Takes the next source frame from the staging ring; false (and the
// converter reset) when the data ran out.
bool ss86PCM::Fetch() {
  const DacMode& m = kModes[Mode()];
  if (staging_count_ < m.bytes && (control_ & kPlay)) Refill();
  // Bytes of an incomplete frame stay in the ring and are completed by a later refill.
  if (m.bytes == 0 || staging_count_ < m.bytes) {
    ClearConversion();
    return false;
  }
  const auto take = [this] {
    const uint8_t b = staging_[staging_pos_];
    staging_pos_ = (staging_pos_ + 1) % kStagingSize;
    --staging_count_;
    return b;
  };
  const int sides = (m.left && m.right) ? 2 : 1;
  for (int s = 0; s < sides; ++s) {
    int v;
    if (m.wide) {
      // The high byte comes first in the stream; taking it in its own statement fixes the order of
      // the two calls.
      const uint8_t high = take();
      v = int16_t(uint16_t(high << 8 | take()));
    } else {
      // Multiplying by 257 repeats the byte in both halves, so 0x7F becomes 0x7F7F and 0x80
      // becomes -32640.
      v = int16_t(uint16_t(take() * 257));
    }
    side_[s].previous = side_[s].current;
    side_[s].current = v;
  }
  return true;
}

void ss86PCM::Convert(int16_t* out, unsigned frames) {
  const DacMode& m = kModes[Mode()];
  const bool stereo = m.left && m.right;
  const int sides = stereo ? 2 : 1;
  const int64_t mult = multiplier_;
  const auto put = [&](unsigned i, int s, int64_t value) {
    const int16_t v = int16_t(std::clamp<int64_t>((value * mult) >> 15, -32768, 32767));
    if (stereo)
      out[2 * i + s] = v;
    else
      out[2 * i + (m.left ? 0 : 1)] = v;
  };
  for (unsigned i = 0; i < frames; ++i) {
    if (step_ < 1024) {
      if (phase_ < 0) {
        phase_ += 1024;
        // Leaving early is enough when data runs out, since Render has already zeroed the rest of
        // the block.
        if (!Fetch()) return;
      }
      for (int s = 0; s < sides; ++s)
        put(i, s, int64_t(phase_) * side_[s].previous + int64_t(1024 - phase_) * side_[s].current);
      phase_ -= step_;
    } else {
      // Average the source samples that fall into this output frame.
      int64_t sum[2];
      // A phase at or below 0 is the share of the current sample the last output frame left
      // unused. With inverse_step_ 768, the first frame is 768 A + 256 B and leaves -512, so the
      // next starts with 512 B. The weights add up to 1024.
      for (int s = 0; s < sides; ++s) sum[s] = -int64_t(phase_) * side_[s].current;
      phase_ += 1024;
      for (;;) {
        if (!Fetch()) return;
        if (inverse_step_ >= phase_) break;
        phase_ -= inverse_step_;
        for (int s = 0; s < sides; ++s) sum[s] += int64_t(inverse_step_) * side_[s].current;
      }
      for (int s = 0; s < sides; ++s) put(i, s, sum[s] + int64_t(side_[s].current) * phase_);
      phase_ -= inverse_step_;
    }
  }
}

void ss86PCM::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  int16_t* out = static_cast<int16_t*>(outputs[0]);
  // Mono modes write one side only, so the other side relies on this fill.
  std::fill(out, out + 2 * size_t(frames), int16_t(0));
  if (!(control_ & kPlay) || step_ == 0) return;
  if (!(GetMuteMask() & 1)) {
    Convert(out, frames);
    return;
  }
  // Muted: the FIFO drains at the same pace, into a scratch block.
  int16_t scratch[2 * kMuteBlock];
  for (unsigned done = 0; done < frames;) {
    const unsigned n = std::min<unsigned>(kMuteBlock, frames - done);
    std::fill(scratch, scratch + 2 * n, int16_t(0));
    Convert(scratch, n);
    done += n;
  }
}

int ss86PCM::DumpRegisters(uint8_t* dest, int max_len, int start) {
  const uint16_t words[4] = {uint16_t(fifo_pos_ & 0x7FFF), uint16_t(fifo_count_), uint16_t(staging_pos_ & 31),
                             uint16_t(staging_count_)};
  for (int w = 0; w < 4; ++w) {
    view_[kStatusWords + 2 * w] = uint8_t(words[w]);
    view_[kStatusWords + 2 * w + 1] = uint8_t(words[w] >> 8);
  }
  return chip_dump_image(view_, kViewSize, dest, max_len, std::min(start, kViewSize));
}
