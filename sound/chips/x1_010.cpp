/*
 * Mixes voices whose registers, waveforms and envelopes share one RAM. Write stores bytes there
 * and keeps the channel display in step; Render reads the registers afresh on each call and hands
 * every keyed voice to the PCM path, which plays ROM samples, or to the wavetable path, which
 * loops a waveform under an envelope. Both add into buffers that Render has cleared, keep their
 * place in position_ between calls, and call Stop at the end of a sample or of a one-shot
 * envelope.
 */
#include "sound/chips/x1_010.h"

#include <algorithm>
#include <cmath>

#include "platform/message_box.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/register_image.h"

namespace {

// Voice registers (voice v at 8v + r). PCM voices use register 1 for the
// volumes, 4 and 5 for the start and end blocks; wavetable voices use 1 for
// the waveform, 3 for the frequency high byte, 4 for the envelope rate and 5
// for the envelope.
enum : int {
  kRegFlags = 0,
  kRegVolumeOrWave = 1,
  kRegFrequency = 2,
  kRegFrequencyHigh = 3,
  kRegStartOrEnvelopeRate = 4,
  kRegEndOrEnvelope = 5,
};

// Wavetable and envelope rates: clock / 128 / 1024 / 4 steps per second
// per unit of the frequency register.
constexpr double kTableDivider = 128.0 * 1024.0 * 4.0;

}  // namespace

ssX1_010::ssX1_010() {
  name_ = "X1-010";
  register_area_size_ = kRamSize;
}

bool ssX1_010::Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size, uint32_t address_xor) {
  output_rate_ = output_rate;
  clock_ = clock;
  rom_.Set(rom, rom_size);
  address_xor_ = address_xor;
  for (auto& p : position_) p = Position();
  for (int v = 0; v < kVoices; ++v) {
    ram_[8 * v + kRegFrequency] = 4;
    chip_init_channel(info_[v], "X1-010", v, "%s #%d", 1);
  }
  const double c = double(clock);
  build_period_note_table(notes_, 4096, [c](int i) { return c * i / 8192.0 / 1024.0; });
  SetMuteMask(0);
  return true;
}

ssOutputFormat ssX1_010::GetOutputFormat(int output) {
  if (output < 0 || output > 1) return SS_OUTPUT_NONE;
  if (mono_) return SS_OUTPUT_MONO32;
  return output == 0 ? SS_OUTPUT_MONO32_LEFT : SS_OUTPUT_MONO32_RIGHT;
}

ssChannelInfo* ssX1_010::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kVoices ? &info_[channel] : nullptr;
}

int ssX1_010::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(ram_, kRamSize, dest, max_len, start);
}

void ssX1_010::WriteFlags(int v, uint8_t data) {
  const uint8_t flags = ram_[8 * v + kRegFlags];
  // A change of the key bit restarts the voice; rewriting it does not.
  if ((data ^ flags) & kKeyOn) position_[v] = Position();
  if ((data ^ flags) & kWavetable) {
    info_[v].pan = 10;
    info_[v].KeyOff();
  }
  if (data & kKeyOn)
    info_[v].KeyOn();
  else
    info_[v].KeyOff();
  // Bits 3-7 (the frequency halving bit among them) are reported.
  if (data & 0xF8) plat::debug_output("X1_010 unknown bit!!\n");
}

void ssX1_010::Write(uint32_t address, uint8_t data) {
  const uint32_t a = address ^ address_xor_;
  const uint32_t v = a / 8, r = a % 8;
  if (v < uint32_t(kVoices)) {
    const uint8_t* regs = ram_ + 8 * v;
    const bool wavetable = regs[kRegFlags] & kWavetable;
    ssChannelInfo& c = info_[v];
    switch (r) {
      case kRegFlags:
        WriteFlags(int(v), data);
        break;
      case kRegVolumeOrWave:
        // Here the byte is a waveform number, not a volume; wavetable levels come from
        // ShowEnvelope during Render.
        if (wavetable) break;
        if (mono_) {
          c.SetLevel(((data >> 4) + (data & 0xF)) * 8);
        } else {
          chip_set_pan_from_levels(c, data >> 4, data & 0xF, 16);
          c.SetLevels(data & 0xF0, (data << 4) & 0xFF);
        }
        break;
      case kRegFrequency:
        // Both indexes stay inside the 4096 notes: a 16-bit frequency shifted right by 4 reaches
        // 4095 at most, and the five PCM bits shifted left by 4 reach 496.
        c.note = wavetable ? notes_[((regs[kRegFrequencyHigh] << 8) + data) >> 4]
                           : notes_[(data & 0x1F) << 4];
        break;
      case kRegFrequencyHigh:
        if (wavetable) c.note = notes_[((data << 8) + regs[kRegFrequency]) >> 4];
        break;
      case kRegStartOrEnvelopeRate:
      case kRegEndOrEnvelope:
        break;
      default:
        if (data) plat::debug_output("X1_010 illegal case!!\n");
        break;
    }
  }
  // Stored last because WriteFlags compares the new byte with the one still in RAM; if it were
  // stored first, no key change would be seen and the voice would not restart.
  ram_[a & (kRamSize - 1)] = data;
}

void ssX1_010::Stop(int v) {
  // With the bit cleared in RAM, Render passes the voice over, and the next write that sets the
  // key bit counts as a change and restarts it from the beginning.
  ram_[8 * v + kRegFlags] &= uint8_t(~kKeyOn);
  info_[v].KeyOff();
}

void ssX1_010::RenderPcm(int v, int32_t* left, int32_t* right, unsigned frames, bool muted) {
  const uint8_t* regs = ram_ + 8 * v;
  const int d = (regs[kRegFlags] & kHalfFrequency) ? 1 : 0;
  const int lvol = (regs[kRegVolumeOrWave] >> 4) * 2;
  const int rvol = (regs[kRegVolumeOrWave] & 0xF) * 2;
  // Register 4 = 2 with register 5 = 0xFC plays blocks 2 and 3, since 256 - 252 = 4 is the first
  // block left out.
  const uint64_t start = uint64_t(kPcmBlock) * regs[kRegStartOrEnvelopeRate];
  // The voice stops at block 256 - register 5 or at the end of the ROM.
  const uint64_t end = std::min<uint64_t>(uint64_t(kPcmBlock) * (256 - regs[kRegEndOrEnvelope]),
                                          rom_.size);
  // At 16 MHz a frequency of 4 gives 7812.5 samples per second, about 0.163 per frame at 48000 Hz;
  // the fraction kept in the position repeats a ROM byte until the next one is due.
  const double step = double(regs[kRegFrequency] >> d) * clock_ / 8192.0 / output_rate_;
  double& position = position_[v].sample;
  for (unsigned i = 0; i < frames; ++i) {
    const uint64_t address = start + uint64_t(position);
    // Tested before the read, so no byte past the ROM is fetched. An empty ROM makes end 0 and
    // stops the voice on its first frame.
    if (address >= end) {
      Stop(v);
      return;
    }
    if (!muted) {
      const int s = int8_t(rom_.data[address]);
      left[i] += s * lvol;
      right[i] += s * rvol;
    }
    // Muted voices advance too, so they end on time and come back at the right place when unmuted.
    position += step;
  }
}

void ssX1_010::ShowEnvelope(int v, int l, int r) {
  ssChannelInfo& c = info_[v];
  if (mono_) {
    c.SetLevel((l + r) * 8);
  } else {
    chip_set_pan_from_levels(c, l, r, 16);
    c.SetLevels(l * 16, r * 16);
  }
}

void ssX1_010::RenderWavetable(int v, int32_t* left, int32_t* right, unsigned frames,
                               bool muted) {
  const uint8_t* regs = ram_ + 8 * v;
  const int d = (regs[kRegFlags] & kHalfFrequency) ? 1 : 0;
  // 32 waveforms fill the upper 4 KB; the waveform number wraps there.
  const uint8_t* wave = ram_ + kWaveBase + kTableSteps * (regs[kRegVolumeOrWave] & 0x1F);
  const uint8_t* envelope = ram_ + kTableSteps * (regs[kRegEndOrEnvelope] & 0x1F);
  const int frequency = ((regs[kRegFrequencyHigh] << 8) + regs[kRegFrequency]) >> d;
  const double wave_step = frequency * double(clock_) / kTableDivider / output_rate_;
  const double envelope_step =
      regs[kRegStartOrEnvelopeRate] * double(clock_) / kTableDivider / output_rate_;
  Position& p = position_[v];
  // No nibble equals -1, so the first frame of each call reports its levels; after that just the
  // changes do.
  int shown_l = -1, shown_r = -1;
  for (unsigned i = 0; i < frames; ++i) {
    const int64_t e_step = int64_t(p.envelope);
    // p.envelope grows without wrapping, so a one-shot voice can tell that its first pass is over.
    // Other voices repeat the table through the mask below, which needs kTableSteps to be a power
    // of two.
    if ((regs[kRegFlags] & kOneShot) && e_step >= kTableSteps) {
      Stop(v);
      break;
    }
    const uint8_t e = envelope[e_step & (kTableSteps - 1)];
    const int l = e >> 4, r = e & 0xF;
    if (!muted) {
      const int s = int8_t(wave[int64_t(p.sample) & (kTableSteps - 1)]);
      // Twice the nibble, the same scale as the PCM volumes, so a voice adds at most 128 x 30 =
      // 3840 in size to each side.
      left[i] += 2 * s * l;
      right[i] += 2 * s * r;
    }
    if (l != shown_l || r != shown_r) {
      ShowEnvelope(v, l, r);
      shown_l = l, shown_r = r;
    }
    p.sample += wave_step;
    p.envelope += envelope_step;
  }
}

void ssX1_010::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 2 || !outputs[0] || !outputs[1]) return;
  int32_t* left = static_cast<int32_t*>(outputs[0]);
  int32_t* right = static_cast<int32_t*>(outputs[1]);
  std::fill(left, left + frames, 0);
  std::fill(right, right + frames, 0);
  // The buffers are already silent here, and leaving now keeps the voices from dividing by a zero
  // rate.
  if (output_rate_ <= 0) return;
  const uint64_t mute = GetMuteMask();
  for (int v = 0; v < kVoices; ++v) {
    const uint8_t flags = ram_[8 * v + kRegFlags];
    if (!(flags & kKeyOn)) continue;
    const bool muted = (mute >> v) & 1;
    if (flags & kWavetable)
      RenderWavetable(v, left, right, frames, muted);
    else
      RenderPcm(v, left, right, frames, muted);
  }
}
