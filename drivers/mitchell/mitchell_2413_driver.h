// Mitchell games (Pang and its kin) whose one Z80 at 4 MHz runs both the
// game and its sound on a YM2413 and an MSM6295. The driver writes a small
// loop into the program: it sets the stack, loads the request code, calls
// the game's sound start once and then its sound tick, ending the slice
// after every call (OUT to port 0xFF). Each request restarts the Z80. The
// option `subtype` picks the game (0 to 10); without it the program runs
// as loaded.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssMSM6295;
class ssTimer;
class ssYM2413;

class Mitchell2413Driver : public ssBoardDriver {
 public:
  static constexpr int kCodeSize = 0xA0000;
  static constexpr int kBankBase = 0x10000;
  static constexpr int kBankSize = 0x4000;
  static constexpr int kBanks = 32;
  static constexpr int kPcmSize = 0x80000;
  static constexpr int kRamSize = 0x4000;
  static constexpr uint16_t kRamStart = 0xC000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr int kTickTimerId = 1;
  static constexpr int kBaseball = 10;  // the game with its own bank and chip ports
  static constexpr int kStopCodeDefault = 79;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // State, for the tests.
  int GetGame() const { return game_; }
  int GetStopCode() const { return stop_code_; }
  int GetBank() const { return bank_; }
  const uint8_t* GetCode() const { return code_.get(); }
  const uint8_t* GetRam() const { return ram_; }
  uint8_t GetLatch(int port) const { return latches_[port & 0xFF]; }
  ssYM2413* GetOpll() const { return opll_; }
  ssMSM6295* GetOki() const { return oki_; }

 private:
  Mitchell2413Driver();
  void WriteLoop();
  void SelectBank(int value);

  friend uint8_t mitchell2413_port_read(uint16_t port);
  friend void mitchell2413_port_write(uint16_t port, uint8_t value);
  friend int mitchell2413_irq_ack(int line);

  static inline Mitchell2413Driver* instance_ = nullptr;

  int game_ = -1;
  int stop_code_ = 0;
  int bank_ = 0;
  ssYM2413* opll_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  ssTimer* tick_ = nullptr;
  uint8_t latches_[256] = {};
  uint8_t ram_[kRamSize] = {};
  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> pcm_;
};

uint8_t mitchell2413_port_read(uint16_t port);
void mitchell2413_port_write(uint16_t port, uint8_t value);
int mitchell2413_irq_ack(int line);
