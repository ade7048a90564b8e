// Konami 054539: eight channels of 8-bit or 16-bit PCM or 4-bit DPCM from
// the sample ROM, forwards or reversed, with loop, a 24-bit pitch, an
// attenuation, a 15-step pan and a reverb send into a delay line of each
// channel's own. The chip also has a timer for the board's sound processor,
// a data port that reads the ROM or reads and writes the reverb RAM, and
// four registers that the board's external pan stage takes from the driver.
// It renders into separate left and right 32-bit outputs.
//
// Register map (channel c = 0-7, block at 0x20 x c):
//   block +0x00-0x02 pitch, 24-bit little-endian (0x10000 = one sample per
//   chip sample); +0x03 attenuation; +0x04 reverb send (bits 4-7) and decay
//   (bits 0-3); +0x05 pan (0x81-0x8F or 0x11-0x1F: 0 left .. 14 right, else
//   centre); +0x07 reverb delay; +0x08-0x0A loop address; +0x0C-0x0E
//   current address.
//   0x13F, 0x17F, 0x1BF, 0x1FF external pan values; 0x200 + 2c sample type
//   (bits 2-3: 0 8-bit, 4 16-bit, 8 DPCM, 12 silent) and reverse (bit 5);
//   0x201 + 2c loop (bit 0); 0x214 key on; 0x215 key off; 0x224 bit 7 double
//   reverb speed; 0x227 timer rate; 0x22C key status; 0x22D data port;
//   0x22E data-port memory (0x80 RAM, else ROM bank of 0x20000 bytes); 0x22F
//   control (bit 0 chip on, bit 1 pan off, bit 4 data-port reads, bit 5
//   timer on, bit 7 no write-back of key status and addresses).
//
// Channel fractions are 16.16 fixed point (0x10000 = one sample or nibble).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/sound_chip.h"
#include "core/timer.h"
#include "sound/chips/chip_memory.h"

namespace k054539 {

constexpr int kChannels = 8;
constexpr int kRegisters = 0x230;
constexpr int kReverbLength = 0x4800;  // samples per channel's delay line
constexpr uint32_t kRamSize = 0x8000;  // the first bytes of the delay lines
constexpr uint32_t kRomBankSize = 0x20000;
// Attenuation steps of 36/64 dB; the reverb send reaches 18 + 15 steps past
// the channel's own attenuation.
constexpr int kAttenuationSteps = 256 + 18 + 16;
constexpr int kPanSteps = 15;
// DPCM step per nibble; nibble 8 decays the value instead.
inline constexpr int16_t kDpcmStep[16] = {0,      256,   512,   1024,  2048,  4096,  8192, 16384,
                                          0,      -16384, -8192, -4096, -2048, -1024, -512, -256};
// Record pan byte of each pan step.
inline constexpr uint8_t kPanDisplay[kPanSteps] = {1, 2, 3, 4, 6, 8, 9, 10, 11, 12, 14, 16, 17, 18, 19};

}  // namespace k054539

class ss054539 : public ssSoundChip {
 public:
  // (external pan index 0-3, left gain, right gain, driver)
  using PanCallback = void (*)(int index, double left, double right, void* driver);

  // A non-zero id gives the chip a timer of that id running at
  // interrupt_rate Hz (the drivers pass 480).
  ss054539(int timer_id, int interrupt_rate);
  ~ss054539() override;

  // k054539.cpp
  // `sample_rate` is the chip's own rate (48000 on the boards; the clock is
  // 384 times it); `rom` holds rom_size bytes. Answers true.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t sample_rate, int output_rate, const uint8_t* rom, size_t rom_size);
  // Registers above 0x22F are ignored.
  void Write(int reg, uint8_t value);
  // 255 above 0x22F.
  uint8_t Read(int reg);
  // A gain of 0 or more replaces the channel's output gain (1.0 at first).
  void SetChannelGain(int channel, double gain);
  // Board-specific address fix-ups of some programs.
  void SetAddressQuirk(bool on) { address_quirk_ = on; }
  // Called with the gains of the external pan registers' positions.
  void SetIrqCallback(PanCallback callback, void* driver) {
    pan_callback_ = callback;
    pan_driver_ = driver;
  }

  int GetOutputCount() override { return 2; }
  ssOutputFormat GetOutputFormat(int output) override;
  int GetChannelCount() override { return k054539::kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  ssTimer* GetTimer() const { return timer_.get(); }
  uint32_t GetRomMask() const { return rom_mask_; }
  double GetAttenuation(int i) const { return attenuation_[i]; }
  double GetPanGain(int i) const { return pan_[i]; }

  struct Channel {
    double gain = 1.0;
    uint32_t reverb_position = 0;  // 0 .. kReverbLength - 1
    uint32_t idle = 0;             // frames without the key status bit
    uint32_t last_address = 0;     // where the chip left the address
    int32_t fraction = 0;          // 16.16
    int32_t value = 0;             // output sample
    int32_t current = 0, next = 0;  // DPCM decoder and its look-ahead
    uint8_t nibble = 0;            // DPCM: 1 when the high nibble is next
  };
  const Channel& GetChannel(int channel) const { return channels_[channel & 7]; }
  const int16_t* GetReverbLine(int channel) const { return Line(channel & 7); }

 private:
  // One frame of a channel's sample reader, by sample type.
  void AdvancePcm(int c, uint32_t& address, int64_t delta, bool loop, bool wide);
  void AdvanceDpcm(int c, uint32_t& address, int64_t delta, bool loop);
  void StopChannel(int c);
  int DpcmNibble(uint32_t address, int nibble) const;
  int32_t DecodeDpcm(int32_t value, int nibble) const;

  void WriteChannelRegister(int c, int r, uint8_t value);
  void ShowLevels(int c, int attenuation, int pan_value);
  int DecodePan(int value) const;
  void RetimeTimer(uint8_t rate, uint8_t control);
  int16_t* Line(int c) { return reverb_.data() + size_t(c) * k054539::kReverbLength; }
  const int16_t* Line(int c) const { return reverb_.data() + size_t(c) * k054539::kReverbLength; }
  uint8_t* Ram() { return reinterpret_cast<uint8_t*>(reverb_.data()); }

  std::unique_ptr<ssTimer> timer_;
  uint8_t timer_toggle_ = 0;
  PanCallback pan_callback_ = nullptr;
  void* pan_driver_ = nullptr;
  ssChannelInfo info_[k054539::kChannels];
  double ratio_ = 1.0;  // chip samples per output frame
  double attenuation_[k054539::kAttenuationSteps] = {};
  double pan_[k054539::kPanSteps] = {};
  uint8_t regs_[k054539::kRegisters] = {};
  uint8_t pending_[k054539::kChannels][3] = {};
  // Eight delay lines of kReverbLength samples, one after the other; their
  // first kRamSize bytes are the RAM of the data port.
  std::vector<int16_t> reverb_;
  ssRomView rom_;
  uint32_t rom_mask_ = 0;
  uint32_t port_pointer_ = 0;
  bool port_ram_ = false;     // the data port reaches the RAM
  uint64_t port_bank_ = 0;    // else this ROM offset
  uint32_t port_limit_ = k054539::kRomBankSize;
  Channel channels_[k054539::kChannels];
  uint32_t rate_ = 44100;
  uint32_t sample_rate_ = 48000;
  bool address_quirk_ = false;
};
