// Capcom boards of one design: a Z80 with two YM2203 whose timers interrupt
// it and a sound latch signalled by an NMI: Mad Gear (with an MSM6295 and a
// banked program window), Last Duel, Rush & Crash and Black Tiger. The
// variants differ only in the numbers of a board table.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssYM2203;
class ssMSM6295;
class ssTimer;

class MadGearDriver : public Z80VectorBoard<MadGearDriver> {
 public:
  enum Variant : int { kMadGear = 1, kLastDuel = 2, kRushCrash = 3, kBlackTiger = 4 };
  static constexpr size_t kCodeSize = 0x10000;
  // The code array has a zero page past the region: Mad Gear's bank 1
  // window reaches 4 KB past the 64 KB of code and reads 0x00 there.
  static constexpr size_t kCodeArray = kCodeSize + 0x1000;
  static constexpr size_t kPcmSize = 0x40000;
  static constexpr uint16_t kBankStart = 0x8000;
  static constexpr size_t kBankSize = 0x5000;  // 0x8000-0xCFFF

  struct Board {
    const char* title;
    double cpu_clock;
    uint32_t opn_clock;
    uint16_t opn1;  // address port; data at +1
    uint16_t opn2;
    uint16_t latch;
    double period;
    int stop_code;
    uint16_t handler_start;
    uint16_t handler_end;
  };

  SS_BOARD_FACTORY_DECL;
  static MadGearDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  int GetVariant() const { return variant_; }
  const Board& GetBoard() const;
  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetBankWindow() const { return bank_; }
  ssYM2203* GetOpn(int n) const { return opn_[n & 1]; }
  ssMSM6295* GetOki() const { return oki_; }
  ssTimer* GetTimer() const { return timer_; }
  int GetLine(int line) const { return cpu_.GetLine(line); }
  int GetOpnMix() const { return opn_mix_; }
  int GetPcmMix() const { return pcm_mix_; }

 private:
  explicit MadGearDriver(int variant);
  void SelectBank(int bank);

  int variant_;
  ssYM2203* opn_[2] = {};
  ssMSM6295* oki_ = nullptr;
  ssTimer* timer_ = nullptr;
  int opn_mix_ = 0;
  int pcm_mix_ = 0;
  uint8_t code_[kCodeArray] = {};
  uint8_t image_[0x10000] = {};
  uint8_t bank_[kBankSize] = {};
  uint8_t pcm_[kPcmSize] = {};
  uint8_t ports_[256] = {};
};
