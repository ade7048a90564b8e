// Dooyong's Gun Dealer and Yam Yam: one Z80 runs the game and drives a
// YM2203 directly. The driver runs the game's own program with a player stub
// written over its reset and interrupt code: the stub calls the game's sound
// initialisation, polls two ports of ours for a request and stores it in the
// game's request variable; a 120 Hz interrupt calls the game's sound routine.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2203;
class ssTimer;

class GundealrDriver : public ssBoardDriver {
 public:
  enum Variant : int { kGunDealer = 1, kYamYam = 2 };
  static constexpr double kCpuClock = 12000000.0;
  static constexpr uint32_t kOpnClock = 1500000;
  static constexpr size_t kCodeSize = 0x20000;
  static constexpr size_t kRamSize = 0x10000;  // an image of the whole address space
  static constexpr int kFrameTimerId = 0;
  // The request ports the stub polls: a flag (1 play, 2 stop) and the code.
  static constexpr uint8_t kRequestFlag = 0xF0;
  static constexpr uint8_t kRequestCode = 0xF1;

  SS_BOARD_FACTORY_DECL;
  static GundealrDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board ports (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  int GetVariant() const { return variant_; }
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetPorts() const { return ports_; }
  ssYM2203* GetOpn() const { return opn_; }
  int GetLine(int line) const { return cpu_.GetLine(line); }
  uint64_t ElapsedCycles() const { return cpu_.ElapsedCycles(); }

 private:
  explicit GundealrDriver(int variant);
  void WriteStub();

  static inline GundealrDriver* instance_ = nullptr;

  int variant_;
  ssYM2203* opn_ = nullptr;
  ssTimer* frame_timer_ = nullptr;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[256] = {};
};
