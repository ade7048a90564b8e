/*
 * Collects what OPN-type front ends share: routing outputs between the chip and its SSG part,
 * converting levels to gains, and translating register writes into channel records. Output 0
 * belongs to the chip itself and the higher ones to ssg_, shifted down by one. CreateSsg must come
 * first, since StartSsg and the routing methods work on ssg_. The view helpers are handed their
 * register bank and records by the caller.
 */
#include "sound/fm/opn_chip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/register_image.h"
#include "sound/fm/opn_real_chip.h"

namespace {

// The SSG's display mirror without its engine.
struct SsgMirror : ssAY8910 {
  using ssAY8910::WriteMirror;
};

}  // namespace

void ssOPNChip::SetVolume(int output, int gain, int level) {
  if (output <= 0)
    ssSoundChip::SetVolume(output, gain, level);
  else
    ssg_->SetVolume(output - 1, gain, level);
}

int16_t ssOPNChip::GetVolume(int output, int gain) {
  return output <= 0 ? ssSoundChip::GetVolume(output, gain) : ssg_->GetVolume(output - 1, gain);
}

void ssOPNChip::RenderSsg(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count > 1) ssg_->Render(outputs + 1, frames, output_count - 1);
}

void ssOPNChip::RenderSilence(void** outputs, unsigned frames, unsigned output_count) {
  // The smaller count keeps GetOutputFormat within the outputs that exist. Units are two bytes
  // each, so 100 frames of a two-unit format clear 400 bytes.
  const unsigned n = std::min(output_count, unsigned(GetOutputCount()));
  for (unsigned i = 0; i < n; ++i)
    if (outputs[i])
      std::memset(outputs[i], 0, size_t(frames) * 2 * ssOutputUnitsPerFrame(GetOutputFormat(int(i))));
}

void ssOPNChip::MirrorSsgWrite(int reg, int data) {
  // The using-declaration makes the name reachable, yet the pointer is still to a member of
  // ssAY8910, so it applies to ssg_ without a cast.
  auto mirror = &SsgMirror::WriteMirror;
  (ssg_->*mirror)(0, reg);
  (ssg_->*mirror)(1, data);
}

void ssOPNChip::BuildNoteTable(uint8_t (&notes)[kNoteTableSize], double clock, double clocks) {
  for (int b = 0; b < 8; ++b)
    for (int n = 0; n < 2048; ++n) {
      // For block 4 and F-number 1024 this reduces to clock / (clocks x 128): 8 MHz and 144 clocks
      // give about 434 Hz.
      const double hz = n * std::ldexp(1.0, b - 1) * clock / (clocks * 1048576.0);
      notes[b * 2048 + n] = n ? note_from_frequency(hz) : 0;
    }
}

int ssOPNChip::ClassicPartGain(int level) {
  const int v = std::min(level, 20);
  // Levels are half-decibel steps: 0 gives 256, -40 gives 26, and the cap of 20 gives 810. From
  // -192 down the part is silent.
  return v <= -192 ? 0 : int(std::trunc(256.0 * std::pow(10.0, v / 40.0) + 0.5));
}

int32_t ssOPNChip::FmxPartGain(int level, double divisor) {
  const int v = std::min(level, 20);
  // Same scale with unity at 4096 / divisor, but truncated rather than rounded: -40 with divisor 1
  // gives 409.
  return v <= -192 ? 0 : int32_t(4096.0 * std::pow(10.0, v / 40.0) / divisor);
}

int ssOPNChip::DumpMirror(const uint8_t* mirror, int size, uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror, size, dest, max_len, start);
}

void ssOPNChip::KeyDisplay(ssChannelInfo& info, bool on) {
  if (!on)
    info.KeyOff();
  else if ((info.status & 0x7F) == 0)
    info.KeyOn();
}

int ssOPNChip::CarrierMeanLevel(const uint8_t* bank, int c) {
  const int algorithm = bank[0xB0 + c] & 7;
  const uint8_t carriers = opn_real::Carriers(algorithm);
  int sum = 0;
  for (int p = 0; p < 4; ++p)
    if (carriers & (1 << p)) sum += bank[0x40 + 4 * p + c];
  return sum / opn_real::CarrierCount(algorithm);
}

uint8_t ssOPNChip::PanOfBits(uint8_t data) {
  // Indexed by bits 7 and 6: 0x40 gives 19, 0x80 gives 1, both give 10 and neither gives 0.
  static constexpr uint8_t kPans[4] = {0, 19, 1, 10};
  return kPans[(data >> 6) & 3];
}

uint8_t ssOPNChip::AdpcmBNote(int delta_n, uint32_t clock) {
  // Linear in both factors: a delta of 21866 at 8 MHz counts as 440 Hz, and half of either is an
  // octave lower.
  return note_from_frequency(delta_n * 440.0 / 21866.0 * clock / 8000000.0);
}

void ssOPNChip::CreateSsg(int type, int engine, bool stream, const std::string& chip_name) {
  ssg_ = ssAY8910::Create(type, engine, stream ? 1 : 0, settings_);
  ssg_->SetDisplayName(chip_name + " SSG");
}

void ssOPNChip::StartSsg(uint32_t clock, int output_rate, bool stream, bool hardware,
                         const std::string& chip_name) {
  ssg_->SetDisplayName(chip_name + " SSG");
  ssg_->Init(clock / 4, output_rate, stream, hardware);
}

uint8_t ssOPNChip::ReadSsgRegister(int latch) {
  if (latch >= 16) return 0;
  // Reading moves the SSG's own address latch, which stays on this register afterwards.
  ssg_->Write(0, latch);
  return ssg_->Read();
}

bool ssOPNChip::UpdateSlotView(ssChannelInfo* slots, const uint8_t* bank, const uint8_t* notes, int r, uint8_t data,
                               uint8_t a2_high) {
  // Slot k's total-level register, k = 1-4.
  static constexpr int kSlotLevel[5] = {0, 0x42, 0x4A, 0x46, 0x4E};
  auto note = [&](int high, uint8_t low) { return notes[((high << 8) + low) & 0x3FFF]; };
  auto level = [&](int k, int tl) { chip_set_level_by_pan(slots[k - 1], 127 - (tl & 0x7F)); };
  switch (r) {
    case 0xA8: slots[2].note = note(bank[0xAC], data); return true;
    case 0xA9: slots[0].note = note(bank[0xAD], data); return true;
    case 0xAA: slots[1].note = note(bank[0xAE], data); return true;
    case 0xA2: {
      const uint8_t n = note(a2_high, data);
      slots[3].note = n;
      // Slot 4 follows the channel's frequency in both modes; slots 1-3 do so only while they have
      // no frequencies of their own.
      if (!opn_real::Ch3Special(bank[0x27]))
        for (int k = 0; k < 3; ++k) slots[k].note = n;
      return true;
    }
    case 0xB6:
      for (int k = 1; k <= 4; ++k) {
        // The pan is stored first because the level is then spread over the two sides according to
        // it.
        slots[k - 1].pan = PanOfBits(data);
        level(k, bank[kSlotLevel[k]]);
      }
      return true;
    default: break;
  }
  // Channel 3's registers from 0x30 up return true even if nothing shown changes, as with 0x32.
  if ((r & 3) != 2 || r < 0x30) return false;
  for (int k = 1; k <= 4; ++k)
    if (r == kSlotLevel[k]) level(k, data);
  return true;
}

uint8_t ssOPNChip::KeyRegisterDisplay(ssChannelInfo* records, uint8_t data, bool slot_view, uint64_t mute_mask) {
  const int c = data & 7;
  // These two codes select no channel.
  if (c == 3 || c == 7) return data;
  if (slot_view && c == 2) {
    // Slot k (1-4) is record and mute bit 1 + k.
    for (int k = 1; k <= 4; ++k) {
      KeyDisplay(records[1 + k], (data >> (3 + k)) & 1);
      // The display shows the key as written, while the returned byte loses muted slots: with mute
      // bit 3 set, 0xF2 comes back as 0xD2.
      if ((mute_mask >> (1 + k)) & 1) data = uint8_t(data & ~(1 << (3 + k)));
    }
    return data;
  }
  // Codes 4-6 skip the gap at 3. The slot view spends four records on channel 3, so code 4 lands
  // on record 6 instead of 3.
  KeyDisplay(records[c < 3 ? c : (slot_view ? c + 2 : c - 1)], (data & 0xF0) != 0);
  return data;
}
