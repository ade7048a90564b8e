// What the OPN-family chip classes share as the part of their first base
// that carries sound: the inner SSG (an ssAY8910 the engine subclass makes)
// on the outputs after the FM output, the volume routing between the two,
// the SSG's channel view for writes its engine does not get, and the
// register dump and silence of an engineless chip, and the chip settings
// the factory gave (engine volumes and interpolation, the SSG's engine).
#pragma once

#include <cstdint>
#include <string>

#include "core/chip_settings.h"
#include "core/sound_chip.h"
#include "sound/chips/ay8910.h"
#include "sound/fm/opn_real_chip.h"
#include "sound/fm/opn_regs.h"

class ssOPNChip : public ssSoundChip {
 public:
  ~ssOPNChip() override { delete ssg_; }

  // Output 0 is the FM output (32-bit stereo unless the engine sets
  // fm_format_), outputs 1 and up the inner SSG's; output 0 has the chip's
  // own level, output n >= 1 the inner SSG's output n - 1.
  int GetOutputCount() override { return ssg_->GetOutputCount() + 1; }
  ssOutputFormat GetOutputFormat(int output) override {
    if (output == 0) return fm_format_;
    return output > 0 ? ssg_->GetOutputFormat(output - 1) : SS_OUTPUT_NONE;
  }
  void SetVolume(int output, int gain, int level) override;
  int16_t GetVolume(int output, int gain) override;

  ssAY8910* GetSsg() const { return ssg_; }

  // The engine behind the front end, one subclass per engine. WriteEngine
  // takes what the front end hands on (a register 0x000-0x1FF; on the
  // YM2612 its data port, 1 or 3, at the latch of that part); ReadEngine a
  // port 0-3; the mute mask is the engine's layout (EngineMask of each
  // front end). HasEngine: whether an engine instance is running.
  virtual void WriteEngine(int reg, int data) = 0;
  virtual uint8_t ReadEngine(int port) = 0;
  virtual void SetEngineMuteMask(uint32_t mask) = 0;
  virtual bool HasEngine() const = 0;

  // Engine mute mask of the chips with an inner SSG: bits 6-8 SSG A-C.
  static constexpr int kEngineSsgShift = 6;

  // Note table: a note (0-127, 57 = 440 Hz) for each block x 2048 +
  // F-number.
  static constexpr int kNoteTableSize = 8 * 2048;
  uint8_t GetNote(int index) const { return notes_[index & (kNoteTableSize - 1)]; }
  // The FM divider the note table was built for (255 before the first).
  int GetFmDivider() const { return fm_divider_; }

 protected:
  // The prescaler selections 0x2D, 0x2E, 0x2F: FM divider 6, 3, 2 and SSG
  // divider 4, 2, 1.
  static constexpr int kPrescalerFirst = 0x2D;
  static constexpr int kPrescalerFm[3] = {6, 3, 2};
  static constexpr int kPrescalerSsg[3] = {4, 2, 1};
  // Index 0-2 of a prescaler selection; -1 when it changes nothing (0x2D
  // once 0x2E has chosen divider 3).
  static int PrescalerChoice(int reg, int fm_divider) {
    if (reg < kPrescalerFirst || reg > kPrescalerFirst + 2) return -1;
    if (reg == kPrescalerFirst && fm_divider == 3) return -1;
    return reg - kPrescalerFirst;
  }
  // Fills a note table for an FM sample of `clocks` input clocks: (block b,
  // F-number n) sounds at n x 2^(b - 1) x clock / (clocks x 2^20).
  static void BuildNoteTable(uint8_t (&notes)[kNoteTableSize], double clock, double clocks);
  // The inner SSG at ssg_input_clock / ssg_divider, and the note table again
  // when the FM divider changed: an FM sample is fm_divider x
  // clocks_per_unit input clocks.
  void SetDividers(uint32_t ssg_input_clock, int fm_divider, int ssg_divider, double clocks_per_unit) {
    ssg_->SetClock(int(ssg_input_clock / uint32_t(ssg_divider)));
    if (fm_divider == fm_divider_) return;
    fm_divider_ = uint8_t(fm_divider);
    BuildNoteTable(notes_, clock_, fm_divider * clocks_per_unit);
  }

  explicit ssOPNChip(const ssChipSettings& settings) : settings_(settings) {}

  const ssChipSettings& Settings() const { return settings_; }

  // Channel i of a view of `count` channels: the first fm_records of
  // records, the inner SSG's three, then the records after those.
  ssChannelInfo* ChannelWithSsg(ssChannelInfo* records, int fm_records, int count, int i) {
    if (i < 0 || i >= count) return nullptr;
    if (i < fm_records) return &records[i];
    if (i < fm_records + 3) return ssg_->GetChannelInfo(i - fm_records);
    return &records[i - 3];
  }

  // The inner SSG renders outputs 1 and up.
  void RenderSsg(void** outputs, unsigned frames, unsigned output_count);
  // Zeros on every output (a chip without an engine).
  void RenderSilence(void** outputs, unsigned frames, unsigned output_count);
  // An SSG register the engine does not receive (a real chip plays it):
  // only the SSG's channel view follows it.
  void MirrorSsgWrite(int reg, int data);
  // A half-decibel part level in an engine's fixed point: the classic cores'
  // 256 = unity (rounded), the fmx adaptors' 4096 = unity divided by
  // `divisor` (truncated). Levels above 20 count as 20, -192 and below
  // silence the part.
  static int ClassicPartGain(int level);
  static int32_t FmxPartGain(int level, double divisor = 1.0);
  // The channel view's rules the OPN front ends share. A key-on lights a
  // record that is not lit already; a key-off keeps only the event bit.
  static void KeyDisplay(ssChannelInfo& info, bool on);
  // Key register 0x28 of a six-channel chip in the channel view (records:
  // FM 1-6, or with the slot view FM 1-2, channel 3's SLOT1-4, FM 4-6;
  // mute bits in the same order). Returns the value for the engine: with
  // the slot view, muted slots keyed off.
  static uint8_t KeyRegisterDisplay(ssChannelInfo* records, uint8_t data, bool slot_view, uint64_t mute_mask);
  // Mean mirrored total level of the carriers of channel slot c of a part
  // (bank: its 256 registers), by its algorithm.
  static int CarrierMeanLevel(const uint8_t* bank, int c);
  // Display pan of the L/R bits 7-6 of a pan register: 0 none, 19 right, 1
  // left, 10 both.
  static uint8_t PanOfBits(uint8_t data);
  // Note of an ADPCM-B delta-N: 21866 plays a sample recorded at 16 kHz at
  // its own pitch on an 8 MHz chip (note 57).
  static uint8_t AdpcmBNote(int delta_n, uint32_t clock);

  // Channel 3 shown by its four slots (slots[0..3]: SLOT1-SLOT4): per-slot
  // notes from 0xA8-0xAA (SLOT3, SLOT1, SLOT2) and 0xA2 (SLOT4, and all of
  // them outside the special mode), levels from the slots' total levels,
  // the pan of 0xB6. bank: part 1's mirror, after the write; a2_high: the
  // F-number high byte 0xA2 pairs with. False for other registers (those of
  // channel 3 that change nothing are taken too).
  static bool UpdateSlotView(ssChannelInfo* slots, const uint8_t* bank, const uint8_t* notes, int r, uint8_t data,
                             uint8_t a2_high);

  // The inner SSG of type and engine (ssAY8910::Create, with the chip's
  // settings), named after the chip; `stream`: it mirrors to the ROMEO/GIMIC
  // stream.
  void CreateSsg(int type, int engine, bool stream, const std::string& chip_name);
  // Starts it at a quarter of the clock, rendering at output_rate (Hz).
  void StartSsg(uint32_t clock, int output_rate, bool stream, bool hardware, const std::string& chip_name);
  // Port 1 of an OPN chip with an SSG: the SSG register latched (below 16),
  // else 0.
  uint8_t ReadSsgRegister(int latch);

  // DumpRegisters over a register mirror of `size` bytes.
  static int DumpMirror(const uint8_t* mirror, int size, uint8_t* dest, int max_len, int start);

  ssAY8910* ssg_ = nullptr;
  ssOutputFormat fm_format_ = SS_OUTPUT_STEREO32;
  uint8_t notes_[kNoteTableSize] = {};
  uint8_t fm_divider_ = 255;

 private:
  ssChipSettings settings_;
};

// The front-end base of the chips with two register parts (YM2608, YM2610,
// YM2612): ports 0/1 address and data of part 1 (registers 0x000-0x0FF),
// ports 2/3 of part 2 (0x100-0x1FF), the 512-byte register mirror, the
// chip's name and its real chip.
class ssOPNTwoPartChip : public ssOPNChip {
 public:
  static constexpr int kRegisters = 512;

  int DumpRegisters(uint8_t* dest, int max_len, int start) override {
    return DumpMirror(mirror_, kRegisters, dest, max_len, start);
  }

  // State, for drivers and tests.
  uint8_t GetRegister(int reg) const { return mirror_[reg & 0x1FF]; }
  const std::string& GetChipName() const { return chip_name_; }
  const ssOPNRealChip& RealChip() const { return real_; }
  bool HasRealChip() const { return real_.IsBound(); }

 protected:
  // real_chip: 1-based stream module, 0 none.
  ssOPNTwoPartChip(const ssChipSettings& settings, const char* name, int real_chip)
      : ssOPNChip(settings), chip_name_(name), real_(real_chip) {}

  // The chip's name, and its inner SSG's after it.
  void SetChipName(const std::string& name) {
    chip_name_ = name;
    ssg_->SetDisplayName(name + " SSG");
  }

  uint8_t Part1Latch() const { return latch1_; }
  uint8_t Part2Latch() const { return latch2_; }
  // The SSG volume of the ROMEO/GIMIC stream (half-decibel steps).
  void SetSsgStreamVolume(int level) { real_.SetSsgVolume(level); }
  // Ports 0 and 2 latch the address of their part and select that part;
  // false (nothing done) for the data ports 1 and 3.
  bool LatchAddress(int port, uint8_t address) {
    if (port & 1) return false;
    if (port & 2) {
      latch2_ = address;
      part2_selected_ = 1;
    } else {
      latch1_ = address;
      part2_selected_ = 0;
    }
    return true;
  }
  // The part (0 or 1) of a port, its latch, and whether it is selected.
  static int PortPart(int port) { return (port & 2) ? 1 : 0; }
  uint8_t PartLatch(int part) const { return part ? latch2_ : latch1_; }
  bool PartSelected(int part) const { return part == part2_selected_; }
  // What a real chip's FM rules see of a write to a part: its mirror, the
  // mode register, six channels; the chip adds its gain and mutes.
  opn_real::FmView PartView(int part) const {
    opn_real::FmView v;
    v.bank = mirror_ + part * 0x100;
    v.mode = mirror_[opn_reg::kMode];
    v.part = part;
    v.six_channels = true;
    return v;
  }

  std::string chip_name_;
  uint8_t mirror_[kRegisters] = {};
  uint8_t latch1_ = 0;
  uint8_t latch2_ = 0;
  uint8_t part2_selected_ = 0;
  ssOPNRealChip real_;
};
