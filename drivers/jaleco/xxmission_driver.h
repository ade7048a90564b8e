// XX Mission: the game's own main Z80 program with 16 KB banks at 0x4000 and
// two YM2203s at 1.5 MHz at 0x8000-0x8003. There is no sound processor: a
// code is handed to the program through its work RAM, and a 120 Hz pulse on
// line 0 drives it.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;
class ssYM2203;

class XXMissionDriver : public Z80VectorBoard<XXMissionDriver> {
 public:
  static constexpr int kCodeSize = 0x10000;
  static constexpr int kBankSize = 0x4000;
  static constexpr int kBanks = 8;
  static constexpr int kWorkSize = 0x4000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kOpnClock = 1500000;
  static constexpr int kBootCycles = 6000000;
  static constexpr int kTickId = 1;
  // Work RAM addresses of the program's sound request.
  static constexpr uint16_t kCodeAddress = 0xE086;
  static constexpr uint16_t kRequestAddress = 0xE096;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  int GetBank() const { return bank_; }
  // A byte of the work RAM by its Z80 address (0xC000-0xFFFF).
  uint8_t GetWork(uint16_t address) const { return work_[address & (kWorkSize - 1)]; }
  ssYM2203* GetOpn(int index) const { return opn_[index & 1]; }

 private:
  XXMissionDriver() : Z80VectorBoard(kCpuClock) {}
  void SelectBank(int bank);

  int bank_ = 0;
  ssYM2203* opn_[2] = {};
  ssTimer* tick_ = nullptr;
  uint8_t code_[kCodeSize] = {};
  uint8_t banks_[kBanks * kBankSize] = {};
  uint8_t work_[kWorkSize] = {};
};
