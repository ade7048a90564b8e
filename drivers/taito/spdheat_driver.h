// Super Dead Heat: a Z80 at 4 MHz with two stereo YM2203s at 2 MHz whose
// interrupts share line 0, two YM2149s at 4 MHz whose port A sets the level
// of one YM2203's FM part each, and four command latches at 0xD800-0xD803.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssStereo2203;

class SDHDriver : public ssBoardDriver {
 public:
  static constexpr int kArraySize = 0x20000;  // the program, then the RAM image
  static constexpr int kRamBase = 0x10000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpnClock = 2000000;
  static constexpr uint32_t kPsgClock = 4000000;
  static constexpr int kBootCycles = 4000000;
  static constexpr int kOpnIrqRelease[2] = {5, 6};

  SS_BOARD_FACTORY_DECL;
  static SDHDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(48); }

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  uint32_t GetLatch(int n) const { return latches_[n & 3]; }
  uint32_t GetTakenMask() const { return taken_; }
  uint8_t GetSources() const { return sources_; }
  ssStereo2203* GetOpn(int n) const { return opn_[n & 1]; }
  ssAY8910* GetPsg(int n) const { return psg_[n & 1]; }

 private:
  SDHDriver();
  static inline SDHDriver* instance_ = nullptr;
  static int AcknowledgeIrq(int line);
  static void IgnorePort(uint8_t value);
  static void FmLevel0(uint8_t value);
  static void FmLevel1(uint8_t value);
  void SetFmLevel(int chip, uint8_t value);
  void Post(int latch, uint8_t code);
  uint8_t* Ram() { return memory_.get() + kRamBase; }

  uint32_t latches_[4] = {};
  uint32_t taken_ = 0xF;
  uint8_t sources_ = 0;
  int opn_mix_ = 0;
  ssStereo2203* opn_[2] = {};
  ssAY8910* psg_[2] = {};
  std::unique_ptr<uint8_t[]> memory_;
};
