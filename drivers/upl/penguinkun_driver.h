// Penguin-Kun Wars: no sound processor. The game's own main Z80 program runs
// at 3 MHz with two AY-3-8910s at 0xA000-0xA003, under a boot program of our
// own at 0x9000: it sets up the game's sound routines, calls their update on
// every 60 Hz interrupt, and waits on port 0xF2 (a read ends the execute
// call). A song request (0xF2 = 1, the song on 0xF3) starts the song's
// voices from a table; 0xF2 = 2 silences all six.
#pragma once
#include <cstdint>

#include "drivers/upl/upl_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class PenguinKunDriver : public UplBoardOf<PenguinKunDriver> {
 public:
  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr int kTickTimerId = 0;
  static constexpr double kTickPeriod = 1.0 / 60;
  // The boot program's request ports: the request, then the song.
  static constexpr uint8_t kRequestPort = 0xF2;
  static constexpr uint8_t kSongPort = 0xF3;
  static constexpr uint8_t kPlayRequest = 1;
  static constexpr uint8_t kStopRequest = 2;
  static constexpr uint16_t kBootAt = 0x9000;
  static constexpr uint16_t kSongTableAt = 0x9054;

  SS_BOARD_FACTORY_DECL;

  ~PenguinKunDriver() override;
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
  ssAY8910* GetPsg(int i) const { return psg_[i & 1]; }

 private:
  PenguinKunDriver();
  void WriteBootProgram();

  ssAY8910* psg_[2] = {};
  ssTimer* tick_ = nullptr;
  uint8_t ports_[256] = {};
  uint8_t image_[kMemorySize] = {};
};
