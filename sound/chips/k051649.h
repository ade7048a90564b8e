// Konami SCC family: five channels with 32-byte signed waveforms in RAM,
// 12-bit periods, 4-bit volumes and a key register, in three variants: the
// MSX SCC cartridge, the arcade 051649 and the SCC+ 052539 with its second
// register layout (page 0xB8). The chip can hand its writes to a real SCC or
// SCC+ cartridge lent by the direct-device manager; it then keeps its own
// channels silent and only shows the writes.
//
// Register pages: page 0x98 (0x9800-0x98FF) is the SCC layout, page 0xB8
// the SCC+ layout. The image keeps the page in use in its first half and
// the other page in its second half.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

class ssIDirectDevice;

namespace k051649 {

constexpr int kChannels = 5;
constexpr int kWaveSteps = 32;
constexpr int kImageSize = 512;
constexpr int kDumpSize = 384;
constexpr int kSccPage = 0x98;
constexpr int kSccPlusPage = 0xB8;
// Mixed channel sums span -1279..1279 (five channels of (wave x volume) >> 3).
constexpr int kOutputHalfRange = 1280;
// A period of 8 or less is too high for the chip to play.
constexpr int kShortestPeriod = 9;

// Register blocks of the two layouts, as offsets inside the page.
struct Layout {
  int period;        // ten period registers (low, high nibble)
  int volume;        // five volume registers
  int key;           // key register
  int mirror;        // start of the mirror of the control block (16 registers)
  bool shared_wave;  // channels 3 and 4 play one waveform
};
inline constexpr Layout kSccLayout = {0x80, 0x8A, 0x8F, 0x90, true};
inline constexpr Layout kSccPlusLayout = {0xA0, 0xAA, 0xAF, 0xB0, false};

}  // namespace k051649

class ss051649 : public ssOneOutputChip<SS_OUTPUT_MONO16> {
 public:
  enum Type : int { kTypeSCC = 0, kType051649 = 1, kType052539 = 2 };

  explicit ss051649(int type);
  ~ss051649() override;

  // k051649.cpp
  // `clock` is half the real chip clock (1789772 or 1500000). Binds a real
  // cartridge at twice the clock when the manager has one: the SCC types an
  // SCC (kind 13), else an SCC+ (kind 14); the 052539 an SCC+. Answers true.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate);
  // Channels off and the control registers of the current page cleared;
  // the image cleared, page 0x98, enable flag off.
  void Reset();
  // A write at the full address (0x9800-0x98FF, 0xB800-0xB8FF; other pages
  // only reach the image and a real cartridge).
  void Write(uint32_t address, uint8_t value);
  // The driver's record of whether the cartridge's bank register selects
  // the SCC; the chip does not consult it.
  void SetEnabled(bool on) { enabled_ = on; }
  bool IsEnabled() const { return enabled_; }
  // The byte of the register image at (reg AND 0xFF): the page in use, as a
  // cartridge's read of its register window gives it.
  uint8_t Read(uint32_t reg) const { return image_[reg & 0xFF]; }

  int GetChannelCount() override { return k051649::kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  // 384 bytes of the image from its start.
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  // With a real cartridge a changed mask rewrites its key register with the
  // muted channels keyed off.
  void SetMuteMask(uint64_t mask) override;

  struct Channel {
    uint32_t phase = 0;    // 16.16, integer part = waveform step
    uint16_t period = 0;   // 12-bit
    uint8_t volume = 0;    // 4-bit
    bool key = false;
    int8_t wave[k051649::kWaveSteps] = {};
  };
  const Channel& GetChannel(int channel) const { return channels_[channel]; }
  const uint8_t* GetImage() const { return image_; }
  int GetPage() const { return page_; }
  ssIDirectDevice* GetDirectDevice() const { return device_; }

 private:
  void WriteLayoutRegister(const k051649::Layout& layout, int r, uint8_t value);
  void WritePeriod(int channel, int low_register);
  void WriteVolume(int channel, uint8_t value);
  void WriteKeys(uint8_t value);
  int KeyRegisterAddress() const;
  void ResetDevice();

  int type_;
  ssChannelInfo info_[k051649::kChannels];
  uint32_t rate_ = 44100;
  uint8_t image_[k051649::kImageSize] = {};
  bool enabled_ = false;
  int page_ = k051649::kSccPage;
  Channel channels_[k051649::kChannels];
  // t[x] for x in -1279..1279 at index x + 1280: min(x x 128 / 5, 32767).
  int16_t output_table_[2 * k051649::kOutputHalfRange] = {};
  ssIDirectDevice* device_ = nullptr;
};
