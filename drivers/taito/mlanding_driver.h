// Midnight Landing: a Z80 at 4 MHz with a YM2151 and one MSM5205 playing from
// a 320 KB sample ROM. The sound program gives only a sample's start; the
// board finds its end by scanning the ROM for a run of 32 bytes that are all
// 0x00 or all 0xFF. Codes arrive through the Taito sound-communication
// mailbox with an NMI.
#pragma once
#include <cstdint>

#include "cpu/env/cpu_info.h"
#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssMSM5205;
class ssYM2151;
class S98Writer;
class TaitoSoundComm;

class MidnightLandingDriver : public Z80VectorBoard<MidnightLandingDriver> {
 public:
  static constexpr int kProgramSize = 0x10000;
  static constexpr int kRamSize = 0x2000;  // 4 KB of it mapped
  static constexpr uint32_t kPcmSize = 0x50000;
  static constexpr uint32_t kMarkerRun = 32;  // bytes of an end marker
  static constexpr uint32_t kScanStep = 16;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr uint32_t kAdpcmRate = 8000;
  static constexpr int kBootCycles = 1200000;   // before the first code
  static constexpr int kSettleCycles = 2400000;  // after it
  static constexpr int kFirstCode = 239;

  struct Sample {
    uint32_t start = 0;
    uint32_t length = 0;
  };

  SS_BOARD_FACTORY_DECL;
  static MidnightLandingDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Z80 bus handlers over 0x9000-0xFFFF.
  static uint32_t BoardRead(uint32_t address);
  static void BoardWrite(uint32_t address, uint32_t value);

  // The sample from `start` up to and including the first byte of the first
  // marker run, looked for from start + 32 in steps of 16; without a marker
  // (or from a start outside the ROM) it stops at the ROM's end. Length 0:
  // nothing to play.
  static Sample FindSample(const uint8_t* pcm, uint32_t size, uint32_t start);

  uint32_t GetSampleAddress() const { return sample_address_; }
  Sample GetSample() const { return played_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM5205* GetAdpcm() const { return adpcm_; }
  TaitoSoundComm* GetComm() const { return comm_; }
  S98Writer* GetS98() const { return s98_; }

 private:
  MidnightLandingDriver();
  uint8_t Read(uint16_t address);
  void Write(uint16_t address, uint8_t data);
  void StartSample();


  ssYM2151* opm_ = nullptr;
  ssMSM5205* adpcm_ = nullptr;
  TaitoSoundComm* comm_ = nullptr;
  S98Writer* s98_ = nullptr;
  uint32_t sample_address_ = 0;  // bits 8-23 from the program, 0-7 always 0
  Sample played_;
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t pcm_[kPcmSize] = {};
};
