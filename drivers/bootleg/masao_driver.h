// Masao, a bootleg board: a Z80 with one AY-3-8910. The code is handed over
// in a way of its own: only codes listed in a table of the sound ROM are
// taken; the interrupt is raised and stays raised until the program has
// selected the AY's port-A register (where it reads the code) as many times
// as a second ROM table gives for that code.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssAY8910;
class ssTimer;

class MasaoDriver : public Z80VectorBoard<MasaoDriver> {
 public:
  static constexpr double kCpuClock = 1536000.0;
  static constexpr uint32_t kAyClock = 2386333;
  static constexpr size_t kCodeSize = 0x1000;
  static constexpr size_t kRamSize = 0x400;
  // The ROM tables Play reads: up to 32 codes ended by 0xFF, and the number
  // of port-A selections each one's hand-over takes.
  static constexpr uint16_t kCommandTable = 0x00A0;
  static constexpr uint16_t kCountTable = 0x04E0;
  static constexpr int kCommands = 32;
  static constexpr uint8_t kPortARegister = 14;

  SS_BOARD_FACTORY_DECL;
  static MasaoDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static uint8_t PortARead();
  using Z80VectorBoard::AcknowledgeIrq;

  uint8_t GetCode() const { return code_; }
  uint8_t GetCounter() const { return counter_; }
  int GetLine(int line) const { return cpu_.GetLine(line); }
  const uint8_t* GetRam() const { return ram_; }
  ssAY8910* GetAy() const { return ay_; }
  uint64_t ElapsedCycles() const { return cpu_.ElapsedCycles(); }

 private:
  MasaoDriver();
  // The command-table entry of `code`: -1 when it is not listed.
  int FindCommand(uint8_t code) const;

  ssAY8910* ay_ = nullptr;
  ssTimer* timer_ = nullptr;
  uint8_t code_ = 0;
  uint8_t counter_ = 0;
  uint8_t rom_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
};
