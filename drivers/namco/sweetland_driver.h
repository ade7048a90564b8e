// Namco Sweet Land: a Z80 at 4 MHz with one YM2203. The program reads its
// request through the YM2203's SSG port B, and every request restarts the
// processor: Play resets it and runs the program's start-up at once.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2203;
class ssTimer;

class SweetLandDriver : public ssBoardDriver {
 public:
  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpnClock = 4000000;
  static constexpr int kRequestCycles = 400000;
  static constexpr int kPacingTimerId = 1;
  static constexpr int kOpnTimerA = 2;
  static constexpr int kOpnTimerB = 3;
  static constexpr int kOpnRelease = 4;
  static constexpr uint16_t kYieldAddress = 0xD081;
  // Requests by the code's low two bits.
  static constexpr uint8_t kRequests[4] = {0, 3, 7, 11};

  SS_BOARD_FACTORY_DECL;
  static SweetLandDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Z80 bus handlers.
  static uint32_t DataRead(uint32_t address);
  static void DataWrite(uint32_t address, uint32_t value);
  static uint8_t PortBRead();
  static int Acknowledge(int line);

  const uint8_t* GetData() const { return data_; }
  uint8_t GetRequest() const { return request_; }
  ssYM2203* GetOpn() const { return opn_; }

 private:
  SweetLandDriver();
  void Restart();

  static inline SweetLandDriver* instance_ = nullptr;

  ssYM2203* opn_ = nullptr;
  ssTimer* timer_ = nullptr;
  uint8_t request_ = 0;
  uint8_t code_[kMemorySize] = {};
  uint8_t data_[kMemorySize] = {};
};
