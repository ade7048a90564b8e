/*
 * Plays NSF music through the nsf_ player functions and turns the player's register writes into
 * the note, level and key state of the channel display. Init loads the image, lays out the
 * channels from its device flags and installs the hooks; StartSong begins a song and Render has
 * the player fill the buffer. Each hook forwards to its On method, which copies the register into
 * image_ and works from that copy, so values split over several registers can be joined. lock_
 * keeps loading, starting, stopping and rendering apart, and Render gives silence while playing_
 * is 0.
 */
#include "sound/chips/nes_apu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "drivers/base/driver_info.h"
#include "players/nesgb/apu/nes_apu.h"
#include "players/nesgb/fds/fds.h"
#include "players/nesgb/mmc5/mmc5.h"
#include "players/nesgb/n163/n163.h"
#include "players/nesgb/nsf_player.h"
#include "players/nesgb/sunsoft5b/sunsoft5b.h"
#include "players/nesgb/vrc6/vrc6.h"
#include "players/nesgb/vrc7/vrc7.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/register_image.h"

using namespace nes_apu;

namespace {

constexpr int kFullLevel = 120;

// Per expansion, in channel-list order: its device flag, channel count, the
// chip name for the information panel, the channel names (a format with %d
// when `numbered`) and its mute call.
struct ExpansionRow {
  int flag;
  int channels;
  const char* chip;
  const char* names[3];
  bool numbered;
  uint8_t level_style;
  void (*mute)(uint32_t mask);
};
// Indexed by Expansion value, so the rows must keep that enum's order. The order also decides the
// channel numbers and mute bits.
constexpr ExpansionRow kRows[kExpansions] = {
    {NSF_DEVICE_FDS, 1, "RP2C33", {"RP2C33 PWM"}, false, 0, nsf_fds_set_mute_mask},
    {NSF_DEVICE_VRC6, 3, "VRC6", {"VRC6 PULSE 1", "VRC6 PULSE 2", "VRC6 SAW"}, false, 1, nsf_vrc6_set_mute_mask},
    {NSF_DEVICE_VRC7, 6, "VRC7", {"VRC7 Ch%d"}, true, 1, nsf_vrc7_set_mute_mask},
    {NSF_DEVICE_SUNSOFT5B, 3, "SUNSOFT 5B", {"SUNSOFT 5B Ch%d"}, true, 1, nsf_sunsoft5b_set_mute_mask},
    {NSF_DEVICE_N163, 8, "N16x", {"N16x Ch%d"}, true, 1, nsf_n163_set_mute_mask},
    {NSF_DEVICE_MMC5, 3, "MMC5", {"MMC5 SQUARE 1", "MMC5 SQUARE 2", "MMC5 D/A"}, false, 1, nsf_mmc5_set_mute_mask},
};

constexpr const char* kApuNames[kApuChannels] = {"RP2A03 PULSE 1", "RP2A03 PULSE 2", "RP2A03 TRIANGLE",
                                                 "RP2A03 NOISE", "RP2A03 DPCM"};

// These periods, like the DPCM ones below, index apu_notes_, so they have to stay below kApuNotes.
constexpr uint16_t kNoisePeriods[16] = {2, 4, 8, 16, 32, 48, 64, 80, 101, 127, 190, 254, 381, 508, 1017, 2034};
constexpr uint16_t kDpcmPeriods[16] = {428, 380, 340, 320, 286, 254, 226, 214,
                                       190, 160, 142, 128, 106, 85,  72,  54};

// Joins two registers, low byte first. Callers mask off the upper bits, which are not part of the
// period.
uint32_t le16(const uint8_t* p) { return p[0] | (uint32_t(p[1]) << 8); }

void key(ssChannelInfo& c, bool on) {
  if (on) c.KeyOn();
  else c.KeyOff();
}

void clear_levels(ssChannelInfo& c) {
  for (auto& l : c.levels) l = 0;
}

}  // namespace

ssNESAPU::ssNESAPU() = default;

ssNESAPU::~ssNESAPU() {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  playing_ = 0;
  nsf_terminate();
  // The hooks hold a raw pointer to this object, so they must be gone before it is.
  InstallHooks(false);
}

bool ssNESAPU::Present(Expansion e) const { return (device_flags_ & kRows[e].flag) != 0; }

ssChannelInfo* ssNESAPU::GetChannelInfo(int channel) {
  return channel >= 0 && channel < channel_count_ ? &channels_[channel] : nullptr;
}

int ssNESAPU::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(image_, kImageSize, dest, max_len, start);
}

// ---- Init -----------------------------------------------------------------------

bool ssNESAPU::Init(const uint8_t* image, uint32_t size, int rate, ssDriverInfo* info) {
  rate_ = rate;
  std::lock_guard<plat::CriticalSection> guard(lock_);
  if (nsf_load(image, size) != NSF_LOAD_OK) {
    // Nothing of an earlier image stays: no hooks, the 2A03's five channels.
    InstallHooks(false);
    device_flags_ = 0;
    channel_count_ = kApuChannels;
    SetMuteMask(0);
    return false;
  }
  nsf_set_frequency(static_cast<uint32_t>(rate_));
  // The order counts: the channel list and note tables depend on the device flags, and SetMuteMask
  // shifts by the first_ values that BuildChannels fills in. The hook handlers use all of these.
  device_flags_ = nsf_get_device_flags();
  BuildChannels(info);
  BuildNoteTables();
  SetMuteMask(0);
  InstallHooks(true);
  // The modes kept in this object are passed to the player after each successful load.
  nsf_n163_set_real_mode(n163_real_mode_);
  nsf_fds_set_real_mode(fds_real_mode_);
  nsf_apu_set_real_dac(nes_real_dac_);
  nsf_apu_set_type(apu_type_);
  return true;
}

void ssNESAPU::BuildChannels(ssDriverInfo* info) {
  for (int i = 0; i < kApuChannels; ++i) chip_init_channel_label(channels_[i], kApuNames[i], 1, 0);
  if (info) info->AddChipName("RP2A03");
  channel_count_ = kApuChannels;
  for (int e = 0; e < kExpansions; ++e) {
    const ExpansionRow& row = kRows[e];
    // Set for an absent expansion too, which then takes up no numbers. With only VRC6 and N163
    // present, VRC6 gets channels 5-7 and N163 gets 8-15.
    first_[e] = channel_count_;
    if (!(device_flags_ & row.flag)) continue;
    for (int i = 0; i < row.channels; ++i) {
      char name[ssChannelInfo::kNameSize];
      if (row.numbered) std::snprintf(name, sizeof(name), row.names[0], i + 1);
      else std::snprintf(name, sizeof(name), "%s", row.names[i]);
      chip_init_channel_label(channels_[channel_count_ + i], name, row.level_style, 0);
    }
    channel_count_ += row.channels;
    if (info) info->AddChipName(row.chip);
  }
}

void ssNESAPU::BuildNoteTables() {
  // The index is the 11-bit timer value: 253 gives 111860 / 254, about 440 Hz.
  for (int i = 0; i < kApuNotes; ++i) apu_notes_[i] = note_from_frequency(111860.0 / (i + 1));
  // Tables are allocated zeroed and only for expansions in use, so the handlers test the pointer
  // before reading. They are indexed with 12-bit values, so kDeviceNotes has to cover 4096
  // entries.
  auto table = [](std::unique_ptr<uint8_t[]>& t) { t.reset(new uint8_t[kDeviceNotes]()); };
  if (Present(kVrc6)) {
    table(vrc6_notes_);
    for (int i = 0; i < kDeviceNotes; ++i) vrc6_notes_[i] = note_from_frequency(1789772.7272 / (16.0 * (i + 1)));
  }
  if (Present(kVrc7)) {
    table(vrc7_notes_);
    // The index is block x 512 + F-number. Block 4 with F-number 290 is entry 2338: 290 * 49722 /
    // 2^15, about 440 Hz.
    for (int b = 0; b < 8; ++b)
      for (int j = 0; j < 512; ++j)
        vrc7_notes_[512 * b + j] = note_from_frequency(j * 49722.0 / std::ldexp(1.0, 19 - b));
  }
  if (Present(kSunsoft5b)) {
    table(sunsoft5b_notes_);
    // Period 0 would divide by zero, so it gets note 0 and the loop starts at 1.
    sunsoft5b_notes_[0] = 0;
    for (int i = 1; i < kDeviceNotes; ++i) sunsoft5b_notes_[i] = note_from_frequency(sunsoft5b_clock_ / (9.5 * i));
  }
  if (Present(kFds)) {
    table(fds_notes_);
    for (int i = 0; i < kDeviceNotes; ++i) fds_notes_[i] = note_from_frequency(i / 0.42671501636505127);
  }
}

void ssNESAPU::InstallHooks(bool on) {
  void* user = on ? this : nullptr;
  nsf_apu_set_write_hook(on ? &ApuHook : nullptr, user);
  nsf_fds_set_write_hook(on ? &FdsHook : nullptr, user);
  nsf_vrc6_set_write_hook(on ? &Vrc6Hook : nullptr, user);
  nsf_vrc7_set_write_hook(on ? &Vrc7Hook : nullptr, user);
  nsf_sunsoft5b_set_write_hook(on ? &Sunsoft5bHook : nullptr, user);
  nsf_n163_set_write_hook(on ? &N163Hook : nullptr, user);
  nsf_mmc5_set_write_hook(on ? &Mmc5Hook : nullptr, user);
  hooks_ = on;
}

// ---- Volumes, songs, render, mutes -------------------------------------------------

void ssNESAPU::SetMixVolume(int unit, int value) {
  // Units 0-6 are handed to the player by StartSong; kUnitDmg is stored apart, and other units are
  // ignored.
  if (unit >= 0 && unit <= 6) volumes_.value[unit] = static_cast<uint32_t>(value);
  else if (unit == kUnitDmg) dmg_volume_ = value;
}

void ssNESAPU::StartSong(int n) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  playing_ = 0;
  // Songs count from 0 here and from 1 in the player.
  nsf_begin_song(n + 1, volumes_, 1);
  SetMuteMask(mute_);
  playing_ = 1;
}

void ssNESAPU::StopSong() {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  playing_ = 0;
  nsf_reset();
}

void ssNESAPU::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count < 1 || !outputs[0]) return;
  // Asked before the lock is taken, so the callback does not run under lock_. Without a callback
  // the pair is 0 and 1.
  const auto [mode, factor] = speed_ ? speed_() : std::pair<int, int>(0, 1);
  auto* out = static_cast<int16_t*>(outputs[0]);
  std::fill(out, out + frames, int16_t(0));
  std::lock_guard<plat::CriticalSection> guard(lock_);
  if (!playing_) return;
  nsf_set_clock(mode, factor);
  nsf_render(out, frames);
  // A length counter can end a note without a register write, so the status is polled after each
  // block. The DPCM channel is left out because it may be showing a level written straight to its
  // D/A while its status bit is 0.
  KeyOffInactiveApu(4);
}

void ssNESAPU::SetMuteMask(uint64_t mask) {
  mute_ = mask;
  ssSoundChip::SetMuteMask(mask);
  const uint32_t m = static_cast<uint32_t>(mask);
  nsf_apu_set_mute_mask(m);
  // Each expansion gets the mask shifted so that its own first channel is bit 0: with first_ at 5,
  // mask bit 6 arrives as bit 1.
  for (int e = 0; e < kExpansions; ++e)
    if (Present(static_cast<Expansion>(e))) kRows[e].mute(static_cast<uint32_t>(mask >> first_[e]));
}

// ---- Hooks --------------------------------------------------------------------------

void ssNESAPU::ApuHook(uint32_t index, uint32_t value, void* user) {
  static_cast<ssNESAPU*>(user)->OnApu(index, static_cast<uint8_t>(value));
}
void ssNESAPU::FdsHook(uint32_t index, uint32_t value, void* user) {
  static_cast<ssNESAPU*>(user)->OnFds(index, static_cast<uint8_t>(value));
}
void ssNESAPU::Vrc6Hook(uint32_t index, uint32_t value, void* user) {
  static_cast<ssNESAPU*>(user)->OnVrc6(index, static_cast<uint8_t>(value));
}
void ssNESAPU::Vrc7Hook(uint32_t index, uint32_t value, void* user) {
  static_cast<ssNESAPU*>(user)->OnVrc7(index, static_cast<uint8_t>(value));
}
void ssNESAPU::Sunsoft5bHook(uint32_t index, uint32_t value, void* user) {
  static_cast<ssNESAPU*>(user)->OnSunsoft5b(index, static_cast<uint8_t>(value));
}
void ssNESAPU::N163Hook(uint32_t index, uint32_t value, void* user) {
  static_cast<ssNESAPU*>(user)->OnN163(index, static_cast<uint8_t>(value));
}
void ssNESAPU::Mmc5Hook(uint32_t index, uint32_t value, void* user) {
  static_cast<ssNESAPU*>(user)->OnMmc5(index, static_cast<uint8_t>(value));
}

// Status bit c belongs to channel c. This only keys records off; keying on is left to the register
// handlers.
void ssNESAPU::KeyOffInactiveApu(int channels) {
  const uint32_t status = nsf_apu_read_status();
  for (int c = 0; c < channels; ++c)
    if (!(status & (1u << c))) channels_[c].KeyOff();
}

void ssNESAPU::ShowDpcmFull() {
  channels_[4].SetLevel(kFullLevel);
  channels_[4].KeyOn();
}

void ssNESAPU::OnApu(uint32_t index, uint8_t value) {
  if (index >= 0x18) return;
  // Taken before the copy is updated, so that case 0x15 can tell a newly set DPCM bit from one
  // that was already set.
  const uint8_t enabled_before = image_[kImageApu + 0x15];
  image_[kImageApu + index] = value;
  KeyOffInactiveApu(kApuChannels);
  const uint32_t status = nsf_apu_read_status();
  const uint8_t enable = image_[kImageApu + 0x15];
  auto timer_note = [this](int channel) {
    // Four registers per channel. r[2] = 0xFD with r[3] = 0x08 gives index 253, because only the
    // low three bits of r[3] belong to the timer.
    const uint8_t* r = image_ + kImageApu + 4 * channel;
    channels_[channel].note = apu_notes_[((r[3] & 7u) << 8) | r[2]];
  };
  switch (index) {
    case 0x00: case 0x04: case 0x0C: {
      const int c = static_cast<int>(index / 4);
      // With bit 4 set the low four bits are a fixed volume, and 15 * 8 = 120 matches kFullLevel.
      // Otherwise the envelope sets the loudness, so the full level is shown.
      const bool constant = (value & 0x10) != 0;
      channels_[c].decay = constant ? 0 : 1;
      channels_[c].SetLevel(constant ? (value & 15) * 8 : kFullLevel);
      // A volume write does not start a note, so the key goes on only if the channel is already
      // active.
      if (status & (1u << c)) channels_[c].KeyOn();
      break;
    }
    case 0x08:
      // The triangle has no volume; its linear counter value only decides between full and
      // nothing.
      channels_[2].SetLevel((value & 0x7F) ? kFullLevel : 0);
      break;
    case 0x02: case 0x06: case 0x0A:
      timer_note(static_cast<int>(index / 4));
      break;
    case 0x03: case 0x07: case 0x0B: {
      const int c = static_cast<int>(index / 4);
      timer_note(c);
      // This write starts a note, so the enable bit decides here, not the status.
      if (enable & (1u << c)) channels_[c].KeyOn();
      break;
    }
    case 0x0E:
      channels_[3].note = apu_notes_[kNoisePeriods[value & 15]];
      break;
    case 0x0F:
      if (enable & 8) channels_[3].KeyOn();
      break;
    case 0x10:
      channels_[4].note = apu_notes_[kDpcmPeriods[value & 15]];
      break;
    case 0x11:
      // While DPCM is enabled the display stays full whatever is written. With it off, the program
      // drives the D/A itself, so the value becomes the level and zero keys off.
      if (enable & 0x10) {
        ShowDpcmFull();
      } else if (value) {
        channels_[4].SetLevel(value);
        channels_[4].KeyOn();
      } else {
        channels_[4].KeyOff();
      }
      break;
    case 0x13:
      if (enable & 0x10) ShowDpcmFull();
      break;
    case 0x15:
      for (int c = 0; c < kApuChannels; ++c)
        if (!(value & (1u << c))) channels_[c].KeyOff();
      // Only a change of bit 4 from 0 to 1 lights the DPCM record; writing the set bit again does
      // not.
      if ((value & 0x10) && !(enabled_before & 0x10)) ShowDpcmFull();
      break;
    default: break;
  }
}

void ssNESAPU::OnFds(uint32_t index, uint8_t value) {
  if (index >= 16 || !Present(kFds)) return;
  image_[kImageFds + index] = value;
  if (index == 0) {
    int level;
    // With bit 7 set the low six bits are the gain, capped at 32: 0x90 gives 16 * 120 / 32 = 60.
    // Without it the envelope is running, and any value but 0 is shown as full.
    if (value & 0x80) level = std::min(value & 0x3F, 32) * kFullLevel / 32;
    else level = value ? kFullLevel : 0;
    ssChannelInfo& c = Channel(kFds, 0);
    c.SetLevel(level);
    key(c, level != 0);
  } else if ((index == 2 || index == 3) && fds_notes_) {
    Channel(kFds, 0).note = fds_notes_[le16(image_ + kImageFds + 2) & 0xFFF];
  }
}

void ssNESAPU::OnVrc6(uint32_t index, uint8_t value) {
  if (index >= 12 || !Present(kVrc6)) return;
  image_[kImageVrc6 + index] = value;
  // Each unit has four registers: index 6 is register 2 of unit 1. Units 0 and 1 are the pulses,
  // unit 2 the saw.
  const uint8_t* r = image_ + kImageVrc6 + (index & ~3u);
  const int unit = static_cast<int>(index / 4);
  ssChannelInfo& c = Channel(kVrc6, unit);
  const uint32_t reg = index & 3;
  const uint32_t period = le16(r + 1) & 0xFFF;
  if (unit < 2) {
    if (reg == 0) {
      const int level = (value & 15) * 8;
      c.SetLevel(level);
      // Sound needs both a volume and the enable bit, bit 7 of the unit's third register.
      key(c, level != 0 && (r[2] & 0x80));
    } else if ((reg == 1 || reg == 2) && vrc6_notes_) {
      c.note = vrc6_notes_[period];
    }
  } else {
    if (reg == 0) {
      // The saw has a six-bit rate in place of a volume, so the level reaches 126 at most.
      const int level = (value & 0x3F) * 2;
      c.SetLevel(level);
      key(c, level != 0 && (r[2] & 0x80));
    } else if (reg == 1 || reg == 2) {
      // The saw takes 14 clocks per period step where the pulses take 16, so it cannot use
      // vrc6_notes_. Period 289 gives 1789772.7 / 4060, about 441 Hz.
      c.note = note_from_frequency(1789772.7272 / (14.0 * period + 14.0));
    }
  }
}

void ssNESAPU::OnVrc7(uint32_t index, uint8_t value) {
  if (index >= 0x40 || !Present(kVrc7)) return;
  image_[kImageVrc7 + index] = value;
  const uint32_t i = index & 0x0F;
  // The low digit is the channel and there are six. Registers 0x00-0x05 pass this test but match
  // no branch below.
  if (i >= 6) return;
  ssChannelInfo& c = Channel(kVrc7, static_cast<int>(i));
  if ((index & 0xF0) == 0x10 || (index & 0xF0) == 0x20) {
    const uint8_t high = image_[kImageVrc7 + 0x20 + i];
    // The low four bits of `high` are the block and the top F-number bit, which matches the
    // table's layout: 0x19 with low byte 0x22 gives 0x922, block 4 and F-number 290.
    if (vrc7_notes_) c.note = vrc7_notes_[((high & 0x0Fu) << 8) | image_[kImageVrc7 + 0x10 + i]];
    key(c, (high & 0x10) != 0);
  } else if ((index & 0xF0) == 0x30) {
    // The low four bits attenuate: 0 shows 120 and 15 shows 0.
    c.SetLevel((15 - (value & 15)) * 8);
  }
}

void ssNESAPU::OnSunsoft5b(uint32_t index, uint8_t value) {
  if (index >= 16 || !Present(kSunsoft5b)) return;
  image_[kImage5b + index] = value;
  const uint8_t mixer = image_[kImage5b + 7];
  // Mixer bits are set to switch off, tone in bits 0-2 and noise in bits 3-5. A channel is silent
  // only with both set, for channel 1 bits 1 and 4.
  auto silent = [mixer](int n) { return (mixer & (1u << n)) && (mixer & (8u << n)); };
  if (index <= 5) {
    const int n = static_cast<int>(index / 2);
    if (sunsoft5b_notes_) Channel(kSunsoft5b, n).note = sunsoft5b_notes_[le16(image_ + kImage5b + 2 * n) & 0xFFF];
  } else if (index == 7) {
    for (int n = 0; n < 3; ++n)
      if (silent(n)) Channel(kSunsoft5b, n).KeyOff();
  } else if (index >= 8 && index <= 10) {
    const int n = static_cast<int>(index - 8);
    // A volume write to a silenced channel stays in the image but does not change the display.
    if (silent(n)) return;
    ssChannelInfo& c = Channel(kSunsoft5b, n);
    // With tone off only noise is left, so the note comes from the noise period: 0 gives 67 and 31
    // gives 36, a longer period showing lower.
    if (mixer & (1u << n)) c.note = static_cast<uint8_t>(67 - (image_[kImage5b + 6] & 0x1F));
    // Bit 4 hands the volume to the envelope, so the low bits say nothing about loudness and 127
    // is shown.
    if (value & 0x10) {
      c.SetLevel(127);
      c.KeyOn();
    } else if (value & 15) {
      c.SetLevel((value & 15) * 8);
      c.KeyOn();
    } else {
      clear_levels(c);
      c.KeyOff();
    }
  }
}

void ssNESAPU::OnN163(uint32_t index, uint8_t value) {
  if (index >= 128 || !Present(kN163)) return;
  image_[kImageN163 + index] = value;
  // Wave memory below the channel blocks has no channel to show.
  if (index < 0x40) return;
  // The upper half of the memory is eight blocks of eight bytes, numbered from the lowest address:
  // 0x78-0x7F is block 7.
  const uint32_t k = (index - 0x40) / 8;
  const uint8_t* block = image_ + kImageN163 + 0x40 + 8 * k;
  ssChannelInfo& c = Channel(kN163, static_cast<int>(k));
  switch (index & 7) {
    case 0: case 2: case 4: {
      // The 18-bit frequency is spread over three registers, with only the low two bits of
      // block[4] belonging to it. A write to any of them works the note out again.
      const uint32_t f = (block[0] | (uint32_t(block[2]) << 8) | (uint32_t(block[4]) << 16)) & 0x3FFFF;
      c.note = note_from_frequency(f * (2.0 - ((block[4] >> 4) & 1)) * 440.0 / 15467.0);
      break;
    }
    case 7: {
      const int level = (value & 15) * 8;
      c.SetLevel(level);
      key(c, level != 0);
      break;
    }
    default: break;
  }
}

void ssNESAPU::OnMmc5(uint32_t index, uint8_t value) {
  if (index >= 16 || !Present(kMmc5)) return;
  image_[kImageMmc5 + index] = value;
  if (index == 0 || index == 4) {
    ssChannelInfo& c = Channel(kMmc5, static_cast<int>(index / 4));
    // Bit 4 set means a fixed volume in the low four bits. Otherwise the envelope runs: with bit 5
    // set it is shown as full, without it as off.
    if (value & 0x10) {
      const int level = (value & 15) * 8;
      c.SetLevel(level);
      key(c, level != 0);
    } else if (value & 0x20) {
      c.SetLevel(kFullLevel);
      c.KeyOn();
    } else {
      c.SetLevel(0);
      c.KeyOff();
    }
  } else if (index == 2 || index == 3 || index == 6 || index == 7) {
    // index & 4 finds the start of the pulse's registers, 0 or 4. The timer is split as on the
    // 2A03 pulses, so apu_notes_ serves here too.
    const uint8_t* r = image_ + kImageMmc5 + (index & 4);
    Channel(kMmc5, static_cast<int>(index / 4)).note = apu_notes_[((r[3] & 7u) << 8) | r[2]];
  } else if (index == 8 || index == 9) {
    ssChannelInfo& c = Channel(kMmc5, 2);
    // Either write reads both copies, so the two registers may come in any order. The D/A has no
    // pitch, hence the fixed note.
    if (image_[kImageMmc5 + 8] & 1) {
      c.SetLevel(image_[kImageMmc5 + 9]);
      c.note = 57;
      c.KeyOn();
    } else {
      c.KeyOff();
    }
  }
}
