// Seibu boards of Wiz and Stinger: a Z80 at 1.78975 MHz with two or three
// AY-3-8910s polls a latch byte shown at two addresses; an NMI 240 times a
// second paces its program.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssAY8910;
class ssTimer;

class WizDriver : public Z80VectorBoard<WizDriver> {
 public:
  enum Variant : int { kWiz = 0, kStinger = 1 };
  static constexpr double kCpuClock = 1789750.0;
  static constexpr size_t kSpaceSize = 0x10000;
  static constexpr int kNmiTimerId = 0;
  static constexpr int kBootCycles = 100000;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  using Z80VectorBoard::AcknowledgeIrq;  // vector 0xFF

  int GetVariant() const { return variant_; }
  const uint8_t* GetIo() const { return io_.data(); }
  ssAY8910* GetPsg(int n) const { return psg_[n % 3]; }
  uint64_t ElapsedCycles() const { return cpu_.ElapsedCycles(); }

 private:
  explicit WizDriver(int variant);

  int variant_;
  ssAY8910* psg_[3] = {};
  ssTimer* nmi_timer_ = nullptr;
  std::vector<uint8_t> code_ = std::vector<uint8_t>(kSpaceSize);
  std::vector<uint8_t> io_ = std::vector<uint8_t>(kSpaceSize);
};
