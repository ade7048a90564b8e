// Capcom CPS-1 boards with the QSound DSP: a Z80 at 8 MHz running the game's
// sound program from a 192 KB image with a 16 KB bank window, and the QSound
// chip with a 4 MB sample ROM. The main processor leaves a command block in
// RAM shared with the Z80, which polls it; a 250 Hz timer interrupts the
// program.
//
// The chip (ssCps1QSound) runs the Z80 for one output sample's share of
// cycles before each frame it renders; Update runs it too. Locks: Play takes
// the QSound lock and then the driver's lock; Update and OnTimer the driver's
// lock alone; the chip's Render the QSound lock alone.
#pragma once
#include <cstdint>

#include "drivers/capcom/cps_qsound.h"

class ssDriverRegistry;

class Cps1QSoundDriver : public CpsQSoundBoard {
 public:
  SS_BOARD_FACTORY_DECL;
  static constexpr int kCodeSize = 0x30000;  // 0x0000-0x7FFF, then banks 0-9
  static constexpr int kPcmSize = 0x400000;
  static constexpr int kBanks = 16;  // bank select keeps 4 bits

  // Files the factory and the "capcom"/"cps1qs" record.
  static Cps1QSoundDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;

  // Board bus, as the Z80 sees it (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  // What the bank window shows (the code region or the blank page).
  const uint8_t* GetBankMemory() const { return bank_memory_; }
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetPcm() const { return pcm_; }

 private:
  Cps1QSoundDriver();
  void SelectBank(uint8_t value) override;

  static inline Cps1QSoundDriver* instance_ = nullptr;

  const uint8_t* bank_memory_ = nullptr;
  uint8_t code_[kCodeSize] = {};
  // What banks 10-15 show: they lie past the code region.
  uint8_t blank_bank_[0x4000];
  uint8_t pcm_[kPcmSize] = {};
};
