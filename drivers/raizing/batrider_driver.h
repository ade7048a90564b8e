// Raizing's Armed Police Batrider board: a Z80 at 4 MHz with a 256 KB
// program banked in 16 KB pages, a YM2151 and two MSM6295s whose phrase
// tables are split into banked ranges. The board registers are I/O ports;
// a command arrives as two port bytes and an NMI.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/raizing/raizing_board.h"

class ssDriverRegistry;
class ssYM2151;
class ssMSM6295;

class BatriderDriver : public RaizingBoard<BatriderDriver, 0x40000> {
 public:
  static constexpr size_t kAdpcmSize = 0x100000;
  // The command's two bytes as the program reads them.
  static constexpr uint8_t kCommandPort = 0x48;
  static constexpr uint8_t kCodePort = 0x4A;

  SS_BOARD_FACTORY_DECL;
  static BatriderDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board ports (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  using Z80VectorBoard::AcknowledgeIrq;

  const uint8_t* GetPorts() const { return ports_; }
  ssMSM6295* GetOki(int n) const { return oki_[n & 1]; }

 private:
  BatriderDriver();
  void Send(uint8_t command, uint8_t code);

  ssMSM6295* oki_[2] = {};
  uint8_t adpcm_[2][kAdpcmSize] = {};
};
