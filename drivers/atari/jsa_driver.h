// Atari JSA sound boards (JSA-1, JSA-2, JSA-3, JSA-3S) and the BAD LANDS
// board: a 6502 at 1,789,772.5 Hz with a YM2151 and, by board, a POKEY and
// a TMS5220 (JSA-1), one MSM6295 (JSA-2, JSA-3) or two (JSA-3S).
//
// The program sees a 4 KB bank of its code image at 0x3000 (copied in by
// the control register), a mix register that rescales the chips' levels,
// and sample ROM banked by copying 128 KB windows. A code raises the NMI
// until the program reads the latch; the YM2151 and a 4.006 ms timer share
// the interrupt line.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/atari/atari_board.h"

class ssDriverRegistry;
class ssMSM6295;
class ssPokey;
class ssTMS5220;
class ssTimer;
class ssYM2151;

class AtraiJsaDriver : public AtariBoardOf<AtraiJsaDriver> {
 public:
  enum Variant : int { kJsa1 = 1, kJsa2 = 2, kJsa3 = 3, kJsa3s = 4, kBadLands = 5 };
  static constexpr size_t kCodeSize = 0x10000;
  static constexpr size_t kBankSize = 0x1000;
  static constexpr size_t kRamSize = 0x10000;
  // A PCM area: the chip's 256 KB space, then the 512 KB region.
  static constexpr size_t kChipSpace = 0x40000;
  static constexpr size_t kPcmRegion = 0x80000;
  static constexpr size_t kPcmAreaSize = kChipSpace + kPcmRegion;
  static constexpr size_t kPcmWindow = 0x20000;
  static constexpr double kTimerPeriod = 0.004006;
  static constexpr int kBootCycles = 7000000;
  static constexpr uint32_t kTmsClock = 650826;
  static constexpr uint32_t kOkiFastRate = 1193181 / 132;  // 9039 Hz
  static constexpr uint32_t kOkiSlowRate = 1193181 / 165;  // 7231 Hz
  static constexpr int kTimerId = 4;
  static constexpr uint8_t kStatusStart = 0x40;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The board bus at 0x2000-0x2FFF (BusRead and BusWrite).
  uint8_t Read(uint16_t address);
  void Write(uint16_t address, uint8_t data);

  // State, for the tests.
  int GetVariant() const { return variant_; }
  uint8_t GetLatch() const { return latch_; }
  uint8_t GetStatus() const { return status_; }
  int GetPcmBank() const { return pcm_bank_; }
  const uint8_t* GetBankWindow() const { return bank_; }
  const uint8_t* GetPcmArea(int n) const { return n == 0 ? pcm1_ : pcm2_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssPokey* GetPokey() const { return pokey_; }
  ssTMS5220* GetTms() const { return tms_; }
  ssMSM6295* GetOki(int n) const { return oki_[n & 1]; }
  ssTimer* GetTimer() const { return timer_; }

 private:
  friend class AtariBoardOf<AtraiJsaDriver>;
  explicit AtraiJsaDriver(int variant);
  void BuildChipSpace(uint8_t* area);
  void CopyPcmBank(uint8_t* area, int bank);
  void WriteControl(uint8_t data);
  void WriteMix(uint8_t data);
  uint8_t ReadStatus();

  int variant_;
  ssTimer* timer_ = nullptr;
  ssYM2151* opm_ = nullptr;
  ssPokey* pokey_ = nullptr;
  ssTMS5220* tms_ = nullptr;
  ssMSM6295* oki_[2] = {};
  uint8_t latch_ = 0;
  uint8_t speech_latch_ = 0;
  uint8_t last_control_ = 0;
  uint8_t rate_bit_ = 0;
  uint8_t pcm_bank_ = 0;
  uint8_t status_ = kStatusStart;
  int opm_level_ = 320;
  int pokey_level_ = 256;
  int pcm_level_ = 256;
  uint8_t code_[kCodeSize] = {};
  uint8_t bank_[kBankSize] = {};
  uint8_t ram_[kRamSize];
  uint8_t pcm1_[kPcmAreaSize];
  uint8_t pcm2_[kPcmAreaSize];
};
