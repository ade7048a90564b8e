// SNK boards with one or two OPL-family chips behind a sound status byte:
// "3526x2" (two YM3526), "3526_8950" (YM3526 and Y8950), "fitegolf"
// (YM3812), "chopper" (YM3812 and Y8950) and "tdfever2" (a Y8950 alone).
// A Z80 at 4 MHz; commands and the chips' timers set bits of the status
// byte, whose bits 0x0B hold the Z80's interrupt line up until the program
// writes them away at 0xF800. The program boots in the deferred start,
// which also copies the ADPCM memory into a real Y8950, and then finds
// command 13 pending. With "s98enable" the chips' writes are logged.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class S98Writer;
class ssMemoryDump;
class ssOPLChip;
class ssY8950;
class ssYM3526;
class ssYM3812;

class SnkDriver : public Z80VectorBoard<SnkDriver> {
 public:
  enum Variant : int { kDual3526 = 1, k3526And8950 = 2, kFiteGolf = 3, kChopper = 4, kTdFever2 = 5 };
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kChipClock = 4000000;
  static constexpr uint32_t kPcmSize = 0x40000;
  static constexpr uint32_t kDumpSize = 512;
  static constexpr int kBootCycles = 2000000;
  static constexpr int kPlayGapCycles = 1000000;
  static constexpr uint8_t kWaitCode = 13;
  static constexpr uint8_t kStopCode = 6;
  static constexpr int kLogTimerId = 5;

  SS_BOARD_FACTORY_DECL;
  static SnkDriver* Instance() { return instance_; }

  bool IsDeferredStart(ssIfDriverConfig* config) override;
  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus, as the Z80 sees it (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  // State, for tests.
  int GetVariant() const { return variant_; }
  uint32_t GetLatch() const { return latch_; }
  uint8_t GetStatus() const { return status_; }
  ssYM3526* GetOpl(int n) const { return opl_[n & 1]; }
  ssYM3812* GetOpl2() const { return opl2_; }
  ssY8950* GetY8950() const { return y8950_; }
  S98Writer* GetLog() const { return s98_.get(); }
  uint8_t* GetMemory() { return memory_.get(); }

 private:
  explicit SnkDriver(int variant);
  void MakeChips(ssIfDriverConfig* config);
  void OpenLog(ssIfDriverConfig* config);
  // Status bits 0x0C and the latch, with the line raised.
  void SendCommand(uint8_t code);
  void UpdateLine();
  // The chip at 0xE800/0xEC00 (group 0) or 0xF000/0xF400 (group 1), or
  // null when the variant has none there.
  ssOPLChip* Chip(int group) const;
  uint8_t ReadChip(int group);
  void WriteChip(int group, int port, uint8_t data);

  int variant_;
  uint32_t latch_ = 0;
  uint8_t status_ = 0;
  ssYM3526* opl_[2] = {};  // first and second YM3526
  ssYM3812* opl2_ = nullptr;
  ssY8950* y8950_ = nullptr;
  ssMemoryDump* dump_ = nullptr;
  std::unique_ptr<S98Writer> s98_;
  std::unique_ptr<uint8_t[]> memory_;
  std::unique_ptr<uint8_t[]> pcm_;
};
