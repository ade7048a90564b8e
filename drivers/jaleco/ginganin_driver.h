// Ginga Ninkyoden: a 6809 at 1 MHz woken by the NMI for each code, a Y8950
// with 128 KB of ADPCM memory and an AY-3-8910, and a programmable timer of
// the board at 0x0800 that interrupts every period + 2 ticks of 1/3240 s.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class S98Writer;
class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssMemoryDump;
class ssTimer;
class ssY8950;

class GinganinDriver : public ssBoardDriver {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr int kAdpcmSize = 0x20000;
  static constexpr double kCpuClock = 1000000.0;
  static constexpr uint32_t kOplClock = 3579545;
  static constexpr uint32_t kPsgClock = 1789772;
  static constexpr int kBootCycles = 1000000;
  static constexpr int kTickId = 0;
  static constexpr int kS98TickId = 1;
  static constexpr uint16_t kLatch = 0x1800;
  static constexpr uint32_t kDumpSize = 512;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  // Closes the log and restarts the program from its reset vector.
  bool Stop() override;

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  int GetPeriod() const { return period_; }
  int GetCounter() const { return counter_; }
  bool IsTimerEnabled() const { return enabled_; }
  const uint8_t* GetRam() const { return ram_; }
  ssY8950* GetOpl() const { return opl_; }
  ssAY8910* GetPsg() const { return psg_; }
  S98Writer* GetLog() const { return s98_.get(); }

 private:
  GinganinDriver();
  static inline GinganinDriver* instance_ = nullptr;
  static int AcknowledgeIrq(int line);
  void WriteTimer(uint16_t address, uint8_t value);

  ssY8950* opl_ = nullptr;
  ssAY8910* psg_ = nullptr;
  ssTimer* tick_ = nullptr;
  ssMemoryDump* dump_ = nullptr;
  std::unique_ptr<S98Writer> s98_;
  // The board timer: its four registers, the period P, the period last
  // seen, the tick count and whether it interrupts.
  uint8_t timer_regs_[4] = {};
  int period_ = 0;
  int seen_period_ = 0;
  int counter_ = 0;
  bool enabled_ = false;
  uint8_t image_[kImageSize] = {};
  uint8_t ram_[kImageSize] = {};
  uint8_t adpcm_[kAdpcmSize] = {};
};
