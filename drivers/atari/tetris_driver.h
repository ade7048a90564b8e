// Atari Tetris: no sound processor of its own; the game's 6502 drives two
// POKEYs from its interrupt routine. The driver runs the game program with
// a small player written into it: a main loop that calls the game's sound
// initialisation once and idles, and an end to the interrupt routine that
// calls the sound update every tick and starts the sound whose code waits
// in zero-page byte 0x00.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/atari/atari_board.h"

class ssDriverRegistry;
class ssPokey;
class ssTimer;

class AtariTetrisDriver : public AtariBoardOf<AtariTetrisDriver> {
 public:
  static constexpr size_t kImageSize = 0x10000;
  static constexpr double kTickPeriod = 1.0 / 240;
  static constexpr int kTimerId = 1;
  static constexpr int kBootCycles = 7000000;
  static constexpr uint16_t kRequest = 0x0000;  // the code cell
  static constexpr uint8_t kFree = 0xFF;        // nothing waiting
  // The game's routines the player calls.
  static constexpr uint16_t kSoundInit = 0x402D;
  static constexpr uint16_t kSoundUpdate = 0x4004;
  static constexpr uint16_t kSoundStart = 0x4141;
  static constexpr uint16_t kMainLoop = 0x8000;
  static constexpr uint16_t kIrqTail = 0xD713;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The board bus at 0x2800-0x3FFF (BusRead and BusWrite).
  uint8_t Read(uint16_t address);
  void Write(uint16_t address, uint8_t data);

  // State, for the tests.
  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetRam() const { return ram_; }
  ssPokey* GetPokey(int n) const { return pokey_[n & 1]; }
  ssTimer* GetTimer() const { return timer_; }

 private:
  friend class AtariBoardOf<AtariTetrisDriver>;
  explicit AtariTetrisDriver(int variant);
  void WritePlayer();
  ssPokey* PokeyAt(uint16_t address) const { return pokey_[(address & 0x10) ? 1 : 0]; }

  ssTimer* timer_ = nullptr;
  ssPokey* pokey_[2] = {};
  uint8_t image_[kImageSize] = {};
  uint8_t ram_[kImageSize] = {};
};
