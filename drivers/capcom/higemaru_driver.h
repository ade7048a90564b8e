// Capcom Higemaru: no sound processor; the game's own Z80 drives two
// AY-3-8910 from a sound routine of its interrupt handler. The driver runs
// the game ROM on a Z80 at 3 MHz with a small player program of its own at
// 0x8000 that takes a command from I/O port 2 (state) and port 3 (code) and
// calls the game's routines to start a tune or to silence the board.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssAY8910;
class ssTimer;

class HigeMaruDriver : public Z80VectorBoard<HigeMaruDriver> {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr double kIrqRate = 120.0;
  static constexpr uint16_t kPlayerStart = 0x8000;
  static constexpr int kStopCycles = 40000;  // the player's stop routine
  // Command state on port 2.
  enum Command : uint8_t { kIdle = 0, kPlay = 1, kStopCommand = 2 };
  static constexpr uint8_t kStatePort = 2;
  static constexpr uint8_t kCodePort = 3;

  SS_BOARD_FACTORY_DECL;
  static HigeMaruDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  const uint8_t* GetImage() const { return image_; }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  ssAY8910* GetPsgA() const { return psg_a_; }
  ssAY8910* GetPsgB() const { return psg_b_; }

 private:
  HigeMaruDriver();
  void InstallPlayer();

  ssAY8910* psg_a_ = nullptr;  // written at 0xC803-0xC804
  ssAY8910* psg_b_ = nullptr;  // written at 0xC801-0xC802
  ssTimer* timer_ = nullptr;
  uint8_t ports_[256] = {};
  uint8_t image_[kImageSize] = {};
};
