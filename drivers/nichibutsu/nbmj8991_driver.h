// Nichibutsu's Mahjong Triple Wars sound board: a Z80 at 4 MHz with a
// 128 KB program ROM paged in 32 KB pages at 0x8000, a YM3812 and two 8-bit
// DACs. The code waits in a latch read on port 0; a 7680 Hz timer holds the
// Z80's line 0 until the program writes port 6.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDAC;
class ssDriverRegistry;
class ssTimer;
class ssYM3812;

class Nbmj8991Driver : public ssBoardDriver {
 public:
  static constexpr int kProgramSize = 0x20000;
  static constexpr int kPageSize = 0x8000;
  static constexpr uint16_t kRamStart = 0x7800;
  static constexpr int kFmClock = 4000000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr int kBootCycles = 2000000;
  static constexpr int kDefaultStop = 62;
  static constexpr int kIrqTimerId = 2;
  static constexpr double kIrqPeriod = 1.0 / 7680.0;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // State, for the tests.
  int GetLatch() const { return latch_; }
  int GetPage() const { return page_; }
  const uint8_t* GetMemory() const { return ram_; }  // by Z80 address
  ssYM3812* GetOpl() const { return opl_; }
  ssDAC* GetDac(int n) const { return dac_[n & 1]; }

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int Acknowledge(int line);

 private:
  Nbmj8991Driver();
  void SelectPage(int page);

  static inline Nbmj8991Driver* instance_ = nullptr;

  ssYM3812* opl_ = nullptr;
  ssDAC* dac_[2] = {};
  ssTimer* irq_timer_ = nullptr;
  int stop_code_ = kDefaultStop;
  int latch_ = 0;
  int page_ = 1;
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[0x10000];     // RAM at 0x7800 and the page window at 0x8000
  uint8_t ports_[256];       // the last byte written to each plain port
};
