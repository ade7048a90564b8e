// NMK boards whose sound is run by the NMK004 controller: a TLCS-90
// (TMP90840) at 8 MHz with its internal ROM and the board's program ROM, one
// YM2203 and two MSM6295s whose sample ROMs are banked in 128 KB blocks. The
// driver holds the sound code in the one-byte latch the program polls.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2203;
class ssMSM6295;
class ssTimer;

class Nmk004Driver : public ssSoundDriver {
 public:
  static constexpr double kCpuClock = 8000000.0;
  static constexpr uint32_t kOpnClock = 1500000;
  static constexpr uint32_t kOkiRate = 24242;
  static constexpr size_t kIromSize = 0x2000;
  static constexpr size_t kCodeSize = 0x20000;
  static constexpr size_t kRamSize = 0x1000;  // the processor's view of 0xF000-0xFFFF
  static constexpr size_t kPcmSize = 0x80000;
  static constexpr size_t kViewSize = 0x40000;
  static constexpr size_t kBankSize = 0x20000;
  static constexpr int kBootCycles = 2000000;
  static constexpr int kStepTimerId = 0;
  static constexpr double kStepPeriod = 1.25e-4;

  SS_BOARD_FACTORY_DECL;
  static Nmk004Driver* Instance() { return instance_; }

  ~Nmk004Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  // The PCM block a bank write of `data` puts in the upper half of a view.
  static int BankBlock(int data, int bank_type);

  uint8_t GetLatch() const { return latch_; }
  int GetBankType() const { return bank_type_; }
  const uint8_t* GetView(int n) const { return view_[n & 1]; }
  const uint8_t* GetRam() const { return ram_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssMSM6295* GetOki(int n) const { return oki_[n & 1]; }
  uint64_t ElapsedCycles() const { return cpu_.ElapsedCycles(); }

 private:
  Nmk004Driver() = default;
  void MapBoard();
  void StartChips(ssIfDriverConfig* config);
  void SelectBank(int n, int data);
  int Run(int cycles);

  static inline Nmk004Driver* instance_ = nullptr;

  ssBoardCpu cpu_;
  ssYM2203* opn_ = nullptr;
  ssMSM6295* oki_[2] = {};
  ssTimer* step_timer_ = nullptr;
  bool opened_ = false;
  int bank_type_ = 0;
  uint8_t latch_ = 0xFF;
  uint8_t irom_[kIromSize] = {};
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t pcm_[2][kPcmSize] = {};
  uint8_t view_[2][kViewSize] = {};
};
