// Kaneko Gals Panic 3: no sound processor; the main 68000 (14.318 MHz)
// drives the board's YMZ280B itself. The driver runs the game's program
// with a boot routine of its own written over it, which starts only the
// sound system and then idles (each idle turn ends the execute call); a
// 60 Hz level-5 pulse runs the game's interrupt handler and with it the
// sound. Codes are handed over through the game's work RAM.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssTimer;
class ssYMZ280B;

class GalsPanic3Driver : public ssBoardDriver {
 public:
  static constexpr uint32_t kCodeSize = 0x180000;
  static constexpr uint32_t kPcmSize = 0x300000;
  static constexpr uint32_t kRamBase = 0x200000;
  static constexpr uint32_t kRamSize = 0x10000;
  static constexpr uint32_t kCodeWord = 0x8C42;  // work RAM offset of the code (big-endian word)
  static constexpr uint32_t kIdleAddress = 0xFF0000;
  static constexpr double kCpuClock = 14318181.5;
  static constexpr uint32_t kChipClock = 16666500;
  static constexpr int kStopCode = 0xFFFE;

  SS_BOARD_FACTORY_DECL;
  static GalsPanic3Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board writes over 0xF00000-0xFFFFFF (also reached by the tests).
  static void Write8(uint32_t address, uint32_t value);
  static void Write16(uint32_t address, uint32_t value);

  // State, for the tests.
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetPcm() const { return pcm_; }
  ssYMZ280B* GetYmz() const { return ymz_; }

 private:
  GalsPanic3Driver();

  static inline GalsPanic3Driver* instance_ = nullptr;

  ssYMZ280B* ymz_ = nullptr;
  ssTimer* tick_ = nullptr;  // id 1: the game's 60 Hz interrupt
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t pcm_[kPcmSize] = {};
};
