// Technos Xain'd Sleena: an HD6309 at 1.5 MHz with two YM2203s. Play writes
// the code at 0x1000 and pulses the IRQ; the first YM2203's timers hold the
// FIRQ until its flags are reset. Open runs the program's start.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/technos/technos_board.h"

class ssDriverRegistry;
class ssYM2203;

class XaindSleenaDriver : public TechnosBoardOf<XaindSleenaDriver> {
 public:
  static constexpr double kCpuClock = 1500000.0;
  static constexpr uint32_t kOpnClock = 3000000;
  static constexpr int kBootCycles = 150000;
  static constexpr int kSsgPartVolume = -20;  // half-dB steps
  static constexpr size_t kImageSize = 0x10000;
  static constexpr uint16_t kLatch = 0x1000;
  static constexpr int kStopCode = 0xFD;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;


  // State, for tests.
  const uint8_t* GetImage() const { return image_; }
  ssYM2203* GetOpn(int n) const { return opn_[n & 1]; }

 private:
  friend class TechnosBoardOf<XaindSleenaDriver>;
  XaindSleenaDriver();
  void Write(uint16_t a, uint8_t v);

  ssYM2203* opn_[2] = {};
  uint8_t image_[kImageSize] = {};
};
