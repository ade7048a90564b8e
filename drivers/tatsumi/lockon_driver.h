// Tatsumi Lock-On sound board: a Z80 at 4 MHz with a YM2203 on ports 0 and
// 1 (its interrupt on the Z80's line 0). The sound program polls a latch at
// 0x7809 that clears when read; 0x7810 answers the program's own checks by
// where it is reading from.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2203;

class LockOnDriver : public ssBoardDriver {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpnClock = 4000000;
  static constexpr int kBootCycles = 40000;
  static constexpr uint16_t kLatch = 0x7809;
  static constexpr uint16_t kCheck = 0x7810;
  static constexpr int kStopCode = 255;

  SS_BOARD_FACTORY_DECL;
  static LockOnDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The RAM area 0x7800-0x7FFF and the ports (also reached by the tests).
  static uint32_t ReadRam(uint32_t address);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetIo() const { return io_; }
  ssYM2203* GetOpn() const { return opn_; }

 private:
  LockOnDriver();

  static inline LockOnDriver* instance_ = nullptr;

  ssYM2203* opn_ = nullptr;
  uint8_t latch_ = 0;
  uint8_t code_[kImageSize] = {};
  uint8_t io_[kImageSize] = {};
};
