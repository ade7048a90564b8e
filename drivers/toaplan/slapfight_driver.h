// Toaplan's Slap Fight, Tiger Heli and Performan sound board: a Z80 at
// 3 MHz with two AY-3-8910s at 0xA080 and 0xA090, and an NMI from a fixed
// timer. The code waits in a mailbox byte of RAM; a code with bit 8 set
// restarts the program with its start handshake first.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDriverRegistry;
class ssMemoryDump;
class ssTimer;

class SlapFightDriver : public ssBoardDriver {
 public:
  enum Variant { kSlapFight = 0, kTigerHeli = 1, kPerforman = 2 };
  static constexpr double kCpuClock = 3000000.0;
  static constexpr int kImageSize = 0x10000;
  static constexpr int kViewSize = 512;
  static constexpr int kNmiTimerId = 1;
  static constexpr int kRestartBit = 0x100;
  static constexpr int kStopCode = 254;

  SS_BOARD_FACTORY_DECL;
  static SlapFightDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  // State, for the tests.
  int GetVariant() const { return variant_; }
  uint16_t GetMailbox() const { return mailbox_; }
  const uint8_t* GetImage() const { return image_; }
  ssAY8910* GetPsgA080() const { return psg_a080_; }
  ssAY8910* GetPsgA090() const { return psg_a090_; }
  ssTimer* GetNmiTimer() const { return nmi_timer_; }

 private:
  explicit SlapFightDriver(int variant);

  void Handshake(int cycles);
  static int Acknowledge(int line);

  static inline SlapFightDriver* instance_ = nullptr;

  int variant_;
  uint16_t mailbox_;
  ssAY8910* psg_a090_ = nullptr;
  ssAY8910* psg_a080_ = nullptr;
  ssTimer* nmi_timer_ = nullptr;
  ssMemoryDump* view_ = nullptr;
  uint8_t image_[kImageSize] = {};
};
