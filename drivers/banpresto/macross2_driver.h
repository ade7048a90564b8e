// Banpresto Macross II sound board: a Z80 at 4 MHz with a YM2203 at 1.5 MHz
// (its timer interrupt drives the program) and two MSM6295 whose whole
// phrase tables are banked by 64 KB. The program reads the code at 0xF000
// without an interrupt; codes below 0x80 restart it first.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2203;
class ssMSM6295;

class Macross2Driver : public ssBoardDriver {
 public:
  static constexpr int kCodeSize = 0x30000;
  static constexpr int kRamSize = 0x4000;  // 0xC000-0xDFFF
  static constexpr int kPcm1Size = 0x200000;
  static constexpr int kPcm2Size = 0x100000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpnClock = 1500000;
  static constexpr uint32_t kOkiRate = 24242;
  static constexpr uint16_t kLatchAddress = 0xF000;
  static constexpr uint16_t kUnmappedRead = 0xA000;
  static constexpr uint16_t kBankSelect = 0xE001;
  static constexpr int kResetBelow = 0x80;

  SS_BOARD_FACTORY_DECL;
  static Macross2Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus and ports (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  uint32_t GetLatch() const { return latch_; }
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetPcm(int chip) const { return chip == 0 ? pcm1_ : pcm2_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssMSM6295* GetOki(int chip) const { return chip == 0 ? oki1_ : oki2_; }

 private:
  Macross2Driver();
  void WritePort(uint8_t port, uint8_t value);
  void SelectBank(uint8_t value);

  static inline Macross2Driver* instance_ = nullptr;

  ssYM2203* opn_ = nullptr;
  ssMSM6295* oki1_ = nullptr;
  ssMSM6295* oki2_ = nullptr;
  int vector_ = 0xFF;
  uint32_t latch_ = 0;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[256] = {};
  uint8_t pcm1_[kPcm1Size] = {};
  uint8_t pcm2_[kPcm2Size] = {};
};
