/*
 * Plays a Game Boy song image and keeps a display of its four channels. Init loads the image and
 * hooks the engine's register writes, StartSong begins a song, and Render asks for frames while
 * one plays. The writes come back through Hook to OnWrite, which stores them and derives level,
 * note, key state and pan. lock_ covers loading, starting, stopping, rendering and teardown.
 */
#include "sound/chips/dmg.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "players/nesgb/gbs_player.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/register_image.h"

using namespace dmg_chip;

namespace {

constexpr const char* kNames[kChannels] = {"DMG SQUARE 1", "DMG SQUARE 2", "DMG WAVE", "DMG NOISE"};
constexpr int kWaveLevels[4] = {0, 110, 63, 31};

void trigger(ssChannelInfo& c, uint8_t v) {
  if (v & 0x80) c.KeyOn();
  else c.KeyOff();
}

}  // namespace

ssDMG::ssDMG() = default;

// The hook carries a raw pointer to this chip, so it has to be removed before the object goes; the
// lock keeps this from overlapping a Render.
ssDMG::~ssDMG() {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  playing_ = 0;
  nsf_terminate();
  gbs_set_write_hook(nullptr, nullptr);
}

ssChannelInfo* ssDMG::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kChannels ? &channels_[channel] : nullptr;
}

int ssDMG::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(image_, kImageSize, dest, max_len, start);
}

bool ssDMG::Init(const uint8_t* image, uint32_t size, int rate) {
  rate_ = rate;
  std::lock_guard<plat::CriticalSection> guard(lock_);
  bool result = false;
  if (nsf_load(image, size) == NSF_LOAD_OK) {
    nsf_set_frequency(static_cast<uint32_t>(rate_));
    for (int i = 0; i < kChannels; ++i) chip_init_channel_label(channels_[i], kNames[i], 0, 0);
    gbs_set_write_hook(&Hook, this);
    result = true;
  } else {
    gbs_set_write_hook(nullptr, nullptr);
  }
  SetMuteMask(0);
  return result;
}

void ssDMG::SetMixVolume(int unit, int value) {
  if (unit == kUnitDmg) volumes_[7] = static_cast<int16_t>(value);
}

void ssDMG::StartSong(int n) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  playing_ = 0;
  NsfVolumes volumes{};
  for (int u = 0; u < 7; ++u) volumes.value[u] = static_cast<uint32_t>(volumes_[u]);
  // The engine is given n + 1 because n counts from 0. The mute mask is handed on again once the
  // song has begun.
  nsf_begin_song(n + 1, volumes, 2);
  SetMuteMask(mute_);
  playing_ = 1;
}

void ssDMG::StopSong() {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  playing_ = 0;
  nsf_reset();
}

void ssDMG::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count < 1 || !outputs[0]) return;
  const auto [mode, factor] = speed_ ? speed_() : std::pair<int, int>(0, 1);
  auto* out = static_cast<int16_t*>(outputs[0]);
  std::fill(out, out + 2 * size_t(frames), int16_t(0));
  std::lock_guard<plat::CriticalSection> guard(lock_);
  if (!playing_) return;
  gbs_set_clock(mode, factor);
  nsf_render(out, frames);
}

void ssDMG::SetMuteMask(uint64_t mask) {
  mute_ = static_cast<uint32_t>(mask);
  ssSoundChip::SetMuteMask(mute_);
  gbs_set_mute_mask(mute_);
}

void ssDMG::Hook(uint32_t index, uint32_t value, void* user) {
  static_cast<ssDMG*>(user)->OnWrite(index, static_cast<uint8_t>(value));
}

void ssDMG::OnWrite(uint32_t k, uint8_t v) {
  // Registers 0xFF10 to 0xFF3F are followed.
  if (k >= 48) return;
  image_[k] = v;
  switch (k) {
    case 2: case 7:
      channels_[k / 5].SetLevel(((v >> 4) & 15) * 8);
      break;
    case 3: case 4: case 8: case 9: case 13: case 14: {
      const uint32_t c = k / 5;
      // The low 11 bits of the pair count, so the divisor below is at least 1. Bytes 0x86 and 0xD6
      // give x = 1750 and 131072 / 298 = 440 Hz, note 57.
      const uint32_t x = ((uint32_t(image_[5 * c + 4]) << 8) + image_[5 * c + 3]) & 0x7FF;
      channels_[c].note = note_from_frequency(clock_hz_ / (32.0 * (2048 - x)));
      if (k == 4 || k == 9) trigger(channels_[c], v);
      break;
    }
    case 12: {
      const int level = kWaveLevels[(v >> 5) & 3];
      ssChannelInfo& wave = channels_[2];
      // Bits 5 and 6 pick the level: 0x40 is code 2, level 63. The key state follows a change of
      // level, so repeating a code is no new key-on.
      if (level != wave.levels[0]) {
        wave.SetLevel(level);
        if (level) wave.KeyOn();
        else wave.KeyOff();
      }
      break;
    }
    case 17:
      channels_[3].SetLevel(((v >> 4) & 15) * 8);
      break;
    case 18: {
      // A divisor code of 0 counts as one half. 0x53 gives 524288 / 3 / 2^6 = 2731 Hz, note 89.
      const double r = (v & 7) ? double(v & 7) : 0.5;
      channels_[3].note = note_from_frequency(524288.0 / r / std::ldexp(1.0, (v >> 4) + 1));
      break;
    }
    case 19:
      trigger(channels_[3], v);
      break;
    case 21:
      // Bits 0-3 enable the right side, bits 4-7 the left. A channel on neither side is shown
      // centred, like one on both.
      for (int i = 0; i < kChannels; ++i) {
        const bool right = v & (1u << i), left = v & (0x10u << i);
        ssChannelInfo& c = channels_[i];
        if (right && !left) {
          c.pan = 19;
          c.flags = 0x8008;
        } else if (left && !right) {
          c.pan = 1;
          c.flags = 0x8080;
        } else {
          c.pan = 10;
          c.flags = 0x8088;
        }
      }
      break;
    default: break;
  }
}
