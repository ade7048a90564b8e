// Kaneko Z80 sound boards (Air Buster, DJ Boy, Heavy Unit): a Z80 at 6 MHz
// with a YM2203 and none, one or two MSM6295s, all on I/O ports. Port 0
// banks 16 KB of the 128 KB program into 0x8000-0xBFFF; a code is latched
// on the board's code port and announced by an NMI; the YM2203's timers
// drive the IRQ. Every port write is kept, and ports without a chip read
// back what was written last.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssMSM6295;
class ssYM2203;

class AirbusterDriver : public Z80VectorBoard<AirbusterDriver> {
 public:
  enum Variant : int { kAirbuster = 0, kDjBoy = 1, kHeavyUnit = 2 };
  static constexpr int kCodeSize = 0x20000;
  static constexpr int kBankSize = 0x4000;
  static constexpr uint16_t kBankWindow = 0x8000;
  static constexpr uint16_t kRamStart = 0xC000;
  static constexpr int kRamSize = 0x4000;
  static constexpr int kPcmSize = 0x40000;
  static constexpr double kCpuClock = 6000000.0;
  static constexpr uint32_t kOpnClock = 3000000;

  // What differs between the three boards.
  struct Board {
    const char* title;
    const char* chip_names[3];
    int oki_count;
    int oki_port[2];  // write and status read of MSM6295 #1 and #2 (-1: none)
    int code_port;
    int bank_mask;
    uint32_t oki_rate;  // default of the sample rate option
  };
  static const Board& BoardOf(int variant);

  SS_BOARD_FACTORY_DECL;
  static AirbusterDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The Z80's port handlers (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  using Z80VectorBoard::AcknowledgeIrq;

  // State, for the tests.
  int GetVariant() const { return variant_; }
  int GetBank() const { return bank_; }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetPcm(int n) const { return n == 0 ? pcm1_ : pcm2_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssMSM6295* GetOki(int n) const { return oki_[n & 1]; }

 private:
  explicit AirbusterDriver(int variant);
  void SelectBank(int bank);

  int variant_;
  ssYM2203* opn_ = nullptr;
  ssMSM6295* oki_[2] = {};
  int bank_ = 2;
  uint8_t ports_[256] = {};
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t pcm1_[kPcmSize] = {};
  uint8_t pcm2_[kPcmSize] = {};
};
