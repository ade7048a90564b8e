// Full Throttle and Rastan Saga: a Z80 at 4 MHz with a YM2151 and MSM5205
// ADPCM voices (two on Full Throttle, one on Rastan Saga), each playing from
// its own 64 KB window of the sample ROM. Codes arrive through the Taito
// sound-communication mailbox with an NMI; the YM2151's CT port (register
// 0x1B) pages the program at 0x4000.
#pragma once
#include <cstdint>

#include "cpu/env/cpu_info.h"
#include "drivers/taito/taito_opm_board.h"

class ssDriverRegistry;
class ssMSM5205;
class ssYM2151;
class S98Writer;
class TaitoSoundComm;

class FullThrottleDriver : public TaitoOpmBoard<FullThrottleDriver, 0x2000> {  // 4 KB of its RAM mapped
 public:
  enum Variant : int { kFullThrottle = 1, kRastan = 2 };
  static constexpr uint32_t kPcmSize = 0x20000;
  static constexpr uint32_t kWindowSize = 0x10000;  // one per MSM5205
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr uint32_t kAdpcmRate = 8000;
  static constexpr int kBootCycles = 600000;
  static constexpr int kFirstCode = 239;

  // What an MSM5205 was last told to play (offset in its window, length).
  struct Sample {
    uint32_t start = 0;
    uint32_t length = 0;
  };

  SS_BOARD_FACTORY_DECL;
  static FullThrottleDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Z80 bus handlers.
  static uint32_t BoardRead(uint32_t address);
  static void BoardWrite(uint32_t address, uint32_t value);
  // YM2151 CT port: the program page at 0x4000 (page 0 included).
  static void SelectPage(uint8_t data, uint8_t reg);

  int GetVariant() const { return variant_; }
  Sample GetSample(int n) const { return played_[n & 1]; }
  ssMSM5205* GetAdpcm(int n) const { return adpcm_[n & 1]; }

 private:
  explicit FullThrottleDriver(int variant);
  void Write(uint16_t address, uint8_t data);
  void StartSample(int n);
  void SetOpmLevel(int n, uint8_t data);


  int variant_;
  ssMSM5205* adpcm_[2] = {};
  int32_t opm_level_ = 256;
  int32_t pcm_level_ = 512;
  int32_t start_[2] = {};  // sample start in each window, data << 8
  Sample played_[2];
  uint8_t pcm_[kPcmSize] = {};
};
