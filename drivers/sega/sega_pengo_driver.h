// Sega Pengo: the game's own Z80 program at 3.072 MHz with the three-voice
// wavetable generator in its memory map at 0x9000, paced by a timer
// interrupt. Open writes a command loop into the program that takes the tune
// and a jump vector from work RAM; when no command waits, the loop writes
// port 0x00, which ends the running execute call.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssC30;
class ssDriverRegistry;
class ssMemoryDump;
class ssTimer;

class PengoDriver : public ssBoardDriver {
 public:
  static constexpr int kProgramSize = 0x8000;
  static constexpr int kWaveSize = 256;
  static constexpr uint32_t kRamBase = 0x8000;
  static constexpr int kRamSize = 0x3000;
  static constexpr uint16_t kWsgStart = 0x9000;
  static constexpr int kWsgRegisters = 32;
  static constexpr uint16_t kStatusAddress = 0x9080;
  static constexpr uint8_t kStatusValue = 0x10;
  static constexpr uint8_t kIdlePort = 0x00;
  static constexpr int kViewSize = 4096;
  static constexpr int kTickTimerId = 1;
  static constexpr double kTickPeriod = 0.016500000165;
  static constexpr double kCpuClock = 3072000.0;
  static constexpr int kStopCycles = 1000;

  SS_BOARD_FACTORY_DECL;
  static PengoDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The Z80's ports and the register area at 0x9000-0x90FF (also reached by
  // the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static uint32_t RegisterRead(uint32_t address);
  static void RegisterWrite(uint32_t address, uint32_t value);

  // Two samples a byte, the earlier in the high nibble: the first 128 bytes
  // of `wave` take the eight waveforms of one sample a byte.
  static void PackWaveforms(uint8_t* wave);

  // State, for the tests.
  const uint8_t* GetProgram() const { return program_; }
  const uint8_t* GetWave() const { return wave_; }
  // RAM by Z80 address (0x8000-0xAFFF).
  uint8_t GetRam(uint32_t address) const { return ram_[(address - kRamBase) % kRamSize]; }
  void SetRam(uint32_t address, uint8_t value) { ram_[(address - kRamBase) % kRamSize] = value; }
  ssC30* GetWsg() const { return wsg_.get(); }

 private:
  PengoDriver();

  void PatchProgram();
  void Hand(int code);
  uint8_t& Ram(uint32_t address) { return ram_[(address - kRamBase) % kRamSize]; }
  static int Acknowledge(int line);

  static inline PengoDriver* instance_ = nullptr;

  std::unique_ptr<ssC30> wsg_;
  std::unique_ptr<ssTimer> tick_;
  std::unique_ptr<ssMemoryDump> views_[2];
  uint8_t ports_[256] = {};
  uint8_t program_[kProgramSize] = {};
  uint8_t wave_[kWaveSize] = {};
  uint8_t ram_[kRamSize] = {};
};
