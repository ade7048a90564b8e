// Yamaha YMZ280B (PCMD8), the eight-voice ADPCM/PCM player of the Cave,
// Raizing and other 68000 boards. The synthesis is the classic core
// (classic/sound/ymz280b.*), started through the sound-info protocol; this
// class starts and releases it, passes the register, data and status ports
// to its own core instance, keeps a 256-byte register mirror for the
// register view and derives the channel display from the register writes.
// Two outputs: 32-bit left and right at the output rate.
//
// Two chips can run at once (two core slots); a third one's Init answers
// false and starts nothing: it stays silent and its writes reach only its
// mirror. A driver may derive its own class and replace the destructor and
// Render; the core start, port access, mirror, records and mute handling
// stay here.
//
// Threads: written, read and rendered on the sound thread; the slot set is
// touched only in Init and the destructor.
#pragma once

#include <cstdint>

#include "classic/sound/ymz280b.h"
#include "core/sound_chip.h"

class ssYMZ280B : public ssSoundChip {
 public:
  static constexpr int kSlots = 2;
  static constexpr int kVoices = YMZ280B_VOICES;
  static constexpr int kMirrorSize = 256;

  ssYMZ280B();
  ~ssYMZ280B() override;

  // ---- ymz280b.cpp ------------------------------------------------------------
  // Starts a core on the sample memory; the callback receives the interrupt
  // line (0 or 1) from inside Render or a register write.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, const void* rom, uint32_t rom_size, ymz280b_irq_fn irq);
  // Port bit 0 clear: latch a register number; set: write the latched register.
  void Write(uint32_t port, uint8_t value);
  // Status byte (read clears it), or with register 0x86 latched the sample
  // memory byte at the memory address, which then advances.
  uint8_t Read(uint32_t port);

  int GetOutputCount() override { return 2; }
  ssOutputFormat GetOutputFormat(int output) override {
    return (output & 1) ? SS_OUTPUT_MONO32_RIGHT : SS_OUTPUT_MONO32_LEFT;
  }
  int GetChannelCount() override { return kVoices; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void SetMuteMask(uint64_t mask) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state, for tests and derived classes ---------------------------------------
  int GetSlot() const { return slot_; }
  void* GetToken() const { return token_; }
  uint8_t GetMirror(uint8_t reg) const { return mirror_[reg]; }

 protected:
  // The core's render callback for this chip's slot, or null.
  chip_stream_update_fn StreamCallback() const;
  // Releases the core (when one was started) and frees the slot.
  void ReleaseCore();

  ssChannelInfo channels_[kVoices];
  ymz280b_start_config config_{0, nullptr, nullptr, nullptr};
  void* token_ = nullptr;
  int slot_ = -1;
  uint8_t latch_ = 0;
  uint8_t mirror_[kMirrorSize] = {};

  struct VoiceView {
    uint16_t pitch = 0;     // 9-bit pitch number last written
    bool mode_set = false;  // mode field non-zero at the last key write
  } view_[kVoices];

 private:
  void UpdateView(uint8_t reg, uint8_t value);
  void ShowPitch(int voice);
};
