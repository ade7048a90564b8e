// Technos Double Dragon: an HD6309 at 3.579545 MHz with a YM2151 and two
// MSM5205s whose start, end, play and stop the program sets through
// registers. Play writes the code at 0x1000 and pulses the IRQ; the YM2151's
// timers hold the FIRQ until its flags are reset.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/technos/technos_board.h"

class ssDriverRegistry;
class ssMSM5205;
class ssYM2151;

class DoubleDragonDriver : public TechnosBoardOf<DoubleDragonDriver> {
 public:
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kOpmClock = 3579545;
  static constexpr uint32_t kAdpcmRate = 8000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kPcmSize = 0x20000;
  static constexpr uint32_t kSecondVoiceBase = 0x10000;
  static constexpr uint16_t kLatch = 0x1000;
  static constexpr int kStopCode = 0xFF;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;


  // State, for tests.
  const uint8_t* GetProgram() const { return program_; }
  const uint8_t* GetData() const { return data_; }
  const uint8_t* GetPcm() const { return pcm_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM5205* GetAdpcm(int n) const { return adpcm_[n & 1]; }
  uint32_t GetStart(int n) const { return start_[n & 1]; }
  uint32_t GetEnd(int n) const { return end_[n & 1]; }

 private:
  friend class TechnosBoardOf<DoubleDragonDriver>;
  DoubleDragonDriver();
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t v);
  void WriteAdpcm(uint16_t a, uint8_t v);

  ssYM2151* opm_ = nullptr;
  ssMSM5205* adpcm_[2] = {};
  uint8_t idle_[2] = {1, 1};
  uint32_t start_[2] = {};
  uint32_t end_[2] = {};
  uint8_t program_[kImageSize] = {};
  uint8_t data_[kImageSize] = {};
  uint8_t pcm_[kPcmSize] = {};
};
