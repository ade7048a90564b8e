// Nichibutsu's AY-3-8910 mahjong games: one Z80 at 4.992 MHz runs game and
// sound, with an AY-3-8910 at 1.25 MHz on ports 0x81-0x83. The driver knows
// each game by the CRC-32 of the first 48 KB of its program and holds the
// addresses its stub needs: the game's sound initialisation, the flag that
// enables its sound, the routine that takes a code (or the byte a code is
// stored in) and the tick the 60 Hz interrupt calls. Three games get stubs
// of their own; a program the table does not know halts, silent.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/nichibutsu/nbmj_single_board.h"

class ssAY8910;
class ssDriverRegistry;

class NbmjSinglePSGDriver : public NbmjSingleBoard {
 public:
  static constexpr double kCpuClock = 4992000.0;
  static constexpr uint32_t kPsgClock = 1250000;
  static constexpr size_t kChecksumBytes = 0xC000;
  static constexpr double kIrqPeriod = 1.0 / 60.0;
  static constexpr uint8_t kStopCode = 0xFF;  // what the stubs pass for Stop

  // One game of the table: the addresses written over the template stub.
  struct Game {
    uint32_t crc;
    uint16_t init;
    uint16_t enable;
    uint16_t play;  // a routine, or the request byte when `store`
    uint16_t tick;
    bool store;     // LD (play),A in place of CALL play
    bool stack_7fff;
  };
  // A stub of its own: its bytes, where it goes, and the tick its interrupt
  // calls.
  struct OwnStub {
    uint32_t crc;
    uint16_t address;
    const uint8_t* bytes;
    size_t size;
    uint16_t tick;
  };

  SS_BOARD_FACTORY_DECL;
  static const Game* FindGame(uint32_t crc);
  static const OwnStub* FindOwnStub(uint32_t crc);

  bool Open(ssIfDriverConfig* config) override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  ssAY8910* GetPsg() const { return psg_; }

 private:
  NbmjSinglePSGDriver();
  void MapFor(uint32_t crc);
  void PlaceStub(uint32_t crc);
  void PlaceTemplate(const Game& game);
  void PlaceIrq(uint16_t tick);
  uint8_t ReadChip(uint8_t port) override;
  void WriteChip(uint8_t port, uint8_t value) override;

  static inline NbmjSinglePSGDriver* instance_ = nullptr;

  ssAY8910* psg_;
};
