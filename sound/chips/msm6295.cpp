/*
 * Turns the chip's command bytes into calls on the shared ADPCM voices and keeps one display
 * record per voice. A byte with bit 7 set latches a phrase number; the next byte picks voices and
 * attenuation, and StartPhrase looks the phrase up in the ROM table and plays the bytes between
 * its two addresses. Init has to come first, since it supplies the ROM and the rates. Render
 * mixes, then keys off the records of voices that have ended or been stopped.
 */
#include "sound/chips/msm6295.h"

#include <algorithm>

#include "sound/chips/channel_view.h"

ssMSM6295::ssMSM6295() : ssADPCM(kVoices, kVolume3dB) { name_ = "MSM6295"; }

bool ssMSM6295::Init(uint32_t sample_rate, int output_rate, const uint8_t* rom, size_t rom_size) {
  ssADPCM::Init(output_rate);
  rom_ = rom;
  rom_size_ = rom ? rom_size : 0;
  for (int i = 0; i < kVoices; ++i) chip_init_channel(info_[i], "MSM6295", i + 1, "%s Ch%d", 1, 0);
  sample_rate_ = sample_rate;
  for (int i = 0; i < kVoices; ++i) ssADPCM::SetRate(i, sample_rate);
  latched_phrase_ = -1;
  return true;
}

ssChannelInfo* ssMSM6295::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kVoices ? &info_[channel] : nullptr;
}

void ssMSM6295::SetBank(int first, int last, uint32_t offset) {
  first = std::max(first, 0);
  last = std::min(last, kPhrases - 1);
  for (int p = first; p <= last; ++p) bank_[p] = offset;
}

void ssMSM6295::SetRate(uint32_t sample_rate) {
  if (sample_rate == sample_rate_) return;
  sample_rate_ = sample_rate;
  for (int i = 0; i < kVoices; ++i) ssADPCM::SetRate(i, sample_rate);
}

uint8_t ssMSM6295::ReadStatus() const {
  uint8_t s = 0xF0;
  for (int i = 0; i < kVoices; ++i)
    if (IsPlaying(i)) s |= uint8_t(1 << i);
  return s;
}

void ssMSM6295::Write(int, uint8_t value) {
  if (latched_phrase_ < 0) {
    if (value & 0x80) {
      latched_phrase_ = value & 0x7F;
      return;
    }
    // Bits 3-6 stop voices 0-3; the records follow at the next Render.
    for (int i = 0; i < kVoices; ++i)
      if (value & (0x08 << i)) Stop(i);
    return;
  }
  // After a latch, bit 7 selects voice 3 and no longer marks a phrase number. Example: 0x85 then
  // 0x23 addresses voice 1 with phrase 5 at attenuation 3.
  const int phrase = latched_phrase_;
  const int attenuation = value & 15;
  for (int i = 0; i < kVoices; ++i) {
    if (!(value & (0x10 << i))) continue;
    // A busy voice keeps its phrase and takes only the new attenuation.
    if (IsPlaying(i)) {
      SetVolume(i, attenuation);
      info_[i].SetLevel((15 - attenuation) * 8);
    } else {
      StartPhrase(i, phrase, attenuation);
    }
  }
  latched_phrase_ = -1;
}

void ssMSM6295::StartPhrase(int voice, int phrase, int attenuation) {
  // Phrase entry: 24-bit start and end addresses, big-endian, 8 bytes apart.
  const uint64_t bank = bank_[phrase];
  const uint64_t entry = bank + uint64_t(phrase) * 8;
  if (entry + 6 > rom_size_) {
    // The table lies outside the image: nothing to play.
    Stop(voice);
    info_[voice].KeyOff();
    return;
  }
  const uint8_t* e = rom_ + entry;
  // The mask applies before the bank offset is added, so a bank may lie above the masked range.
  uint64_t start = ((uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2]) & mask_) + bank;
  uint64_t end = ((uint32_t(e[3]) << 16 | uint32_t(e[4]) << 8 | e[5]) & mask_) + bank;
  if (start > end) {
    Stop(voice);
    info_[voice].KeyOff();
    return;
  }
  // Clamping both ends cuts a phrase that runs past the image and keeps end - start from going
  // negative.
  start = std::min<uint64_t>(start, rom_size_);
  end = std::min<uint64_t>(end, rom_size_);
  SetVolume(voice, attenuation);
  Play(voice, rom_ + start, uint32_t(end - start));
  info_[voice].note = uint8_t(phrase);
  info_[voice].SetLevel((15 - attenuation) * 8);
  info_[voice].KeyOn();
}

void ssMSM6295::Render(void** outputs, unsigned frames, unsigned output_count) {
  ssADPCM::Render(outputs, frames, output_count);
  for (int i = 0; i < kVoices; ++i)
    if (!IsPlaying(i)) info_[i].KeyOff();
}
