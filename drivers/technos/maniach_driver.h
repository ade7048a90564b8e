// Technos Mania Challenge: a 6809 at 1.5 MHz with a YM3526 and a DAC. Play
// puts the code in the latch at 0x2004, which the program cannot overwrite,
// and holds the IRQ until it is taken; the YM3526's timers hold the FIRQ
// until the chip releases its interrupt.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDAC;
class ssDriverRegistry;
class ssYM3526;

class ManiaChallengeDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 1500000.0;
  static constexpr uint32_t kOplClock = 3600000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr uint16_t kLatch = 0x2004;
  static constexpr int kStopCode = 0x9F;

  SS_BOARD_FACTORY_DECL;

  ~ManiaChallengeDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static int Acknowledge(int line);

  // State, for tests.
  const uint8_t* GetImage() const { return image_; }
  ssYM3526* GetOpl() const { return opl_; }
  ssDAC* GetDac() const { return dac_; }

 private:
  ManiaChallengeDriver();
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t v);

  static ManiaChallengeDriver* instance_;

  ssYM3526* opl_ = nullptr;
  ssDAC* dac_ = nullptr;
  uint8_t image_[kImageSize] = {};
};
