// Magic Bubble, Multi 5 and Puzzle Club: a Z80 at 6 MHz with a YM3812 on its
// interrupt line and an MSM6295 on a 512 KB sample ROM. The code goes to the
// latch port 0x18 with an NMI pulse; Puzzle Club's port 0 picks the half of
// the ROM its phrases play from.
#pragma once
#include <cstdint>
#include <memory>

#include "cpu/env/cpu_info.h"
#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssYM3812;
class ssMSM6295;
class ssMemoryDump;
class ssTimer;

class Yunsun16Driver : public Z80VectorBoard<Yunsun16Driver> {
 public:
  enum Variant : int { kYunsun16 = 1, kNmg5 = 2, kPclubys = 3 };
  static constexpr uint32_t kCodeSize = 0x10000;
  static constexpr uint32_t kRamSize = 0x800;
  static constexpr uint32_t kSampleSize = 0x80000;
  static constexpr uint32_t kSampleBank = 0x40000;
  static constexpr double kCpuClock = 6000000.0;
  static constexpr uint32_t kOplClock = 4000000;
  static constexpr uint32_t kPcmRate = 8000;
  static constexpr int kBootCycles = 1000;
  static constexpr int kPaceTimerId = 4;
  static constexpr double kPacePeriod = 1.0 / 8000;
  static constexpr uint8_t kLatchPort = 0x18;
  static constexpr int kStopCode = 1;

  SS_BOARD_FACTORY_DECL;
  static Yunsun16Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(kStopCode); }

  // The Z80's ports (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for tests.
  int GetVariant() const { return variant_; }
  const uint8_t* GetPorts() const { return ports_; }
  const uint8_t* GetSamples() const { return samples_.get(); }
  ssYM3812* GetOpl() const { return opl_; }
  ssMSM6295* GetPcm() const { return pcm_; }
  ssMemoryDump* GetMemoryView() const { return view_.get(); }

 private:
  explicit Yunsun16Driver(int variant);
  uint8_t ReadPort(uint8_t port);
  void WritePort(uint8_t port, uint8_t value);

  int variant_;
  ssYM3812* opl_;
  ssMSM6295* pcm_;
  std::unique_ptr<ssMemoryDump> view_;
  ssTimer* pace_ = nullptr;
  uint8_t ports_[256] = {};
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  std::unique_ptr<uint8_t[]> samples_;
};
