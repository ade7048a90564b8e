// Irem M63 sound board: an Intel 8039 at 3 MHz and two AY-3-8910s at
// 1.5 MHz that the processor writes with external-data cycles, the bus
// address carrying the byte. Port 2's high nibble (and for the second PSG
// port 1's top bits) chooses what a cycle reaches: the PSGs, the sound code
// or the "user" ROM. A timer of 1/60 s (Wily Tower) or 1/30 s (Atomic Boy)
// raises the T1 test input.
#pragma once
#include <cstdint>

#include "cpu/env/cpu_info.h"
#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssAY8910;
class ssTimer;

class IremM63Driver : public ssBoardDriver {
 public:
  static constexpr int kCodeSize = 0x10000;
  static constexpr int kUserSize = 0x2000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr int kTickTimerId = 1;

  SS_BOARD_FACTORY_DECL;
  static IremM63Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The 8039's pins as 16-bit port numbers. A T1 read gives 0x100 plus the
  // level in its low byte, of which the processor sees the low byte.
  static uint32_t ReadPort(uint16_t port);
  static void WritePort(uint16_t port, uint8_t value);

  // State, for tests.
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetUser() const { return user_; }
  ssAY8910* GetPsg(int i) const { return psg_[i & 1]; }
  ssTimer* GetTickTimer() const { return tick_timer_; }
  int GetT1() const { return t1_; }

 private:
  IremM63Driver();
  uint32_t Read(uint16_t port);
  void Write(uint16_t port, uint8_t value);
  void WriteExternal(uint8_t address);

  static inline IremM63Driver* instance_ = nullptr;
  static uint8_t PortRead(uint16_t port);

  ssAY8910* psg_[2] = {};
  ssTimer* tick_timer_ = nullptr;
  int t1_ = 0;
  uint8_t code_byte_ = 0;
  uint8_t port1_ = 0, port2_ = 0;
  uint8_t code_[kCodeSize] = {};
  uint8_t user_[kUserSize] = {};
};
