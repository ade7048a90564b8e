// Atari POKEY, the sound chip of Atari's arcade boards (often two or four
// at once). The synthesis is the classic core (classic/sound/pokey.*); this
// class creates it at the output rate, passes register writes and reads,
// keeps a 16-byte register mirror for the register view, sends the whole
// chip to the left, the right or both sides, and derives the four channels'
// notes and levels from the written registers with the AUDCTL joins and
// clock selections.
//
// One output: 32-bit mono in the format of the output mode (0x100 both
// sides, 0x200 left, 0x400 right), 0 to 0x7FFF.
//
// Threads: written, read and rendered on the sound thread.
#pragma once

#include <cstdint>
#include <vector>

#include "classic/sound/pokey.h"
#include "core/sound_chip.h"

class ssPokey : public ssSoundChip {
 public:
  static constexpr int kChannels = POKEY_CHANNELS;
  static constexpr int kMirrorSize = 16;
  static constexpr int kNoteTableSize = 65536;

  // type 0, 1 or 2 names the chip "137430", "137324" or "C012294"; index
  // numbers the chips of one board from 0 (channel labels 4 x index + 1 ...).
  ssPokey(int type, int index);
  ~ssPokey() override;

  // ---- pokey.cpp -----------------------------------------------------------------
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, ssOutputFormat output_mode = SS_OUTPUT_MONO32);
  void Write(uint32_t reg, uint8_t value);
  uint8_t Read(uint32_t reg);

  int GetOutputCount() override { return 1; }
  ssOutputFormat GetOutputFormat(int) override { return output_mode_; }
  int GetChannelCount() override { return kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void SetMuteMask(uint64_t mask) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state, for tests ---------------------------------------------------------
  pokey_chip_state* GetCore() const { return core_; }

 private:
  void UpdateChannel(int channel);
  int ShownDivider(int channel) const;

  ssChannelInfo channels_[kChannels];
  std::vector<uint8_t> notes_;  // note of clock / n Hz; entry 0 is 127
  uint8_t mirror_[kMirrorSize] = {};
  pokey_chip_state* core_ = nullptr;
  int type_;
  int index_;
  ssOutputFormat output_mode_ = SS_OUTPUT_MONO32;
};
