// Toaplan's Wardner sound board: a Z80 at 3.5 MHz with one YM3812 on ports
// 0/1, program at 0x0000-0x7FFF and RAM at 0x8000-0xCFFF. The code waits in
// RAM at 0xC000; the start handshake is 0xAA at 0xC002. The chip's timers
// raise INT until it releases its interrupt; the acknowledge answers 0.
#pragma once
#include <cstdint>

#include "drivers/toaplan/toaplan_opl_board.h"

class ssDriverRegistry;

class WardnerDriver : public ToaplanOplBoard<WardnerDriver> {
 public:
  static constexpr double kCpuClock = 3500000.0;
  static constexpr int kImageSize = 0x10000;
  static constexpr uint16_t kCodeAddress = 0xC000;
  static constexpr uint16_t kHandshakeAddress = 0xC002;
  static constexpr int kHandshakeCycles = 1000;
  static constexpr int kBootCycles = 3428571;
  static constexpr uint16_t kPatchAddress = 0x0073;
  static constexpr uint8_t kPatchByte = 0x45;
  static constexpr int kStopCode = 254;

  SS_BOARD_FACTORY_DECL;
  static WardnerDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  bool Play(int code) override;
  bool Stop() override;

  // State, for the tests.
  const uint8_t* GetProgram() const { return program_; }
  const uint8_t* GetRam() const { return ram_; }

 private:
  friend class ToaplanOplBoard<WardnerDriver>;
  WardnerDriver();
  // The chip on ports 0 (status) and 0/1 (address, data).
  static int OplReadPort(uint8_t p) { return p == 0 ? 0 : -1; }
  static int OplWritePort(uint8_t p) { return p <= 1 ? p : -1; }

  uint8_t program_[kImageSize] = {};
  uint8_t ram_[kImageSize] = {};
  uint8_t ports_[256] = {};
};
