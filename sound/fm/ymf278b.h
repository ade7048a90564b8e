// YMF278B (OPL4) chip class: an OPL3-compatible FM part (an inner ssYMF262
// of model 1, named "YMF278B") and the 24 wavetable channels of the classic
// YMF278B core (classic/sound/ymf278b.*, chip type 7), which play samples
// from the driver's wave ROM (up to 4 MB) and, through the driver's memory
// functions, its wave RAM.
//
// Ports (port & 7): 0-3 the FM part (ports 2 and 3 also reach the wavetable
// core, which takes the OPL4 enable from FM high-bank register 5), 4 the
// wavetable register latch, 5 its data; 6 and 7 nothing. Reads: 0-3 the FM
// part's status, 5 the wavetable data, others 0.
//
// Outputs: 0 the wavetable left (32-bit mono to the left), 1 the wavetable
// right, 2 the FM part's stereo pair. Mute bits 0-23 are the wavetable
// channels, 24 and up the FM part's 23; the channel view lists the 24
// wavetable records, then the FM part's (47 in all).
//
// Two instances at most have a core; a third Init answers false and its
// wavetable stays silent (its FM part still plays).
//
// Threads: as ssYMF262.
#pragma once

#include <cstdint>
#include <memory>

#include "classic/sound/ymf278b.h"
#include "core/sound_chip.h"

class ssYMF262;
class ssSoundDriver;

class ssYMF278B : public ssSoundChip {
 public:
  static constexpr int kChannels = 24;
  static constexpr int kMirrorSize = 256;
  static constexpr uint32_t kStandardClock = 33868800;
  static constexpr uint32_t kFmClock = 14318180;  // the FM part at the standard clock
  using MemoryWrite = ymf278b_memory_write_fn;
  using MemoryRead = ymf278b_memory_read_fn;

  ssYMF278B(int timer_a_id, int timer_b_id);
  ~ssYMF278B() override;

  // The FM part at clock / 33,868,800 x 14,318,180 Hz, the wavetable core on
  // `rom` (kept alive by the driver; register-6 writes without memoryWrite
  // land in it). False when no core instance is free.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, uint8_t* rom, uint32_t rom_size, MemoryWrite memory_write = nullptr,
            MemoryRead memory_read = nullptr);
  void Write(int port, int data);
  uint8_t Read(int port);
  void SetIrqTarget(ssSoundDriver* driver, int id);
  int OnTimerA();
  int OnTimerB();

  // ---- ssSoundChip --------------------------------------------------------------
  int GetOutputCount() override;
  ssOutputFormat GetOutputFormat(int output) override;
  // Outputs 0 and 1 set this chip's level, 2 and up the FM part's to level / 2.
  void SetVolume(int output, int gain, int level) override;
  int16_t GetVolume(int output, int gain) override;
  int GetChannelCount() override;
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  void SetMuteMask(uint64_t mask) override;
  int GetRegisterAreaSize() override { return kMirrorSize; }

  // ---- state, for drivers and tests ---------------------------------------------
  ssYMF262* GetFmPart() const { return fm_.get(); }
  ymf278b_chip_state* GetCore() const { return core_; }
  int GetInstance() const { return instance_; }
  uint8_t GetRegister(int reg) const { return mirror_[reg & 0xFF]; }

 private:
  bool StartCore(uint32_t clock, int output_rate, uint8_t* rom, uint32_t rom_size);
  void ReleaseCore();
  void UpdateView(int reg, int data);

  std::unique_ptr<ssYMF262> fm_;
  ssChannelInfo channels_[kChannels];
  ymf278b_start_config config_{};
  ymf278b_chip_state* core_ = nullptr;
  int stream_slot_ = -1;  // the core's stream slot of chip type 7
  int instance_ = -1;
  uint8_t latch_ = 0;
  uint8_t mirror_[kMirrorSize] = {};
};
