// NMK's 68000 boards whose game program drives one or two MSM6295s directly,
// paging their sample ROMs through a bank chip in 64 KB blocks (Bombjack
// Twin, Saboten Bombers, Nouryoku Koujou Iinkai, Quiz Panicuru Fantasy).
// The driver runs the game's program with two blocks of its own written over
// it: a main loop that sets the banks and idles (each idle turn ends the
// execute call) and an interrupt routine that calls the game's sound
// routines. Codes go straight into work RAM.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMSM6295;
class ssTimer;

class BombjackTwinDriver : public ssBoardDriver {
 public:
  enum Variant : int { kBjtwin = 0, kSabotenb = 1, kNouryoku = 2, kQuizpani = 3 };
  static constexpr double kCpuClock = 10000000.0;
  static constexpr uint32_t kOkiRate = 24242;
  static constexpr size_t kMainSize = 0x400000;
  static constexpr size_t kWorkSize = 0x100000;
  static constexpr size_t kPcmSize = 0x400000;
  static constexpr size_t kViewSize = 0x40000;
  static constexpr uint32_t kBlockSize = 0x10000;
  static constexpr int kBootCycles = 10000000;
  static constexpr int kIrqTimerId = 1;
  static constexpr int kPacingTimerId = 2;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static BombjackTwinDriver* Instance() { return instance_; }

  ~BombjackTwinDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  // The word Play stores for `code` on `variant`, and where (68000 address).
  static uint16_t CodeWord(int variant, int code);
  static uint32_t CodeAddress(int variant);

  int GetVariant() const { return variant_; }
  int GetLine() const { return line_; }
  int GetStopCode() const { return stop_code_; }
  uint32_t GetBankModulus() const { return bank_modulus_; }
  double GetRate() const { return rate_; }
  const uint8_t* GetMain() const { return main_; }
  // The work-RAM byte at 68000 address `address`.
  uint8_t GetWork(uint32_t address) const;
  const uint8_t* GetView(int n) const { return view_[n & 1]; }
  ssMSM6295* GetOki(int n) const { return oki_[n & 1]; }

 private:
  explicit BombjackTwinDriver(int variant);
  bool LoadCode(ssIfDriverConfig* config);
  void PatchProgram();
  void MapBoard();
  void SelectBank(int chip, int section, int data);
  uint32_t WorkBase() const;

  static inline BombjackTwinDriver* instance_ = nullptr;

  int variant_;
  int line_ = 1;
  int stop_code_ = 0;
  uint32_t bank_modulus_ = 0x100000;
  double rate_ = 112.0;
  ssMSM6295* oki_[2] = {};
  ssTimer* irq_timer_ = nullptr;
  ssTimer* pacing_timer_ = nullptr;
  uint8_t main_[kMainSize] = {};
  uint8_t work_[kWorkSize] = {};
  uint8_t pcm_[2][kPcmSize] = {};
  uint8_t view_[2][kViewSize] = {};
};
