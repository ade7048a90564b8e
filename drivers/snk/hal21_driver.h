// SNK's HAL21 and Jumping Cross boards: a Z80 at 4 MHz with two
// AY-3-8910. A board timer (220 Hz on HAL21, 244 Hz on Jumping Cross)
// raises the maskable interrupt; a command raises the NMI through the
// sound status byte, and the program lets the line fall by reading 0xC000.
// While the line stands a new command replaces the latch but is no new NMI.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssMemoryDump;
class ssTimer;

class Hal21Driver : public ssBoardDriver {
 public:
  enum Variant : int { kHal21 = 1, kJumpingCross = 2 };
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kPsgClock = 2000000;
  static constexpr uint32_t kDumpSize = 512;
  static constexpr int kBootCycles = 2000000;
  static constexpr int kPlayGapCycles = 1000000;
  static constexpr uint8_t kWaitCode = 3;
  static constexpr uint8_t kStopCode = 4;

  SS_BOARD_FACTORY_DECL;
  static Hal21Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);

  int GetVariant() const { return variant_; }
  uint32_t GetLatch() const { return latch_; }
  uint8_t GetStatus() const { return status_; }
  ssAY8910* GetPsg(int n) const { return psg_[n & 1]; }
  uint8_t* GetMemory() { return memory_; }

 private:
  explicit Hal21Driver(int variant);
  void SendCommand(uint8_t code);
  void UpdateNmi();

  static inline Hal21Driver* instance_ = nullptr;

  int variant_;
  uint32_t latch_ = 0;
  uint8_t status_ = 0;
  ssAY8910* psg_[2] = {};
  ssTimer* timer_ = nullptr;
  ssMemoryDump* dump_;
  uint8_t memory_[0x10000] = {};
};
