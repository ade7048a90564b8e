// Task Force Harrier: a sound Z80 at 4.9152 MHz with one YM2203 on I/O ports
// and two MSM6295s at 0xF400 and 0xF500. Each MSM6295 sees a 256 KB window:
// the first 128 KB of its PCM file, and a second half that a bank write
// (0xF600, 0xF700) fills from one of the three banks after it. The code waits
// in a latch at 0xF000; the YM2203's timers drive the IRQ.
#pragma once
#include <cstdint>

#include "drivers/upl/upl_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssMSM6295;
class ssYM2203;

class TaskForceHarrierDriver : public UplBoardOf<TaskForceHarrierDriver> {
 public:
  static constexpr int kCodeSize = 0x30000;
  static constexpr int kRamSize = 0x4000;
  static constexpr int kPcmSize = 0x80000;
  static constexpr int kWindowSize = 0x40000;
  static constexpr int kBankSize = 0x20000;
  static constexpr double kCpuClock = 4915200.0;
  static constexpr uint32_t kOpnClock = 1500000;
  static constexpr uint32_t kOkiRate = 24691;
  // The bank value that selects nothing: the window keeps its contents.
  static constexpr int kNoBank = 3;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetWindow(int i) const { return window_[i & 1]; }
  ssMSM6295* GetOki(int i) const { return oki_[i & 1]; }
  ssYM2203* GetOpn() const { return opn_; }

 private:
  TaskForceHarrierDriver();
  void SelectBank(int chip, int value);

  ssYM2203* opn_ = nullptr;
  ssMSM6295* oki_[2] = {};
  uint8_t latch_ = 0;
  uint8_t ram_[kRamSize] = {};
  uint8_t code_[kCodeSize] = {};
  uint8_t pcm_[2][kPcmSize] = {};
  uint8_t window_[2][kWindowSize] = {};
};
