// Cyber Tank: a Z80 at 3.5795 MHz with two Y8950s, the first on the right
// and the second on the left, each with 256 KB of ADPCM memory. The code is
// left at 0xA001 with line 0 held; the chips' timers interrupt nothing.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssY8950;

class CyberTankDriver : public Z80VectorBoard<CyberTankDriver> {
 public:
  static constexpr int kProgramSize = 0x80000;
  static constexpr int kRamSize = 0x10000;
  static constexpr int kPcmSize = 0x40000;
  static constexpr double kCpuClock = 3579500.0;
  static constexpr uint32_t kOplClock = 3579500;
  static constexpr int kBootCycles = 40000;
  static constexpr int kStopCode = 246;
  static constexpr uint16_t kLatch = 0xA001;
  static constexpr int kRightSide = 8;
  static constexpr int kLeftSide = 4;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(kStopCode); }

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  const uint8_t* GetProgram() const { return program_.get(); }
  const uint8_t* GetRam() const { return ram_.get(); }
  const uint8_t* GetPcm(int n) const { return pcm_[n & 1].get(); }
  ssY8950* GetOpl(int n) const { return opl_[n & 1].get(); }

 private:
  CyberTankDriver();

  std::unique_ptr<ssY8950> opl_[2];
  std::unique_ptr<uint8_t[]> program_;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> pcm_[2];
};
