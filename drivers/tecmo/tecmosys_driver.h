// Tecmo System (Touki Denshou, Deroon DeroDero): a Z80 at 8 MHz with a
// YMF262, a YMZ280B and an MSM6295, all on I/O ports. The program area is
// 128 KB: its first half the program, its second also the Z80's RAM, with a
// 16 KB bank window over 0x8000-0xBFFF that port 0x30 moves. The code waits
// in port 0x40.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/tecmo/tecmo_board.h"

class ssDriverRegistry;
class ssYMF262;
class ssYMZ280B;
class ssMSM6295;

class TecmoSysDriver : public TecmoBoardOf<TecmoSysDriver> {
 public:
  static constexpr uint32_t kAreaSize = 0x20000;
  static constexpr uint32_t kBankSize = 0x4000;
  static constexpr int kBanks = kAreaSize / kBankSize;
  static constexpr uint32_t kOkiSize = 0x100000;
  static constexpr uint32_t kOkiBank = 0x20000;
  static constexpr uint32_t kYmzSize = 0x800000;
  static constexpr double kCpuClock = 8000000.0;
  static constexpr uint32_t kOpl3Clock = 14318180;
  static constexpr uint32_t kYmzClock = 16900000;
  static constexpr uint32_t kOkiRate = 15151;
  static constexpr uint8_t kLatchPort = 0x40;
  static constexpr int kStartBank = 2;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;

  // The Z80's ports (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for tests.
  const uint8_t* GetArea() const { return area_.get(); }
  const uint8_t* GetPorts() const { return ports_; }
  int GetBank() const { return bank_; }
  ssYMF262* GetOpl3() const { return opl3_; }
  ssYMZ280B* GetYmz() const { return ymz_; }
  ssMSM6295* GetOki() const { return oki_; }

 private:
  friend class TecmoBoardOf<TecmoSysDriver>;
  TecmoSysDriver();
  void StoreCode(uint8_t code) override { ports_[kLatchPort] = code; }
  // Bank numbers 8-15 lie past the area: they show banks 0-7 again.
  void SelectBank(int bank);
  uint8_t ReadPort(uint8_t port);
  void WritePort(uint8_t port, uint8_t value);

  ssYMF262* opl3_;
  ssYMZ280B* ymz_;
  ssMSM6295* oki_;
  int bank_ = kStartBank;
  uint8_t ports_[256];
  std::unique_ptr<uint8_t[]> area_;
  std::unique_ptr<uint8_t[]> oki_rom_;
  std::unique_ptr<uint8_t[]> ymz_rom_;
};
