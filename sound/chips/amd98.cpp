/*
 * Generates three PSGs with tones, noise and envelopes, and sums them into one stereo buffer.
 * Register writes are turned at once into counter steps, volume pointers and display records;
 * Render then works through each PSG in blocks that end at its envelope steps, with eight
 * sub-steps to a frame. A tone that follows the envelope points at env_volume of its own PSG, so a
 * Psg must not be copied while in use. The three PSGs share one random state. Init must run before
 * rendering, since it sets the volume pointers.
 */
#include "sound/chips/amd98.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "sound/chips/channel_view.h"
#include "sound/chips/register_image.h"

namespace {

// Envelope modes by shape (register 13).
constexpr uint8_t kShapeModes[16] = {16, 16, 16, 16, 31, 31, 31, 31, 64, 16, 0, 48, 79, 63, 15, 31};
// The low four bits are XORed with a step that runs from 15 to 0. Shape 13 has mode 0x3F: the
// level rises and then holds at 15. Shape 10 has mode 0: it falls, then flips the mask and rises,
// and so on.
constexpr uint8_t kModeMask = 0x0F, kModeHold = 0x10, kModeHoldHigh = 0x20, kModeRepeat = 0x40;

// Tied to the 8-bit noise pattern, in which bit k belongs to sub-step k.
constexpr int kSubSteps = 8;
constexpr int kEnvelopeClock = 125000;  // envelope period units per second
constexpr int kMinimumPeriod = 9;       // periods up to this stop the tone counter
constexpr uint8_t kPans[3] = {19, 10, 1};
constexpr uint8_t kMasks[3] = {ssAMDSSG::kNoLeft, 0, ssAMDSSG::kNoRight};

// PSG C strobes on PSG B register 15 (the previous value AND 0xC2).
constexpr uint8_t kStrobeAddress = 0x42;
constexpr uint8_t kStrobeData = 0x40;

void show_off(ssChannelInfo& info) { info.KeyOff(); }

}  // namespace

bool ssAMDSSG::Init(uint32_t clock, int output_rate) {
  clock_ = clock;
  name_ = "AMD-98";
  output_rate_ = output_rate;
  // Worked out before the register writes below, which use it together with the output rate, the
  // click length and the note table.
  frequency_base_ = int32_t(double(clock) / (16.0 * output_rate_) * 131072.0);
  click_length_ = uint16_t(std::max(1, 2 * output_rate_ / 11025));
  notes_[0] = 127;
  for (int i = 1; i < kNoteTableSize; ++i) {
    const uint32_t q = clock / (8u * uint32_t(i));
    // q is twice the tone frequency, so 57 is note 69 less an octave, and 0.5 rounds: a 440 Hz
    // tone has q = 880 and gives 69. A q of 0 would have no logarithm.
    notes_[i] = q ? uint8_t(std::clamp(int(std::trunc(12.0 * std::log2(q / 440.0) + 57.5)), 0, 127)) : 0;
  }
  for (Psg& p : psg_) {
    p = Psg{};
    for (Tone& t : p.tone) t.volume = &kVolumeTable[0];
    for (int r = 0; r < 16; ++r) {
      // 0xBF turns tones and noise off. Register 15 starts with bit 0 high, and 0xFF AND 0xC2
      // matches neither strobe, so the first falling edge on PSG B does nothing to PSG C.
      const uint8_t v = r == 7 ? 0xBF : (r >= 14 ? 0xFF : 0);
      if (r < 14)
        WriteRegister(p, r, v);
      else
        p.regs[r] = v;
    }
    for (int c = 0; c < kTones; ++c) {
      p.tone[c].mask = kMasks[c];
      chip_init_channel(p.records[c], "AY-3-8910", c, "%s #%d", 1, 0);
      p.records[c].pan = kPans[c];
    }
  }
  c_address_ = 0;
  // The fresh tones carry no kMuted bit, and SetMuteMask toggles by difference, so the stored mask
  // must start at 0 too.
  stored_mask_ = 0;
  ssSoundChip::SetMuteMask(0);
  return true;
}

void ssAMDSSG::WriteRegister(Psg& p, int r, uint8_t d) {
  p.regs[r] = d;
  if (r <= 5) {
    const int c = r >> 1;
    const int period = (p.regs[2 * c] | p.regs[2 * c + 1] << 8) & 0xFFF;
    Tone& t = p.tone[c];
    if (period > kMinimumPeriod) {
      // If clock / (16 x rate) is 1, the base is 131072 and period 16 gives 8192 << 12 = 2^25.
      // Eight steps a frame wrap the 32-bit counter in 16 frames.
      t.frequency = (frequency_base_ / period) << 12;
    } else {
      t.frequency = 0;
      // A counter held at 0 counts as high, so such a tone gives a steady positive level.
      t.counter = 0;
    }
    p.records[c].note = notes_[period];
  } else if (r == 6) {
    // Noise period 0 counts as 1, which also avoids a division by zero.
    const int n = (d & 31) ? (d & 31) : 1;
    p.noise_frequency = (frequency_base_ / n) << 12;
  } else if (r == 7) {
    p.mixer = uint8_t(~d);
    p.noise_click = click_length_;
    for (int c = 0; c < kTones; ++c)
      if ((d & (9 << c)) == (9 << c)) show_off(p.records[c]);
  } else if (r <= 10) {
    const int c = r - 8;
    Tone& t = p.tone[c];
    t.volume = (d & 0x10) ? &p.env_volume : &kVolumeTable[d & 15];
    t.click = click_length_;
    p.noise_click = click_length_;
    const uint8_t off = p.regs[7];
    ssChannelInfo& info = p.records[c];
    // Returns after the volume and clicks are set, so a channel that is switched off still clicks
    // but its display record stays as it is.
    if ((off & (9 << c)) == (9 << c)) return;
    if (off & (1 << c)) info.note = uint8_t(67 - (p.regs[6] & 31));
    if (d & 0x10) {
      info.SetLevel(127);
      info.KeyOn();
    } else if (d & 15) {
      info.SetLevel((d & 15) * 8);
      info.KeyOn();
    } else {
      info.SetLevel(0);
      info.KeyOff();
    }
  } else if (r <= 12) {
    // The 64-bit product is needed, as 65535 x 44100 exceeds 32 signed bits. Period 1000 at 44100
    // Hz gives 352 frames; the minimum of 1 keeps RenderPsg moving forward.
    p.env_period = std::max(1, int((p.regs[12] << 8 | p.regs[11]) * int64_t(output_rate_) / kEnvelopeClock));
  } else if (r == 13) {
    // StepEnvelope decrements first, so 16 makes the first step 15, and the zero countdown makes
    // it happen before the next frame is rendered.
    p.env_step = 16;
    p.env_countdown = 0;
    p.env_mode = kShapeModes[d & 15];
    for (int c = 0; c < kTones; ++c) {
      if (p.regs[8 + c] & 0x10) {
        p.records[c].SetLevel(127);
        p.records[c].KeyOn();
      }
    }
  }
}

void ssAMDSSG::WriteA(uint32_t reg, uint8_t data) {
  if (reg <= 13)
    WriteRegister(psg_[0], int(reg), data);
  else if (reg == 15)
    psg_[0].regs[15] = data;
}

void ssAMDSSG::WriteB(uint32_t reg, uint8_t data) {
  if (reg <= 13) {
    WriteRegister(psg_[1], int(reg), data);
    return;
  }
  if (reg != 15) return;
  // A falling bit 0 strobes PSG C with PSG A's latch.
  const uint8_t previous = psg_[1].regs[15];
  // If register 15 held 0x43, writing 0x42 latches the address; if it held 0x41, writing 0x40
  // writes the data. A latched address of 14 or more makes data strobes do nothing.
  if ((previous & 1) && !(data & 1)) {
    const uint8_t latch = psg_[0].regs[15];
    if ((previous & 0xC2) == kStrobeAddress)
      c_address_ = latch;
    else if ((previous & 0xC2) == kStrobeData && c_address_ < 14)
      WriteRegister(psg_[2], c_address_, latch);
  }
  psg_[1].regs[15] = data;
}

uint8_t ssAMDSSG::ReadA(uint32_t reg) const { return reg < 16 ? psg_[0].regs[reg] : 255; }
uint8_t ssAMDSSG::ReadB(uint32_t reg) const { return reg < 16 ? psg_[1].regs[reg] : 255; }

ssChannelInfo* ssAMDSSG::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kChannels ? &psg_[channel / 3].records[channel % 3] : nullptr;
}

int ssAMDSSG::DumpRegisters(uint8_t* dest, int max_len, int start) {
  uint8_t image[16 * kPsgs];
  for (int n = 0; n < kPsgs; ++n) std::copy(psg_[n].regs, psg_[n].regs + 16, image + 16 * n);
  return chip_dump_image(image, int(sizeof(image)), dest, max_len, start);
}

void ssAMDSSG::SetMuteMask(uint64_t mask) {
  const uint64_t changed = stored_mask_ ^ mask;
  // Toggling just the changed bits leaves the left and right bits of the mask alone.
  for (int i = 0; i < kChannels; ++i)
    if ((changed >> i) & 1) psg_[i / 3].tone[i % 3].mask ^= kMuted;
  stored_mask_ = mask;
  ssSoundChip::SetMuteMask(mask);
}

uint32_t ssAMDSSG::NextRandom() {
  // A state of 0 would stay 0 for good; a nonzero seed never gets there.
  uint32_t x = random_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return random_ = x;
}

void ssAMDSSG::StepEnvelope(Psg& p) {
  --p.env_step;
  if (p.env_step >= 0) {
    p.env_countdown = p.env_period;
    // In a holding mode env_step stays negative once it drops below 0, which tells RenderPsg that
    // the envelope stands.
    p.env_level = uint8_t((p.env_step ^ p.env_mode) & 15);
  } else if (p.env_mode & kModeHold) {
    p.env_level = (p.env_mode & kModeHoldHigh) ? 15 : 0;
  } else {
    p.env_step = 15;
    if (!(p.env_mode & kModeRepeat)) p.env_mode ^= kModeMask;
    p.env_countdown = p.env_period;
    p.env_level = uint8_t((15 ^ p.env_mode) & 15);
  }
  p.noise_click = click_length_;
  for (int c = 0; c < kTones; ++c)
    if (p.tone[c].volume == &p.env_volume) p.tone[c].click = click_length_;
  p.env_volume = kVolumeTable[p.env_level];
}

void ssAMDSSG::RenderFrames(Psg& p, int32_t* out, int frames, int& pattern) {
  const bool any_noise = p.mixer & 0x38;
  for (int i = 0; i < frames; ++i) {
    if (any_noise) {
      for (int k = 0; k < kSubSteps; ++k) {
        const uint32_t old = p.noise_counter;
        p.noise_counter -= uint32_t(p.noise_frequency);
        // The counter runs down, so a larger signed value means it wrapped, and a new random bit
        // is drawn.
        if (int32_t(p.noise_counter) > int32_t(old)) p.noise_value = int(NextRandom() & 0x100);
        // The new bit enters at bit 7 and older ones move down, so after eight sub-steps bit 0 is
        // the earliest.
        pattern = (pattern + p.noise_value) >> 1;
      }
    }
    for (int c = 0; c < kTones; ++c) {
      Tone& t = p.tone[c];
      const int v = *t.volume;
      if (v == 0) continue;
      const bool tone = p.mixer & (1 << c);
      const bool noise = p.mixer & (8 << c);
      int s = 0;
      if (!tone && !noise) {
        if (t.click > 0) {
          --t.click;
          // Worth eight sub-steps at the high level, the same peak as a tone.
          s = 8 * v;
        }
      } else if (tone && !noise) {
        for (int k = 0; k < kSubSteps; ++k) {
          t.counter += uint32_t(t.frequency);
          s += int32_t(t.counter) >= 0 ? v : -v;
        }
      } else if (!tone) {
        // The count of 0 to 8 set bits maps to -8v to 8v, the range of a tone.
        s = v * 2 * (std::popcount(unsigned(pattern & 0xFF)) - 4);
      } else {
        for (int k = 0; k < kSubSteps; ++k) {
          t.counter += uint32_t(t.frequency);
          s += (int32_t(t.counter) >= 0 && ((pattern >> k) & 1)) ? v : -v;
        }
      }
      if (!(t.mask & (kNoLeft | kMuted))) out[2 * i] += s;
      if (!(t.mask & (kNoRight | kMuted))) out[2 * i + 1] += s;
    }
  }
}

// Blocks end at the envelope steps; a PSG with every tone and noise off
// renders only its click frames.
void ssAMDSSG::RenderPsg(Psg& p, int32_t* out, unsigned frames) {
  // Starting at 0 for each call loses nothing, as one frame of noise replaces all eight bits.
  int pattern = 0;
  unsigned done = 0;
  while (done < frames) {
    const bool envelope_runs = p.env_step >= 0;
    if (envelope_runs && p.env_countdown <= 0) {
      StepEnvelope(p);
      continue;
    }
    int block = int(frames - done);
    if (envelope_runs) block = std::min(block, p.env_countdown);
    int rendered = block;
    if (!(p.mixer & 0x3F)) {
      rendered = std::clamp(p.noise_click, 0, block);
      p.noise_click -= rendered;
    }
    RenderFrames(p, out + 2 * done, rendered, pattern);
    // Advances by the whole block even when fewer frames were rendered; the rest keeps what the
    // buffer already holds.
    done += unsigned(block);
    if (envelope_runs) {
      p.env_countdown -= block;
      if (p.env_countdown == 0) StepEnvelope(p);
    }
  }
}

void ssAMDSSG::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  int32_t* out = static_cast<int32_t*>(outputs[0]);
  std::fill(out, out + 2 * size_t(frames), 0);
  for (Psg& p : psg_) RenderPsg(p, out, frames);
}
