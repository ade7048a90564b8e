// Technos Mania Challenge: a 6809 at 1.5 MHz with a YM3526 and a DAC. Play
// puts the code in the latch at 0x2004, which the program cannot overwrite,
// and holds the IRQ until it is taken; the YM3526's timers hold the FIRQ
// until the chip releases its interrupt.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/technos/technos_board.h"

class ssDAC;
class ssDriverRegistry;
class ssYM3526;

class ManiaChallengeDriver : public TechnosBoardOf<ManiaChallengeDriver> {
 public:
  static constexpr double kCpuClock = 1500000.0;
  static constexpr uint32_t kOplClock = 3600000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr uint16_t kLatch = 0x2004;
  static constexpr int kStopCode = 0x9F;
  // Paces the 6809 in slices of eight output frames (OnTimer ignores the
  // id), so the values it writes to the DAC land in time; without it a
  // slice ran to the next FM timer or render and its writes were heard
  // bunched.
  static constexpr int kPaceId = 4;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;


  // State, for tests.
  const uint8_t* GetImage() const { return image_; }
  ssYM3526* GetOpl() const { return opl_; }
  ssDAC* GetDac() const { return dac_; }

 private:
  friend class TechnosBoardOf<ManiaChallengeDriver>;
  ManiaChallengeDriver();
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t v);

  ssYM3526* opl_ = nullptr;
  ssDAC* dac_ = nullptr;
  uint8_t image_[kImageSize] = {};
};
