// Sound Blaster 16 DSP and mixer as a music program probes and drives them:
// DSP reset and the ready byte, the command/data protocol with its replies
// (version 4.05, identification, the maker's text, test register), the time
// constant, the direct DAC, DMA start, pause and continue as states only,
// and the CT1741 / CT1341 mixer registers with their Sound Blaster Pro
// aliases. Only the direct DAC sounds; the board's FM chip is the host's.
//
// Ports as the host numbers them: 0x24 mixer index, 0x25 mixer data,
// 0x26 DSP reset, 0x2A DSP read data, 0x2C DSP write (and write status),
// 0x2E DSP read status; 0x80 and 0x81 read 1.
//
// One output: 16-bit interleaved stereo; a direct-DAC byte is written
// unchanged (0-255) on both sides.
//
// Threads: written, read and rendered on the sound thread.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

class ssSB16 : public ssOneOutputChip<SS_OUTPUT_STEREO16> {
 public:
  enum DspState : int { kIdle = 0, kDirectDac = 1, kDmaRunning = 2, kDmaPaused = 3 };
  static constexpr int kMixerFirst = 0x30;
  static constexpr int kMixerCount = 0x18;  // registers 0x30-0x47
  static constexpr int kDacBuffer = 512;
  static constexpr int kQueueSize = 64;

  ssSB16(int timer_id, int mixer_type);

  // ---- sb16.cpp --------------------------------------------------------------------
  int Init();
  void Write(uint32_t port, uint8_t data);
  uint8_t Read(uint32_t port);

  int GetChannelCount() override { return 1; }
  ssChannelInfo* GetChannelInfo(int) override { return &channel_; }
  int DumpRegisters(uint8_t*, int, int) override { return 0; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state, for tests -------------------------------------------------------------
  int GetDspState() const { return state_; }
  int GetSampleRate() const { return sample_rate_; }
  uint8_t GetMixerRegister(int reg) const { return mixer_[reg - kMixerFirst]; }

 private:
  void ResetMixer();
  void WriteMixer(uint8_t data);
  uint8_t ReadMixer() const;
  void RunCommand();
  void Reply(uint8_t byte);

  ssChannelInfo channel_;
  int mixer_type_;
  int timer_id_;
  uint8_t mixer_index_ = 0;
  uint8_t mixer_[kMixerCount] = {};
  uint8_t dma_select_ = 0xFF;
  uint8_t irq_select_ = 0xFF;
  int state_ = kIdle;
  int sample_rate_ = 22050;
  int reset_state_ = 0;
  uint8_t dac_fill_ = 0;
  uint8_t dac_[kDacBuffer] = {};
  // Replies are read from the end: reply_[reply_count_ - 1] first.
  uint8_t reply_count_ = 0;
  uint8_t reply_[kQueueSize] = {};
  uint8_t data_count_ = 0;
  uint8_t data_[4] = {};
  uint8_t command_ = 0;
  uint8_t needed_ = 0;
  uint8_t test_register_ = 0;
};
