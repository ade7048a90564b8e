// Mr. Jong: one Z80 at 2.578 MHz runs both the game and its sound on two
// SN76489s (ports 1 and 2). The start of the program is replaced by a small
// command loop that polls two port latches (0xF2 the command, 0xF3 the
// code) and calls the game's request or stop routine; the interrupt entry
// calls the game's sound tick, raised every 1/60 s.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;

class MrJongDriver : public ssBoardDriver {
 public:
  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 2578000.0;
  static constexpr uint32_t kPsgClock = 2578000;
  static constexpr int kTickTimerId = 1;
  static constexpr double kTickPeriod = 1.0 / 60;
  static constexpr int kCommandPort = 0xF2;
  static constexpr int kCodePort = 0xF3;
  static constexpr uint8_t kCommandNone = 0;
  static constexpr uint8_t kCommandPlay = 1;
  static constexpr uint8_t kCommandStop = 2;
  // The game's routines the loop and the interrupt entry call.
  static constexpr uint16_t kRequestRoutine = 0x4B0F;
  static constexpr uint16_t kStopRoutine = 0x3BD2;
  static constexpr uint16_t kTickRoutine = 0x3C27;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // State, for the tests.
  const uint8_t* GetMemory() const { return memory_; }
  uint8_t GetLatch(int port) const { return latches_[port & 0xFF]; }
  ssSN76496* GetPsg(int i) const { return psg_[i & 1]; }

 private:
  MrJongDriver();

  friend uint8_t mrjong_port_read(uint16_t port);
  friend void mrjong_port_write(uint16_t port, uint8_t value);
  friend int mrjong_irq_ack(int line);

  static inline MrJongDriver* instance_ = nullptr;

  ssSN76496* psg_[2] = {};
  ssTimer* tick_ = nullptr;
  uint8_t latches_[256] = {};
  uint8_t memory_[kMemorySize] = {};
};

uint8_t mrjong_port_read(uint16_t port);
void mrjong_port_write(uint16_t port, uint8_t value);
int mrjong_irq_ack(int line);
