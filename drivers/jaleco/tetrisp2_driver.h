// Jaleco's Tetris Plus 2 board has no sound processor: the game's 68000
// drives a YMZ280B. The driver runs the game program with its main loop
// replaced by a small command loop, which takes codes from two words at
// 0x8F0000 (flag) and 0x8F0002 (code); a 60 Hz interrupt on level 2 paces
// the game's sound routine.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssTimer;
class ssYMZ280B;

class TetrisPlus2Driver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 12000000.0;
  static constexpr int kCodeSize = 0x100000;
  static constexpr int kPcmSize = 0x400000;
  static constexpr int kWorkSize = 0x700000;
  static constexpr uint32_t kWorkStart = 0x100000;
  static constexpr uint32_t kIoStart = 0x800000;
  static constexpr uint32_t kIoEnd = 0x8FFFFF;
  static constexpr uint32_t kFlagAddress = 0x8F0000;
  static constexpr uint32_t kCodeAddress = 0x8F0002;
  static constexpr uint32_t kPatchAddress = 0x2492;
  static constexpr int kFrameTimerId = 1;
  static constexpr int kFrameLevel = 2;

  SS_BOARD_FACTORY_DECL;
  static TetrisPlus2Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t Read(uint32_t address);
  static void Write(uint32_t address, uint32_t value);

  // State, for the tests.
  const uint8_t* GetCode() const { return code_.data(); }
  const uint8_t* GetWork() const { return work_.data(); }
  ssYMZ280B* GetPcm() const { return ymz_; }
  ssTimer* GetFrameTimer() const { return frame_; }

 private:
  TetrisPlus2Driver();

  static inline TetrisPlus2Driver* instance_ = nullptr;

  ssYMZ280B* ymz_;
  ssTimer* frame_;
  uint16_t flag_ = 0;
  uint16_t command_ = 0;
  std::vector<uint8_t> code_;
  std::vector<uint8_t> pcm_;
  std::vector<uint8_t> work_;
};
