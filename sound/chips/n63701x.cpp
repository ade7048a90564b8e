/*
 * Plays 8-bit sample streams from ROM banks into one mono buffer. Write either latches a voice's
 * parameter or triggers the voice, so the parameter has to come before the trigger. Trigger turns
 * it into a bank and a start position, and RenderVoice walks the stream from there to the end
 * mark.
 */
#include "sound/chips/n63701x.h"

#include <algorithm>
#include <cmath>

#include "sound/chips/channel_view.h"

namespace {

constexpr uint32_t kBankSize = 0x10000;
// A silence byte counts in units of 1.3 steps.
constexpr double kSilenceUnit = 1.3;
// Level shown while a sample plays.
constexpr int kShownLevel = 100;

}  // namespace

ssN63701X::ssN63701X(int type) : voices_(type == 1 ? 1 : 2) {
  name_ = "63701X";
  register_area_size_ = 0;
}

bool ssN63701X::Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size) {
  clock_ = clock;
  output_rate_ = output_rate;
  chip_rate_ = int(clock / 1000);
  // A clock below 1 kHz is held for the whole second.
  const double steps = chip_rate_ > 0 ? std::trunc(double(output_rate_) / chip_rate_ + 0.5)
                                      : double(output_rate_);
  // Whole output frames per stream byte: a 6 MHz clock gives chip_rate_ 6000, and 44100 / 6000 +
  // 0.5 = 7.85 is cut to 7.
  step_frames_ = unsigned(std::max(1.0, steps));
  for (int v = 0; v < kMaxVoices; ++v) {
    voice_[v] = Voice();
    chip_init_channel(info_[v], "DAC", v, "%s #%d", 1);
  }
  rom_.Set(rom, rom_size);
  SetMuteMask(0);
  return true;
}

ssChannelInfo* ssN63701X::GetChannelInfo(int channel) {
  return channel >= 0 && channel < voices_ ? &info_[channel] : nullptr;
}

void ssN63701X::SetMuteMask(uint64_t mask) {
  ssSoundChip::SetMuteMask(mask);
  for (int v = 0; v < kMaxVoices; ++v) voice_[v].muted = (mask >> v) & 1;
}

void ssN63701X::Trigger(int v, uint8_t data) {
  Voice& s = voice_[v];
  const int p = s.parameter;
  const int sample = p & 0x1F;
  // Sample 0 leaves the voice as it was, so one that is playing goes on.
  if (sample == 0) return;
  s.playing = true;
  s.bank = uint32_t((p >> 5) & 7) * kBankSize;
  // The head of each bank holds big-endian sample starts, sample 1 first.
  const uint64_t entry = s.bank + 2 * uint64_t(sample - 1);
  // Parameter 0x43 means sample 3 in bank 2, so the start is read from 0x20004 and 0x20005.
  s.position = uint32_t(rom_.At(entry)) << 8 | rom_.At(entry + 1);
  s.volume_index = data >> 6;
  s.silence = 0;
  info_[v].SetLevel(kShownLevel);
  info_[v].KeyOn();
}

void ssN63701X::Write(uint32_t address, uint8_t data) {
  // With one voice every address selects voice 0; with two, bit 10 alone decides.
  const int v = int((address >> 10) & 7) % voices_;
  if (address & 0x200)
    voice_[v].parameter = data;
  else
    Trigger(v, data);
}

void ssN63701X::RenderVoice(int v, int16_t* out, unsigned frames) {
  Voice& s = voice_[v];
  const int volume = kVolume[s.volume_index & 3];
  // Every slice starts on a step boundary.
  for (unsigned f = 0; f < frames; f += step_frames_) {
    const unsigned n = std::min(step_frames_, frames - f);
    if (s.silence) {
      --s.silence;
      continue;
    }
    const uint8_t b = rom_.At(s.bank + (s.position & 0xFFFF));
    ++s.position;
    if (b == kEndMark) {
      s.playing = false;
      info_[v].KeyOff();
      return;
    }
    if (b == kSilenceMark) {
      // The mark uses up this step and the count comes on top: a length byte of 10 gives 7 more
      // silent steps.
      s.silence = int(std::trunc(rom_.At(s.bank + (s.position & 0xFFFF)) / kSilenceUnit));
      ++s.position;
      continue;
    }
    // A muted voice has already taken its byte, so it keeps its place in the stream.
    if (s.muted) continue;
    const int level = (int(b) - 127) * volume;
    for (unsigned i = 0; i < n; ++i) out[f + i] = int16_t(out[f + i] + level);
  }
}

void ssN63701X::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  int16_t* out = static_cast<int16_t*>(outputs[0]);
  // Voices add into the buffer, so it has to start from silence.
  std::fill(out, out + frames, 0);
  for (int v = 0; v < voices_; ++v)
    if (voice_[v].playing) RenderVoice(v, out, frames);
}
