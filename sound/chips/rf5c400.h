// Ricoh RF5C400, the 32-channel PCM chip of Konami's boards. The synthesis
// is the classic core (classic/sound/rf5c400.*); this class starts it on the
// driver's sample ROM, passes register writes, keeps a register mirror for
// reads and the register view, and derives the channel display from the
// register values. Two outputs: 32-bit left and right, at the output rate.
//
// Only one object can hold the core (instance 0): a second one's Init
// answers false; it stays silent and its writes reach only its mirror.
//
// Threads: all calls on the sound thread; the instance flag is touched only
// in Init and the destructor.
#pragma once

#include <cstdint>

#include "classic/sound/rf5c400.h"
#include "core/sound_chip.h"

class ssRF5C400 : public ssSoundChip {
 public:
  static constexpr int kChannels = 32;
  static constexpr int kMirrorWords = 2048;   // word index = (address >> 1) & 0x7FF
  static constexpr int kChannelWords = 0x400;  // words 0x400-0x7FF: 32 per channel
  static constexpr int kRegisterArea = 2048;   // bytes of channel registers in the view

  ssRF5C400();
  ~ssRF5C400() override;

  // ---- rf5c400.cpp -----------------------------------------------------------
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, const void* rom, uint32_t rom_size);
  uint16_t Read(uint32_t address) const;
  void Write(uint32_t address, uint16_t data);

  int GetOutputCount() override { return 2; }
  ssOutputFormat GetOutputFormat(int output) override {
    return (output & 1) ? SS_OUTPUT_MONO32_RIGHT : SS_OUTPUT_MONO32_LEFT;
  }
  int GetChannelCount() override { return kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int GetRegisterAreaSize() override { return kRegisterArea; }
  // The channel-register words 0x400-0x7FF as 16-bit little-endian bytes.
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void SetMuteMask(uint64_t mask) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state, for tests ---------------------------------------------------------
  int GetInstance() const { return instance_; }
  void* GetToken() const { return token_; }

 private:
  void UpdateLevels(int channel);

  int instance_ = -1;
  void* token_ = nullptr;
  rf5c400_start_config config_{0};
  uint16_t mirror_[kMirrorWords] = {};
  ssChannelInfo channels_[kChannels];
};
