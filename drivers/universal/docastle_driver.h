// Mr. Do!'s Castle and Mr. Do!'s RunRun: a sound Z80 at 4 MHz with four
// SN76489As. The main processor hands a command over as a nine-byte message
// with a checksum in shared memory and announces it with an NMI; a 476.8 Hz
// timer drives the maskable interrupt. RunRun swaps the pages of the mailbox
// and the chips.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;

class DoCastleDriver : public ssBoardDriver {
 public:
  enum Variant : int { kDoCastle = 0, kDoRunRun = 1 };

  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kPsgClock = 4000000;
  static constexpr int kChips = 4;
  static constexpr int kBootCycles = 2000000;
  static constexpr int kIrqTimerId = 1;
  static constexpr double kIrqPeriod = 1.0 / 476.8;
  // The message's first byte: a code to play, or the stop.
  static constexpr uint8_t kPlayMessage = 0x44;
  static constexpr uint8_t kStopMessage = 0x42;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The handlers over 0xA000-0xEFFF.
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  uint16_t GetChipPage() const { return chip_page_; }
  uint16_t GetMailboxPage() const { return mailbox_page_; }
  const uint8_t* GetShared() const { return shared_; }
  ssSN76496* GetPsg(int i) const { return psg_[i & 3]; }

 private:
  explicit DoCastleDriver(int variant);
  // Stores the message's checksum (the sum of its first eight bytes) and
  // raises the NMI.
  void PostMessage();

  static inline DoCastleDriver* instance_ = nullptr;

  int variant_;
  uint16_t chip_page_ = 0xE000;
  uint16_t mailbox_page_ = 0xA000;
  ssSN76496* psg_[kChips] = {};
  ssTimer* irq_timer_ = nullptr;
  uint8_t code_[kMemorySize] = {};
  // The Z80's RAM (0x8000-0x87FF) and the mailbox, at their addresses.
  uint8_t shared_[kMemorySize];
};
