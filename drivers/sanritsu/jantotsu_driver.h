// Sanritsu Jantotsu: the game's own Z80 program at 4.608 MHz with two
// SN76489 and an MSM5205 on I/O ports, paced by a 60 Hz NMI. Open writes a
// command loop into the program that takes the code and a pending flag from
// work RAM; a sample starts when the program writes its start page to port
// 0x02 and then port 0x03.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssMSM5205;
class ssSN76496;
class ssTimer;

class JantotsuDriver : public Z80VectorBoard<JantotsuDriver> {
 public:
  static constexpr int kProgramSize = 0xC000;
  static constexpr int kRamSize = 0x2800;
  static constexpr int kAdpcmSize = 0x10000;
  static constexpr uint16_t kCodeAddress = 0xC020;
  static constexpr uint16_t kPendingAddress = 0xC021;
  static constexpr uint8_t kStopCode = 0xFF;
  static constexpr int kNmiTimerId = 1;
  static constexpr double kNmiPeriod = 1.0 / 60.0;
  static constexpr double kCpuClock = 4608000.0;

  // One sample of the ADPCM ROM: where it starts and how many bytes it has.
  struct Sample {
    uint16_t start;
    uint16_t length;
  };
  // The sample that starts at `start`, or null when none does.
  static const Sample* FindSample(uint32_t start);

  SS_BOARD_FACTORY_DECL;
  static JantotsuDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The Z80's I/O ports (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for the tests.
  const uint8_t* GetProgram() const { return program_.get(); }
  const uint8_t* GetRam() const { return ram_; }
  ssMSM5205* GetAdpcm() const { return adpcm_.get(); }
  ssSN76496* GetPsg(int i) const { return psg_[i & 1].get(); }

 private:
  JantotsuDriver();

  void PatchProgram();
  void Hand(uint8_t code);

  std::unique_ptr<ssSN76496> psg_[2];
  std::unique_ptr<ssMSM5205> adpcm_;
  std::unique_ptr<ssTimer> nmi_;
  uint8_t ports_[256] = {};
  uint8_t ram_[kRamSize] = {};
  std::unique_ptr<uint8_t[]> program_;
  std::unique_ptr<uint8_t[]> samples_;
};
