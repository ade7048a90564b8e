// Toaplan boards whose sound program runs on a Z80 at 3.5 MHz with one
// YM3812: the family's generic board (Flying Shark, Tatsujin and others)
// and Pipi & Bibi's. The code waits at 0x8000 for the program, which polls
// it after the driver's start handshake at 0x8001; no interrupt announces
// it. The chip's timers raise INT until the chip releases its interrupt.
#pragma once
#include <cstdint>

#include "drivers/toaplan/toaplan_opl_board.h"

class S98Writer;
class ssDriverRegistry;

class ToaplanDriver : public ToaplanOplBoard<ToaplanDriver> {
 public:
  enum Variant { kGeneric = 0, kPipibibs = 1 };
  static constexpr double kCpuClock = 3500000.0;
  static constexpr int kImageSize = 0x10000;
  static constexpr uint16_t kCodeAddress = 0x8000;
  static constexpr uint16_t kHandshakeAddress = 0x8001;
  static constexpr int kHandshakeCycles = 4000;
  static constexpr int kBootCycles = 3428571;
  static constexpr int kStopCode = 254;

  SS_BOARD_FACTORY_DECL;
  static ToaplanDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  bool Play(int code) override;
  bool Stop() override;
  // Pipi & Bibi's YM3812 at 0xE000/0xE001.
  static uint32_t ChipRead(uint32_t address);
  static void ChipWrite(uint32_t address, uint32_t value);

  // State, for the tests.
  int GetVariant() const { return variant_; }
  const uint8_t* GetImage() const { return image_; }
  S98Writer* GetLog() const { return log_; }

 private:
  friend class ToaplanOplBoard<ToaplanDriver>;
  explicit ToaplanDriver(int variant);
  static int OplReadPort(uint8_t p);
  static int OplWritePort(uint8_t p);

  void WriteChip(int port, uint8_t value);

  int variant_;
  uint8_t handshake_ = 0xAA;
  S98Writer* log_ = nullptr;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
};
