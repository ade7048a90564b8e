// Konami 007232: two channels of 7-bit unsigned samples from a sample ROM,
// each sample ended by a byte with bit 7 set, with a 9-bit pitch, left and
// right 4-bit volumes (from the board's volume logic or the chip's external
// volume port, register 12) and a loop flag per channel.
//
// Register map (A / B): 0-1 / 6-7 pitch (9 bits), 2-4 / 8-10 start address
// (17 bits), 5 / 11 key on (a write or a read), 12 external volume, 13 loop
// flags (bit 0 A, bit 1 B).
//
// Phases are 20.12 fixed point (4096 = one sample per output frame).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/chip_memory.h"

namespace k007232 {

constexpr int kChannels = 2;
constexpr int kRegisters = 16;
constexpr int kPitches = 512;
constexpr uint32_t kOneSample = 4096;
constexpr int kBankShift = 17;  // banks of 0x20000 bytes

}  // namespace k007232

class ss007232 : public ssSoundChip {
 public:
  ss007232();

  // `clock` is the rate the drivers pass (15600); `rom` holds rom_size bytes.
  // Volume order 1 gives channel A the low nibble of register 12. Answers
  // true.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size, int volume_order);
  // Channel addresses start at bank x 0x20000.
  void SetBank(int channel, int bank);
  void Write(int reg, uint8_t value);
  // The register byte (0 above 15); reading 5 or 11 keys A or B on.
  uint8_t Read(int reg);
  // The board's volume logic: 4-bit left and right volumes of a channel.
  // (Not SetVolume: the base's SetVolume(output, sub, level) is the mixing
  // level, with the same parameter list.)
  void SetChannelVolume(int channel, int left, int right);
  // The same from one byte: left from the high nibble, right from the low.
  void SetVolumeByte(int channel, uint8_t value);

  int GetOutputCount() override { return 2; }
  ssOutputFormat GetOutputFormat(int output) override;
  int GetChannelCount() override { return k007232::kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  struct Channel {
    uint16_t left = 0, right = 0;  // 0-15
    uint64_t start = 0;            // sample start in the ROM (bank included)
    uint32_t phase = 0;            // 20.12 samples from the start
    uint32_t step = 0;
    bool playing = false;
    bool loop = false;
    uint32_t bank = 0;  // bank << 17
  };
  const Channel& GetChannel(int channel) const { return channels_[channel & 1]; }
  uint32_t GetStep(int pitch) const { return step_table_[pitch & (k007232::kPitches - 1)]; }

 private:
  uint64_t StartAddress(int channel) const;
  void KeyOn(int channel);
  void ShowPan(int channel);
  void RenderChannel(int channel, int16_t* left, int16_t* right, unsigned frames);

  ssChannelInfo info_[k007232::kChannels];
  ssRomView rom_;
  uint8_t image_[k007232::kRegisters] = {};
  uint32_t rate_ = 44100;
  uint32_t step_table_[k007232::kPitches] = {};
  uint8_t note_table_[k007232::kPitches] = {};
  Channel channels_[k007232::kChannels];
  int volume_order_ = 0;
};
