// Konami 053260: four channels of 8-bit signed PCM or 4-bit differential
// PCM from the sample ROM, forwards or backwards, with 12-bit rates, 7-bit
// volumes, a 3-bit pan and loop flags, and a port that reads the ROM back.
// Constructed with a timer id it also owns an emulated-time timer for its
// board, whose expiries reach the driver's OnTimer.
//
// Register map: 0x08-0x27 channel blocks of 8 (rate low, rate high nibble,
// size low, size high, start low, start high, bank, volume); 0x28 key on
// (bits 0-3) and reverse (bits 4-7); 0x29 playing flags (read); 0x2A loop
// (bits 0-3) and differential (bits 4-7) flags; 0x2C, 0x2D pans of
// channels 0/1 and 2/3 (3 bits each); 0x2E ROM read-back; 0x2F mode
// (bit 0 read-back reset, bit 1 sound on, bit 2 read-back off).
//
// Positions are 16.16 fixed point: the integer part counts bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/sound_chip.h"
#include "core/timer.h"
#include "sound/chips/chip_memory.h"
#include "sound/chips/one_output_chip.h"

namespace k053260 {

constexpr int kChannels = 4;
constexpr int kRegisters = 48;
constexpr int kRates = 4096;
// Differential step per nibble.
inline constexpr int8_t kDeltaTable[16] = {0,    1,   2,   4,   8,   16,  32, 64,
                                           -128, -64, -32, -16, -8,  -4,  -2, -1};
// Record pan byte of each 3-bit pan (0 right ... 7 left).
inline constexpr uint8_t kPanDisplay[8] = {19, 17, 16, 13, 10, 7, 4, 1};

}  // namespace k053260

class ss053260 : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  // A non-zero id gives the chip a timer of that id (0.1 s, disabled).
  explicit ss053260(int timer_id);
  ~ss053260() override;

  // `rom` holds rom_size bytes. The timer's period becomes 32 / clock s.
  // Answers true.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size);
  // Registers 0x30 and above are ignored.
  void Write(int reg, uint8_t value);
  // 0 for 0x30 and above.
  uint8_t Read(int reg);

  int GetChannelCount() override { return k053260::kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  ssTimer* GetTimer() const { return timer_.get(); }

  struct Channel {
    uint16_t rate = 0;  // 12-bit
    uint16_t size = 0;
    uint16_t start = 0;
    uint8_t bank = 0;
    uint8_t volume = 0;  // 0-255
    bool playing = false;
    uint8_t pan = 0;        // 0-7
    uint32_t position = 0;  // 16.16 bytes
    bool loop = false;
    bool differential = false;
    int8_t value = 0;  // differential decoder
    bool reverse = false;
    uint32_t previous = 0;  // position of the previous frame
  };
  const Channel& GetChannel(int channel) const { return channels_[channel & 3]; }
  uint32_t GetStep(int rate) const { return step_table_[rate & (k053260::kRates - 1)]; }

 private:
  void WriteKeys(uint8_t old_keys, uint8_t keys);
  void WriteChannelRegister(int channel, int r, uint8_t value);
  void ShowLevels(int channel);
  uint64_t Base(const Channel& ch) const { return uint64_t(ch.bank) * 0x10000 + ch.start; }

  std::unique_ptr<ssTimer> timer_;
  uint8_t image_[k053260::kRegisters] = {};
  uint8_t mode_ = 0;
  uint32_t rate_ = 44100;
  ssRomView rom_;
  ssChannelInfo info_[k053260::kChannels];
  uint32_t step_table_[k053260::kRates] = {};
  Channel channels_[k053260::kChannels];
};
