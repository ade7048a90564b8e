// Darius: a Z80 at 4 MHz with two stereo YM2203s at 4 MHz, an MSM5205 that
// plays samples from a fixed table of ranges in its PCM ROM, and the code
// through the sound-communication mailbox with an NMI. Each YM2203's SSG
// port A sets that chip's FM and SSG levels; two pan ports place the FM.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssMSM5205;
class ssStereo2203;
class ssTimer;
class TaitoSoundComm;

class DariusDriver : public Z80VectorBoard<DariusDriver> {
 public:
  static constexpr int kProgramSize = 0x10000;  // four 16 KB pages
  static constexpr int kPageCount = 4;
  static constexpr int kRamSize = 0x2000;       // 4 KB of it mapped
  static constexpr int kPcmSize = 0x10000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpnClock = 4000000;
  static constexpr uint32_t kPcmRate = 8000;
  static constexpr int kBootCycles = 600000;
  static constexpr int kPacingTimerId = 4;
  static constexpr int kSampleCount = 23;
  struct Sample {
    uint32_t start;
    uint32_t length;
  };

  SS_BOARD_FACTORY_DECL;
  static DariusDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Z80 handlers of 0x9000-0xDFFF.
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  // Entry `index` (1-23) of the sample table.
  static Sample TableSample(int index);

  ssStereo2203* GetOpn(int k) const { return opn_[k & 1]; }
  ssMSM5205* GetPcm() const { return pcm_; }
  TaitoSoundComm* GetComm() const { return comm_; }
  int GetPage() const { return page_; }
  // The range the last sample command started (length 0: none yet).
  Sample GetLastSample() const { return last_sample_; }

 private:
  DariusDriver();
  void MapPage(int page);
  void SampleCommand(uint8_t data);
  void SetChipLevels(int k, uint8_t data);
  static void VolumePort0(uint8_t data);
  static void VolumePort1(uint8_t data);
  static void IgnorePort(uint8_t) {}


  int fm_scale_ = 176;
  int ssg_scale_ = 176;
  ssStereo2203* opn_[2] = {};
  ssMSM5205* pcm_ = nullptr;
  TaitoSoundComm* comm_ = nullptr;
  ssTimer* timer_ = nullptr;
  int page_ = 1;
  Sample last_sample_ = {0, 0};
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t pcm_rom_[kPcmSize] = {};
};
