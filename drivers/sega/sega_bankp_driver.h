// Bank Panic and Combat Hawk: the game's Z80 at 2.578 MHz writes three
// SN76489 on ports 0, 1 and 2. The driver turns the game's program into a
// sound player by writing code of its own over it after reset: an NMI
// handler that only calls the game's sound routine (60 Hz, from a timer), and
// an idle loop that waits for a code on ports 0x10-0x12 and hands it to the
// game's request routine. With nothing pending the loop writes port 0x10,
// which ends the execute call.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;

class BankPanicDriver : public ssBoardDriver {
 public:
  enum Variant : int { kBankPanic = 0, kCombatHawk = 1 };

  static constexpr int kMemorySize = 0x10000;
  static constexpr uint16_t kRomEnd = 0xDFFF;
  static constexpr uint16_t kRamStart = 0xE000;
  static constexpr uint16_t kRamEnd = 0xFFFF;
  static constexpr uint32_t kPsgClock = 2578080;
  static constexpr double kCpuClock = 2578000.0;
  static constexpr int kPsgCount = 3;
  static constexpr int kPsgMix = 256;
  static constexpr int kNmiTimerId = 1;
  static constexpr double kNmiPeriod = 1.0 / 60;
  // The command ports: the pending flag (its write is the loop's idle
  // mark), the code, and FFh for codes from kHighCode on.
  static constexpr int kPendingPort = 0x10;
  static constexpr int kCodePort = 0x11;
  static constexpr int kHighPort = 0x12;
  static constexpr int kHighCode = 0x40;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  // Only the NMI is raised: the acknowledge gives 0 and leaves the line.
  static int AcknowledgeIrq(int line);

  // State, for the tests.
  int GetVariant() const { return variant_; }
  const uint8_t* GetMemory() const { return memory_; }
  const uint8_t* GetPorts() const { return ports_; }
  ssSN76496* GetPsg(int i) const { return psg_[i]; }
  ssTimer* GetNmiTimer() const { return nmi_timer_; }

 private:
  explicit BankPanicDriver(int variant);
  void WriteDriverCode();

  static inline BankPanicDriver* instance_ = nullptr;

  int variant_ = kBankPanic;
  ssSN76496* psg_[kPsgCount] = {};
  ssTimer* nmi_timer_ = nullptr;
  uint8_t memory_[kMemorySize] = {};
  uint8_t ports_[256] = {};
};
