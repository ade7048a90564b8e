// Ricoh RF5C68, the eight-voice PCM of several Sega boards, with its 64 KB
// wave RAM. Samples are one byte each in sign and magnitude (bit 7 set =
// positive, bits 0-6 the magnitude); 0xFF marks the end, where a voice
// jumps to its loop address. Each voice has an 8-bit envelope, 4-bit left
// and right pan, a 16-bit step (FD) and a loop and start address; voices
// play while their channel-off bit is clear and control bit 7 is set.
//
// The driver loads the wave RAM through a 4 KB window: in voice-select mode
// (control bit 6) at the start address of voice control & 7, in bank mode at
// bank control & 0xF.
//
// Step: FD x 32 x (clock / 308 / output rate) in 16.16, so each output frame
// advances FD / 2048 x clock / 308 / rate samples, interpolated linearly.
// One 32-bit interleaved stereo output, each side clamped to +-32767.
//
// Threads: all calls on the sound thread; no lock of its own.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

class ssRF5C68 : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  static constexpr int kVoices = 8;
  static constexpr uint32_t kRamSize = 65536;
  static constexpr uint32_t kWindowSize = 0x1000;
  static constexpr int kMirrorSize = 256;  // voice v's registers at 8v + r, control 0xFE, off 0xFF
  static constexpr uint8_t kLoopMark = 0xFF;

  ssRF5C68();
  ~ssRF5C68() override;

  // ---- rf5c68.cpp -------------------------------------------------------------
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate);
  // Registers 0-6 of the selected voice (0 envelope, 1 pan, 2/3 FD low/high,
  // 4/5 loop address low/high, 6 start address high), 7 control, 8 the
  // channel-off bits.
  void Write(int reg, uint8_t data);
  // The 4 KB window onto the wave RAM (offset 0-0xFFF).
  void WriteMemory(uint32_t offset, uint8_t data);
  uint8_t ReadMemory(uint32_t offset) const;
  uint8_t* GetWaveRam() { return ram_; }

  int GetChannelCount() override { return kVoices; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int GetRegisterAreaSize() override { return kMirrorSize; }
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state, for tests ---------------------------------------------------------
  struct Voice {
    bool playing = false;
    uint16_t position = 0;  // byte address in the wave RAM
    uint16_t loop = 0;
    uint32_t phase = 0;     // 16.16, the fraction kept between frames
    int current = 0;
    int previous = 0;
    int left_gain = 0;      // envelope x left pan, 0-3825
    int right_gain = 0;
    int step = 0;
  };
  const Voice& GetVoice(int v) const { return voices_[v & 7]; }
  int GetSelectedVoice() const { return selected_; }
  int GetControl() const { return control_; }

 private:
  uint32_t WindowAddress(uint32_t offset) const;
  void UpdateGains(int v);
  void SetChannelOff(uint8_t data);
  void StepVoice(Voice& voice);

  uint8_t* ram_ = nullptr;
  int control_ = 0;
  int channel_off_ = 0xFF;
  int selected_ = 0;
  uint8_t mirror_[kMirrorSize] = {};
  float step_factor_ = 0;
  Voice voices_[kVoices];
  ssChannelInfo channels_[kVoices];
};
