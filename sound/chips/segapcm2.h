// Sega 315-5560 multi-PCM: 28 slots that each play a signed 8-bit sample
// described by a 12-byte header in the sample ROM, with a level envelope, a
// total level, a 16-step pan and pitch and amplitude LFOs.
//
// The host selects a slot (SelectChannel), a register (SetRegisterIndex)
// and writes it (WriteData). Slot registers:
//   0  pan: the byte as signed / 16 gives -8..7; -8 silences the slot
//   1  sample number: loads the header's LFO bytes into registers 6 and 7
//   2  pitch F bits 0-7
//   3  bits 0-3 pitch F bits 8-11, bits 4-7 octave + 1 (signed nibble)
//   4  bit 7 key on, clear key off
//   5  bits 1-7 total level (0.2 dB steps; 127 silent)
//   6  pitch LFO: bits 3-5 rate, bits 0-2 depth
//   7  amplitude LFO: bits 3-5 rate, bits 0-2 depth
// Registers 8-15 are only stored.
//
// Sample header, big-endian: bytes 0-2 start address, 3-4 loop point and
// 5-6 0xFFFF - end (both in samples from the start), 7 pitch LFO byte, 8
// first level and attack rate, 9 second level and decay rate, 10 release
// rate, 11 amplitude LFO byte.
//
// Fixed point: sample positions carry 14 fraction bits; the envelope level
// runs from 0 to 2^20; the LFO phases are 32-bit, the top byte indexing the
// triangles. One 32-bit interleaved stereo output.
//
// The ROM image belongs to the driver; headers and sample bytes outside it
// read as 0.
//
// Threads: written and rendered on the sound thread. No lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

class ssSEGAPCM2 : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  static constexpr int kSlots = 28;
  static constexpr int kSlotRegisters = 16;
  static constexpr int kImageSize = kSlots * kSlotRegisters;  // 448
  static constexpr int kHeaderSize = 12;
  static constexpr int kPositionBits = 14;
  static constexpr int32_t kEnvelopeFull = 1 << 20;
  static constexpr uint32_t kBankedStart = 0x100000;  // starts from here follow the bank bytes

  enum EnvelopeState : int { kHold = 0, kAttack = 1, kDecay = 2, kRelease = 3 };

  // A sample header as it stands in the ROM.
  struct Header {
    uint32_t start = 0;     // 24-bit byte address
    uint16_t loop = 0;      // samples from the start
    uint16_t end = 0;       // samples from the start (stored as 0xFFFF - end)
    uint8_t pitch_lfo = 0;  // register 6
    uint8_t level1 = 0, attack = 0;   // byte 8: bits 4-7, bits 0-3
    uint8_t level2 = 0, decay = 0;    // byte 9
    uint8_t release = 0;              // byte 10 bits 0-3
    uint8_t amplitude_lfo = 0;        // register 7
  };

  struct Envelope {
    int state = kHold;
    int32_t step = 0;    // per output frame
    int32_t level = 0;   // 0 .. 2^20
    int32_t target = 0;
    uint8_t attack = 0, decay = 0, release = 0;  // rate indexes 0-15
    uint8_t level1 = 0, level2 = 0;              // 0-15 of full scale / 15
  };

  struct Lfo {
    uint32_t phase = 0;  // top byte indexes the triangle
    uint32_t step = 0;   // per output frame
    const int* triangle = nullptr;  // 256 entries
    const int* row = nullptr;       // 256 entries, 256 = unity
  };

  struct Slot {
    bool playing = false;
    size_t start = 0;       // ROM byte address of sample 0
    int64_t loop = 0;       // positions, 14 fraction bits
    int64_t end = 0;
    int64_t position = 0;
    int64_t step = 0;       // per output frame
    int32_t total_level = 0;  // 256 = 0 dB
    int pan = 0;            // -8 .. 7
    Envelope env;
    Lfo pitch_lfo, amplitude_lfo;
  };

  // Type 0: one bank byte for every banked start; type 1: a bank per side
  // (slots panned left take the first).
  explicit ssSEGAPCM2(int type);

  // ---- segapcm2.cpp -------------------------------------------------------------
  // The chip's sample rate, the mixer's (output_rate, Hz) and the sample ROM
  // of rom_size bytes (not owned).
  bool Init(uint32_t rate, int output_rate, const uint8_t* rom, size_t rom_size);
  // The same for a board whose sample image spans several banks: rom_size
  // is the bank unit (the distance between banks), image_size the bytes the
  // chip may read.
  bool Init(uint32_t rate, int output_rate, const uint8_t* rom, size_t rom_size, size_t image_size);
  void SelectChannel(uint8_t data);
  void SetRegisterIndex(uint8_t data) { register_index_ = data; }
  void WriteData(uint8_t data);
  void SetBank(uint8_t data);

  int GetChannelCount() override { return kSlots; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state, for tests ---------------------------------------------------------
  int GetCurrentSlot() const { return current_slot_; }
  uint8_t GetRegisterIndex() const { return register_index_; }
  uint8_t GetRegister(int slot, int reg) const { return regs_[slot % kSlots][reg & 15]; }
  const Slot& GetSlot(int slot) const { return slot_[slot % kSlots]; }
  uint8_t GetBank(int which) const { return bank_[which & 1]; }
  Header ReadHeader(int sample) const;
  // Tables: total level k, pan gain i, the LFO rows.
  static int TotalLevelGain(int k);
  int PanGain(int i) const { return pan_gain_[i & 15]; }
  static int PitchLfoRow(int depth, int v);      // v -128..127
  static int AmplitudeLfoRow(int depth, int v);  // v 0..255
  static int PitchTriangle(int i);
  static int AmplitudeTriangle(int i);
  static float LfoRate(int rate);

 private:
  void KeyOn(int slot);
  void KeyOff(int slot);
  void SetPitch(int slot);
  void SetTotalLevel(int slot, uint8_t data);
  void SetLfos(int slot);
  bool StepEnvelope(Slot& s);  // false when the release has ended the slot
  void RenderSlot(int slot, int32_t* out, unsigned frames, bool muted);
  uint8_t RomByte(size_t offset) const { return offset < image_size_ ? rom_[offset] : 0; }

  int type_;
  uint8_t regs_[kSlots][kSlotRegisters] = {};
  int current_slot_ = 0;
  uint8_t register_index_ = 0;
  uint32_t output_rate_ = 0;
  uint32_t chip_rate_ = 0;
  const uint8_t* rom_ = nullptr;
  size_t rom_size_ = 0;    // the bank unit
  size_t image_size_ = 0;  // what reads may reach
  uint8_t bank_[2] = {};  // first, second
  double pitch_[4096] = {};
  int pan_gain_[16] = {};
  uint8_t pan_display_[16] = {};
  double attack_rate_[16] = {}, decay_rate_[16] = {}, release_rate_[16] = {};
  Slot slot_[kSlots];
  ssChannelInfo info_[kSlots];
};
