// Human Blazing Tornado and Grand Striker 2 sound boards: a Z80 at 6 MHz
// with a YM2610 (4 MB of ADPCM-A and 2 MB of ADPCM-B samples) whose timers
// drive line 0. The code waits at port 40h, which the program cannot
// overwrite, and an NMI announces it. The start is deferred: on the sound
// thread the ADPCM ROMs are uploaded to a real YM2610 when one is attached.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssYM2610;

class BlazingTornadoDriver : public Z80VectorBoard<BlazingTornadoDriver> {
 public:
  enum Variant : int { kBlazingTornado = 0, kGrandStriker2 = 1 };
  static constexpr double kCpuClock = 6000000.0;
  static constexpr uint32_t kFmClock = 8000000;
  static constexpr size_t kCodeSize = 0x20000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kAdpcmASize = 0x400000;
  static constexpr size_t kAdpcmBSize = 0x200000;
  static constexpr uint32_t kBankBase = 0x10000;
  static constexpr uint32_t kBankSize = 0x4000;
  static constexpr uint8_t kCodePort = 0x40;
  static constexpr int kClearGapCycles = 1000;

  SS_BOARD_FACTORY_DECL;
  static BlazingTornadoDriver* Instance() { return instance_; }

  bool IsDeferredStart(ssIfDriverConfig* config) override;
  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  using Z80VectorBoard::AcknowledgeIrq;

  int GetVariant() const { return variant_; }
  ssYM2610* GetOpnb() const { return opnb_; }
  const uint8_t* GetCode() const { return code_.get(); }
  const uint8_t* GetAdpcmA() const { return adpcm_a_.get(); }
  const uint8_t* GetAdpcmB() const { return adpcm_b_.get(); }

 private:
  explicit BlazingTornadoDriver(int variant);
  void MapBank(uint8_t value);

  int variant_;
  ssYM2610* opnb_ = nullptr;
  uint8_t ports_[256] = {};
  std::unique_ptr<uint8_t[]> code_{new uint8_t[kCodeSize]()};
  std::unique_ptr<uint8_t[]> image_{new uint8_t[kImageSize]()};
  std::unique_ptr<uint8_t[]> adpcm_a_{new uint8_t[kAdpcmASize]};
  std::unique_ptr<uint8_t[]> adpcm_b_{new uint8_t[kAdpcmBSize]};
};
