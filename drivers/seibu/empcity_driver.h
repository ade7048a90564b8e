// Empire City 1931 and Cross Shooter: a Z80 at 4 MHz with two YM2203s (and
// an MSM5205 on Empire City) polls a latch byte whose bit 7 marks a new
// command; a maskable interrupt 120 times a second paces its program.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssYM2203;
class ssMSM5205;
class ssTimer;

class EmpireCityDriver : public Z80VectorBoard<EmpireCityDriver> {
 public:
  enum Variant : int { kEmpireCity = 0, kCrossShooter = 1 };
  static constexpr double kCpuClock = 4000000.0;
  static constexpr size_t kSpaceSize = 0x10000;
  static constexpr size_t kPcmSize = 0x8000;
  static constexpr int kIrqTimerId = 1;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  using Z80VectorBoard::AcknowledgeIrq;

  int GetVariant() const { return variant_; }
  ssYM2203* GetOpn(int n) const { return opn_[n & 1]; }
  ssMSM5205* GetAdpcm() const { return adpcm_; }
  int GetLine(int line) const { return cpu_.GetLine(line); }

 private:
  explicit EmpireCityDriver(int variant);

  int variant_;
  bool hold_ = false;
  ssYM2203* opn_[2] = {};
  ssMSM5205* adpcm_ = nullptr;
  ssTimer* irq_timer_ = nullptr;
  std::vector<uint8_t> space_ = std::vector<uint8_t>(kSpaceSize);
  std::vector<uint8_t> pcm_ = std::vector<uint8_t>(kPcmSize, 0x80);
};
