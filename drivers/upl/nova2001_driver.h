// Nova 2001: no sound processor. The game's own main Z80 program runs at
// 3 MHz with two AY-3-8910s at 0xC000-0xC003, under a small boot program
// written over its start: it calls the game's sound set-up (0x1A7C), calls
// its sound update (0x30D0) on every 60 Hz interrupt, and idles reading port
// 0xF4, which ends the execute call. The code is the program's RAM byte
// 0xE400.
#pragma once
#include <cstdint>

#include "drivers/upl/upl_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class Nova2001Driver : public UplBoardOf<Nova2001Driver> {
 public:
  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kPsgClock = 2000000;
  static constexpr int kTickTimerId = 0;
  static constexpr double kTickPeriod = 1.0 / 60;
  static constexpr uint8_t kIdlePort = 0xF4;
  static constexpr uint16_t kCodeAddress = 0xE400;

  SS_BOARD_FACTORY_DECL;

  ~Nova2001Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetPorts() const { return ports_; }
  // 0: PSG A, 1: PSG B.
  ssAY8910* GetPsg(int i) const { return psg_[i & 1]; }

 private:
  Nova2001Driver();
  void WriteBootProgram();

  ssAY8910* psg_[2] = {};
  ssTimer* tick_ = nullptr;
  uint8_t ports_[256] = {};
  uint8_t image_[kMemorySize] = {};
};
