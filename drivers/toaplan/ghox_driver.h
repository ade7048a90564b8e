// Toaplan Ghox sound board: a Z180 at 10 MHz with one YM2151 and 2 KB of
// RAM shared with the main board. The code waits at shared 0xC000; at boot
// the main board answers the sound program's start with 0xAA at 0xC001.
// No interrupt is used: the program polls the chip's timer flags.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;

class GhoxDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 10000000.0;
  static constexpr uint32_t kChipClock = 3375000;
  static constexpr int kHandshakeCycles = 1000000;
  static constexpr int kBootCycles = 6000000;
  static constexpr size_t kImageSize = 0x40000;
  static constexpr uint8_t kStartAnswer = 0xAA;

  SS_BOARD_FACTORY_DECL;
  static GhoxDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

  const uint8_t* GetImage() const { return image_.get(); }
  ssYM2151* GetChip() const { return opm_; }
  uint64_t GetElapsedCycles() const { return cpu_.ElapsedCycles(); }

 private:
  GhoxDriver();

  static inline GhoxDriver* instance_ = nullptr;

  ssYM2151* opm_ = nullptr;
  std::unique_ptr<uint8_t[]> image_;
};
