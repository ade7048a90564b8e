// Fuuki FG-2 sound board: a Z80 at 4 MHz with a YM2203, a YM3812 (whose
// timers drive line 0) and an MSM6295. The program banks 32 KB of its ROM
// at 8000h and copies one of four 256 KB sample banks into the MSM6295's
// window; the phrases from 40000h up read the sample ROM behind the window.
// A code arrives as two latch bytes at port 11h, each with an NMI.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2203;
class ssYM3812;
class ssMSM6295;

class FuukiFg2Driver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kFmClock = 3580000;
  static constexpr uint32_t kOkiRate = 7575;
  static constexpr size_t kCodeSize = 0x20000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kWindowSize = 0x40000;
  static constexpr size_t kPcmSize = 0x100000;
  static constexpr uint32_t kBankSize = 0x8000;
  static constexpr uint8_t kLatchPort = 0x11;
  static constexpr int kBootCycles = 16000000;
  static constexpr int kLatchGapCycles = 1000;
  static constexpr int kStopCode = 0x200;

  SS_BOARD_FACTORY_DECL;
  static FuukiFg2Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  ssYM2203* GetOpn() const { return opn_; }
  ssYM3812* GetOpl2() const { return opl2_; }
  ssMSM6295* GetOki() const { return oki_; }
  const uint8_t* GetCode() const { return code_.get(); }
  // The MSM6295's ROM: the window, then the sample region.
  const uint8_t* GetWindow() const { return samples_.get(); }
  const uint8_t* GetPcm() const { return samples_.get() + kWindowSize; }
  uint32_t GetBankOffset() const { return bank_offset_; }

 private:
  FuukiFg2Driver();
  void MapBank(uint8_t value);
  void CopySampleBank(uint8_t value);

  static inline FuukiFg2Driver* instance_ = nullptr;

  ssYM2203* opn_ = nullptr;
  ssYM3812* opl2_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  uint32_t bank_offset_ = kBankSize;
  uint8_t ports_[256];
  std::unique_ptr<uint8_t[]> code_{new uint8_t[kCodeSize]()};
  std::unique_ptr<uint8_t[]> image_{new uint8_t[kImageSize]()};
  std::unique_ptr<uint8_t[]> samples_{new uint8_t[kWindowSize + kPcmSize]()};
};
