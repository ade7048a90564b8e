// Excellent System Aquarium sound board: a Z80 at 6 MHz with a YM2151 and an
// MSM6295 over a 512 KB sample ROM. The 256 KB program shows a 32 KB bank at
// 0x8000-0xFFFF, chosen through port 8 whose bits are wired out of order;
// the MSM6295's data lines are wired in reverse bit order. The code arrives
// on port 4 with an NMI that the program's read of port 4 clears.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssMSM6295;

class AquariumDriver : public ssBoardDriver {
 public:
  static constexpr int kProgramSize = 0x40000;  // eight 32 KB banks
  static constexpr int kBankSize = 0x8000;
  static constexpr int kRamSize = 0x10000;      // 0x7800-0x7FFF mapped
  static constexpr int kPcmSize = 0x80000;
  static constexpr int kCpuClock = 6000000;
  static constexpr uint32_t kOpmClock = 3579545;
  static constexpr uint32_t kOkiRate = 8500;
  static constexpr uint8_t kLatchPort = 4;
  static constexpr uint8_t kBankPort = 8;
  static constexpr int kStopCode = 255;

  SS_BOARD_FACTORY_DECL;
  static AquariumDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board ports (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  // The byte with its bits in reverse order (the MSM6295's data lines).
  static uint8_t Reverse(uint8_t x);
  // The bank of a port-8 value: bit 1 -> 4, bit 4 -> 2, bit 0 -> 1.
  static int BankOf(uint8_t value);

  int GetBank() const { return bank_; }
  const uint8_t* GetProgram() const { return program_; }
  const uint8_t* GetPcm() const { return pcm_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki() const { return oki_; }

 private:
  AquariumDriver();
  void SelectBank(uint8_t value);

  static inline AquariumDriver* instance_ = nullptr;

  const int variant_ = 1;
  int cpu_clock_ = kCpuClock;
  ssYM2151* opm_ = nullptr;   // made in Open
  ssMSM6295* oki_ = nullptr;  // made in Open
  int bank_ = -1;             // none mapped until the program's first write
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[256];
  uint8_t pcm_[kPcmSize] = {};
};
