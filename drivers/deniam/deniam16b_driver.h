// Deniam 16-bit sound board (Logic Pro, Karian Cross): a Z80 at 6.25 MHz
// with a YM3812 and an MSM6295 on I/O ports. A code is latched on port 1 and
// announced by an NMI; the YM3812's timers drive the IRQ; port 7 banks the
// MSM6295's phrases within a 1 MB sample ROM.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMSM6295;
class ssYM3812;

class Deniam16BDriver : public ssBoardDriver {
 public:
  static constexpr int kCodeSize = 0x10000;
  static constexpr int kPcmSize = 0x100000;
  static constexpr uint32_t kPcmBank = 0x40000;
  static constexpr double kCpuClock = 6250000.0;
  static constexpr int kStopCode = 0xF1;

  SS_BOARD_FACTORY_DECL;
  static Deniam16BDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // State, for the tests.
  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetPcm() const { return pcm_; }
  ssMSM6295* GetOki() const { return oki_; }
  ssYM3812* GetOpl() const { return opl_; }

 private:
  Deniam16BDriver();

  friend uint8_t deniam_port_read(uint16_t port);
  friend void deniam_port_write(uint16_t port, uint8_t value);

  static inline Deniam16BDriver* instance_ = nullptr;

  ssYM3812* opl_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  uint8_t latch_ = 0;
  uint8_t code_[kCodeSize] = {};
  uint8_t work_[kCodeSize] = {};
  uint8_t pcm_[kPcmSize];
  uint8_t ports_[256];
};

uint8_t deniam_port_read(uint16_t port);
void deniam_port_write(uint16_t port, uint8_t value);
