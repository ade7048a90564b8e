// SNK's Vanguard II, Marvin's Maze and Tangram Q boards: a Z80 at 4 MHz
// with two AY-3-8910 and SNK's wave generator. A 244 Hz board timer pulses
// the NMI; a command is the latch with a held interrupt that the
// acknowledge clears. On boards whose stop code is 4 every command is led
// by code 3.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssAY8910;
class ssSNKWave;
class ssTimer;

class MarvinsDriver : public Z80VectorBoard<MarvinsDriver> {
 public:
  enum Variant : int { kVanguard2 = 0, kMarvins = 1, kTangramQ = 2 };
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kPsgClock = 2000000;
  static constexpr uint32_t kWaveClock = 8000000;
  static constexpr double kTimerPeriod = 1.0 / 244;
  static constexpr int kStartCycles = 100000;
  static constexpr int kVanguardBootCycles = 2000000;
  static constexpr int kLeadCycles = 100000;
  static constexpr uint8_t kLeadCode = 3;
  // The stop code that makes every command led by code 3.
  static constexpr uint8_t kLeadingStopCode = 4;

  SS_BOARD_FACTORY_DECL;
  static MarvinsDriver* Instance() { return instance_; }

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
  uint8_t GetStopCode() const { return stop_code_; }
  ssAY8910* GetPsg(int n) const { return psg_[n & 1]; }
  ssSNKWave* GetWave() const { return wave_; }
  uint8_t* GetMemory() { return memory_; }

 private:
  explicit MarvinsDriver(int variant);
  void SendCode(uint8_t code);

  int variant_;
  uint32_t latch_ = 0;
  uint8_t stop_code_ = kLeadingStopCode;
  ssAY8910* psg_[2] = {};
  ssSNKWave* wave_ = nullptr;
  ssTimer* timer_ = nullptr;
  uint8_t memory_[0x10000] = {};
};
