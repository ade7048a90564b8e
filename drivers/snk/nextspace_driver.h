// SNK's The Next Space and Paddle Mania: a Z80 at 4 MHz and one YM3812 at
// 4 MHz. The Next Space reads its code from a latch at 0xF800 announced by
// an NMI and takes timer interrupts only while bit 7 of the last byte it
// wrote to port 0x80 is set; Paddle Mania polls a latch at 0xE000 and a
// status byte at 0xFC00 whose bits 0x01 (timer) and 0x08 (command) hold the
// interrupt line up.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssYM3812;

class NextSpaceDriver : public Z80VectorBoard<NextSpaceDriver> {
 public:
  enum Variant : int { kTnextspc = 1, kPaddlema = 2 };
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kFmClock = 4000000;
  static constexpr int kBootCycles = 2000000;
  static constexpr int kResetCode = 13;
  static constexpr int kIgnoredCode = 14;
  static constexpr int kStopCode = 64;
  // Paddle Mania's status bits.
  static constexpr uint8_t kStatusTimer = 0x01;
  static constexpr uint8_t kStatusCommand = 0x0C;
  static constexpr uint8_t kStatusIrqBits = 0x0B;

  SS_BOARD_FACTORY_DECL;
  static NextSpaceDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus, as the Z80 sees it (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for tests.
  int GetVariant() const { return variant_; }
  uint8_t GetLatch() const { return latch_; }
  uint8_t GetStatus() const { return status_; }
  const uint8_t* GetMemory() const { return memory_; }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetPorts() const { return ports_; }
  ssYM3812* GetChip() const { return chip_; }

 private:
  explicit NextSpaceDriver(int variant);
  uint8_t Read(uint16_t address);
  void Write(uint16_t address, uint8_t value);
  void UpdateInterrupt();
  void NmiCode(uint8_t code);

  ssYM3812* chip_ = nullptr;
  int variant_;
  uint8_t latch_ = 0;
  uint8_t status_ = 0;
  uint8_t memory_[0x10000] = {};
  uint8_t ram_[0x800] = {};
  uint8_t ports_[256] = {};
};
