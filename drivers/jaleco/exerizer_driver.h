// Exerizer and Sky Fox: a Z80 polling the code at 0xB000 and two YM2203s at
// 1.789772 MHz in its memory map (0xA000 and 0xC000); nothing interrupts it.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;
class ssYM2203;

class ExerizerDriver : public Z80VectorBoard<ExerizerDriver> {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 1789772.0;
  static constexpr uint32_t kOpnClock = 1789772;
  static constexpr uint16_t kLatch = 0xB000;
  static constexpr int kStopCode = 0x80;
  static constexpr int kIdleTimerId = 1;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int) override {}
  bool Play(int code) override;
  bool Stop() override { return Play(kStopCode); }

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  const uint8_t* GetWork() const { return work_; }
  ssYM2203* GetOpn(int index) const { return opn_[index & 1]; }
  const ssTimer* GetIdleTimer() const { return idle_; }

 private:
  ExerizerDriver();
  ssYM2203* ChipAt(uint16_t address) const;

  ssYM2203* opn_[2] = {};
  ssTimer* idle_ = nullptr;
  uint8_t code_[kImageSize] = {};
  uint8_t work_[kImageSize] = {};
};
