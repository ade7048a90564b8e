// Banpresto Macross Plus and Quiz Sailor Moon sound board: a 68000 at 20 MHz
// running its program from two byte-wide ROMs, with an Ensoniq ES5506 at
// 16 MHz reading 16-bit sample words built from pairs of byte-wide ROMs. A
// code reaches the program as a sequence of 16-bit command words, each in a
// latch at 0x600000 announced by a level-2 interrupt and followed by a short
// run. The board has a 68681-type DUART, which the program never touches.
//
// The board has no rows of its own in the driver list: the factory still
// answers "macrossp" and "quizmoon" of the "banpresto" family.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/base/duart68681_timer.h"
#include "drivers/base/board_sound_driver.h"
#include "sound/chips/es5505.h"

class ssDriverRegistry;

class MacrossPlusDriver : public ssBoardDriver {
 public:
  enum Variant : int { kMacrossp = 1, kQuizmoon = 2 };
  static constexpr uint32_t kProgramSize = 0x100000;
  static constexpr uint32_t kRamSize = 0x10000;  // 0x200000-0x207FFF used
  static constexpr uint32_t kSampleSize = 0x1800000;
  static constexpr uint32_t kRegionSize = 0x400000;
  static constexpr double kCpuClock = 20000000.0;
  static constexpr uint32_t kChipClock = 16000000;
  static constexpr int kBootCycles = 16000000;
  static constexpr int kStepCycles = 5000;
  static constexpr int kIrqLine = 2;
  static constexpr int kMixDefault = 1024;
  static constexpr int kStopCode = 0xFFFF;
  static constexpr int kWaitCode = 0x7FFFFFFF;
  // Steps the wait code tries before it gives up on a program that never
  // reads the latch (a quarter of a second).
  static constexpr int kWaitSteps = 1000;

  SS_BOARD_FACTORY_DECL;
  static MacrossPlusDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  uint32_t GetLatch() const { return latch_; }
  bool GetTaken() const { return taken_; }
  const std::vector<uint8_t>& GetProgram() const { return program_; }
  const std::vector<uint8_t>& GetRam() const { return ram_; }
  const std::vector<uint8_t>& GetSamples() const { return samples_; }
  const ssES5506::Rom& GetRom(int n) const { return roms_[n & 3]; }
  ssES5506* GetChip() const { return chip_; }

 private:
  explicit MacrossPlusDriver(int variant);
  void SendWord(uint32_t word);

  static inline MacrossPlusDriver* instance_ = nullptr;

  int variant_;
  Duart68681Timer duart_;
  ssES5506* chip_ = nullptr;
  uint32_t latch_ = 0;
  bool taken_ = false;
  ssES5506::Rom roms_[4] = {};
  std::vector<uint8_t> program_ = std::vector<uint8_t>(kProgramSize);
  std::vector<uint8_t> ram_ = std::vector<uint8_t>(kRamSize);
  std::vector<uint8_t> samples_ = std::vector<uint8_t>(kSampleSize);
};
