// Cycle Maabou and Sky Destroyer, one board told apart by the CRC-32 of the
// program's first 16 KB: a Z80 at 3 MHz that reads each code once from port
// 0x40, one YM2203 at 1.5 MHz and a 60 Hz interrupt held on line 0. A
// program of neither game is halted at its first byte.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;
class ssYM2203;

class CycleMaabouDriverDriver : public Z80VectorBoard<CycleMaabouDriverDriver> {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kOpnClock = 1500000;
  static constexpr int kTickId = 1;
  static constexpr uint32_t kCycleMaabouCrc = 0x21E9AFF0;
  static constexpr uint32_t kSkyDestroyerCrc = 0xC8E47569;
  static constexpr uint32_t kCrcSpan = 0x4000;

  SS_BOARD_FACTORY_DECL;
  static CycleMaabouDriverDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(static_cast<int>(stop_code_)); }

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  uint32_t GetStopCode() const { return stop_code_; }
  const uint8_t* GetImage() const { return image_; }
  ssYM2203* GetOpn() const { return opn_; }

 private:
  CycleMaabouDriverDriver();

  uint32_t latch_ = 0;
  bool taken_ = true;
  uint32_t stop_code_ = 0;
  ssYM2203* opn_ = nullptr;
  ssTimer* tick_ = nullptr;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[0x100];
};
