// Hexa President in its two board versions: a Z80 at 4 MHz with a YM2610
// ("hexaprs") or a YMZ280B ("hexaprsz"). The code waits in a latch the
// program reads through a port; the YMZ280B board also pulses the NMI, and
// its chip's interrupt drives the Z80's line 0.
#pragma once
#include <cstdint>
#include <memory>

#include "cpu/env/cpu_info.h"
#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2610;
class ssYMZ280B;
class ssTimer;

class YubisHexaDriver : public ssBoardDriver {
 public:
  enum Variant : int { kOpnb = 0, kYmz = 1 };
  static constexpr uint32_t kCodeSize = 0x10000;
  static constexpr uint32_t kRamSize = 0x10000;
  static constexpr uint32_t kPcmSize = 0x100000;
  static constexpr uint32_t kAdpcmSize = 0x100000;
  static constexpr uint32_t kAdpcmBOffset = 0x80000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpnbClock = 7987200;
  static constexpr uint32_t kYmzClock = 16934400;
  static constexpr int kBootCycles = 400000;
  static constexpr int kPaceTimerId = 4;
  static constexpr double kPacePeriod = 1.0 / 60;

  SS_BOARD_FACTORY_DECL;
  static YubisHexaDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(stop_code_); }

  // The Z80's ports and the YMZ280B's interrupt (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static void YmzInterrupt(int state);

  // State, for tests.
  int GetVariant() const { return variant_; }
  int GetStopCode() const { return stop_code_; }
  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetRam() const { return ram_.get(); }
  const uint8_t* GetPcm() const { return pcm_.get(); }
  const uint8_t* GetAdpcm() const { return adpcm_.get(); }
  ssYM2610* GetOpnb() const { return opnb_; }
  ssYMZ280B* GetYmz() const { return ymz_; }

 private:
  explicit YubisHexaDriver(int variant);
  uint8_t ReadPort(uint8_t port);
  void WritePort(uint8_t port, uint8_t value);
  void OpenOpnb(ssIfDriverConfig* config);
  void OpenYmz(ssIfDriverConfig* config);

  static inline YubisHexaDriver* instance_ = nullptr;

  int variant_;
  ssYM2610* opnb_ = nullptr;
  ssYMZ280B* ymz_ = nullptr;
  ssTimer* pace_ = nullptr;
  uint8_t latch_ = 0;
  int stop_code_ = 255;
  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> pcm_;
  std::unique_ptr<uint8_t[]> adpcm_;
};
