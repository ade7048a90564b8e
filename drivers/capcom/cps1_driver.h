// Capcom CPS-1 sound board (without QSound): a Z80 at 4 MHz running the
// game's sound program, a YM2151 at 3.579545 MHz whose timer interrupt paces
// the program, and an OKI MSM6295 with a 256 KB sample ROM. The main CPU's
// sound code reaches the program through two latch bytes that it polls.
#pragma once
#include <cstdint>

#include "cpu/env/cpu_info.h"
#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssYM2151;
class ssMSM6295;
class ssLowPassFilter;
class S98Writer;

class Cps1Driver : public Z80VectorBoard<Cps1Driver> {
 public:
  static constexpr int kCodeSize = 0x10000;
  static constexpr int kImageSize = 0x10000;
  static constexpr int kPcmSize = 0x40000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpmClock = 3579545;
  static constexpr uint32_t kOkiRateHigh = 7575;  // 0xF006 bit 0 set
  static constexpr uint32_t kOkiRateLow = 6060;
  static constexpr int kStopCode = 0xF0;
  // Latches polled by the sound program.
  static constexpr uint16_t kLatchCode = 0xF008;
  static constexpr uint16_t kLatchHigh = 0xF00A;

  SS_BOARD_FACTORY_DECL;
  // Files the factory and the "capcom"/"cps1" record.
  static Cps1Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  // Board bus, as the Z80 sees it (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for tests.
  int GetBank() const { return bank_; }
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetPcm() const { return pcm_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki() const { return oki_; }
  S98Writer* GetS98() const { return s98_; }

 private:
  Cps1Driver();
  uint8_t Read(uint16_t address);
  void Write(uint16_t address, uint8_t value);
  void SelectBank(uint8_t value);

  ssYM2151* opm_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  ssLowPassFilter* opm_filter_ = nullptr;
  ssLowPassFilter* oki_filter_ = nullptr;
  S98Writer* s98_ = nullptr;
  int bank_ = 0;
  uint8_t code_[kCodeSize] = {};
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
  uint8_t pcm_[kPcmSize];
};
