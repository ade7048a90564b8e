// Mr. Do!: no sound processor. The game's own main Z80 program runs at
// 4 MHz and drives two SN76489s (0x9801, 0x9802) from its 60 Hz interrupt; a
// sound is requested by setting its flag among the program's request bytes
// at 0xEC00, as the game's logic does.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;

class MrDoDriver : public Z80VectorBoard<MrDoDriver> {
 public:
  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kPsgClock = 4000000;
  static constexpr int kTickTimerId = 1;
  static constexpr double kTickPeriod = 1.0 / 60;
  // The request flags: 1 asks for the sound, 0xFF is idle.
  static constexpr uint16_t kRequestFlags = 0xEC00;
  static constexpr int kStopFlags = 39;
  static constexpr uint8_t kRequested = 1;
  static constexpr uint8_t kIdle = 0xFF;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static void HandlerWrite(uint32_t address, uint32_t value);

  const uint8_t* GetImage() const { return image_; }
  uint8_t GetLastCode() const { return last_code_; }
  ssSN76496* GetPsg(int i) const { return psg_[i & 1]; }

 private:
  MrDoDriver();

  ssSN76496* psg_[2] = {};
  ssTimer* tick_ = nullptr;
  uint8_t last_code_ = 0;
  uint8_t image_[kMemorySize] = {};
};
