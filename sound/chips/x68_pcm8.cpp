/*
 * Gives the shared ADPCM mixer an eight-voice front. Most setters store the value in the voice's
 * status block, hand it to the base class and update the channel display, so the three stay in
 * step only if changes go through this class. Voice numbers outside 0-7 are ignored. Rendering is
 * done by the base class, and the display then catches up with voices that ran out.
 */
#include "sound/chips/x68_pcm8.h"

#include <algorithm>
#include <cstring>

#include "sound/chips/channel_view.h"
#include "sound/chips/register_image.h"

namespace {
// Block layout.
constexpr int kOffsetAt = 0;
constexpr int kLengthAt = 4;
constexpr int kFrequencyAt = 8;
constexpr int kVolumeAt = 12;
constexpr int kPanAt = 13;
constexpr int kFormatAt = 14;

bool valid(int voice) { return voice >= 0 && voice < ssPCM8::kVoices; }
}  // namespace

ssPCM8::ssPCM8() : ssADPCM(kVoices, kVolume2dB) { name_ = "PCM8"; }

void ssPCM8::PutBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

void ssPCM8::SetDefaults(int voice) {
  SetFrequency(voice, kDefaultFrequency);
  SetVolume(voice, kDefaultVolume);
}

bool ssPCM8::Init(int output_rate) {
  ssADPCM::Init(output_rate);
  SetLowNibbleFirst(true);
  for (int i = 0; i < kVoices; ++i) {
    chip_init_channel(info_[i], "PCM8", i, "%s #%d", 1, 0);
    SetDefaults(i);
  }
  return true;
}

void ssPCM8::Reset() {
  ResetVoices();
  // Clearing comes first because SetDefaults writes frequency and volume back into the blocks;
  // 15600 appears there as the bytes 00 00 3C F0.
  std::memset(blocks_, 0, sizeof(blocks_));
  for (int i = 0; i < kVoices; ++i) SetDefaults(i);
}

ssChannelInfo* ssPCM8::GetChannelInfo(int channel) {
  return valid(channel) ? &info_[channel] : nullptr;
}

int ssPCM8::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(&blocks_[0][0], int(sizeof(blocks_)), dest, max_len, start);
}

int ssPCM8::FindFreeChannel() const {
  for (int i = 0; i < kVoices; ++i)
    if (!IsPlaying(i)) return i;
  return 0;
}

void ssPCM8::Play(int voice, const uint8_t* data, uint32_t length) {
  if (!valid(voice)) return;
  ssADPCM::Play(voice, data, length);
  // An empty region reaches the base class but doesn't show as a key on.
  if (length) info_[voice].KeyOn();
}

void ssPCM8::PlayRegion(int voice, const uint8_t* base, uint32_t offset, uint32_t length) {
  if (!valid(voice)) return;
  PutBE32(&blocks_[voice][kOffsetAt], offset);
  PutBE32(&blocks_[voice][kLengthAt], length);
  // A null base stays null instead of becoming a pointer made of the offset alone.
  Play(voice, base ? base + offset : nullptr, length);
}

void ssPCM8::Stop(int voice) {
  if (!valid(voice)) return;
  ssADPCM::Stop(voice);
  info_[voice].KeyOff();
}

void ssPCM8::SetFrequency(int voice, uint32_t hz) {
  if (!valid(voice)) return;
  PutBE32(&blocks_[voice][kFrequencyAt], hz);
  SetRate(voice, hz);
}

void ssPCM8::SetFormat(int voice, int format) {
  if (!valid(voice)) return;
  blocks_[voice][kFormatAt] = uint8_t(format);
  ssADPCM::SetFormat(voice, format);
}

void ssPCM8::SetPan(int voice, int pan) {
  if (!valid(voice)) return;
  // The block keeps the whole byte while mixer and display use the low two bits: 5 is stored as 5
  // and plays as 1, left.
  blocks_[voice][kPanAt] = uint8_t(pan);
  ssADPCM::SetPan(voice, pan & 3);
  chip_set_pan_bits(info_[voice], pan & 1, pan & 2);
}

void ssPCM8::SetVolume(int voice, int index) {
  if (!valid(voice)) return;
  blocks_[voice][kVolumeAt] = uint8_t(index);
  ssADPCM::SetVolume(voice, index);
  // Indexes with bit 4 set show full level; otherwise the low four bits give steps of 8, so the
  // default 8 shows 64.
  info_[voice].SetLevel((index & 0x10) ? 127 : (index & 15) * 8);
}

void ssPCM8::Render(void** outputs, unsigned frames, unsigned output_count) {
  ssADPCM::Render(outputs, frames, output_count);
  for (int i = 0; i < kVoices; ++i)
    if (!IsPlaying(i)) info_[i].KeyOff();
}
