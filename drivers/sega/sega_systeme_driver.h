// Sega System E: the game's own Z80 program plays its music on two Sega PSG
// chips. The driver lays a short reset routine (clear the RAM, then idle)
// and a frame-interrupt routine that calls the game's sound routine over the
// program's first bytes. The game is known by the CRC-32 of its code, which
// names its sound routine and the RAM byte a sound code is handed over in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssSN76496;
class ssTimer;

class SegaSysEDriver : public ssBoardDriver {
 public:
  static constexpr double kZ80Clock = 5369300.0;
  static constexpr uint32_t kPsgClock = 3579540;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr int kBootCycles = 1000000;

  // What the code's CRC-32 selects.
  struct Game {
    uint32_t crc;
    int number;
    uint16_t sound_routine;
    uint16_t code_address;
    bool queue;          // codes go to 0xF900 + n, n the count at 0xF820
    int copy_from;       // 16 KB from here copied to 0x8000 first; -1: none
  };
  // The game of a CRC-32; game 0 (codes go nowhere) for any other.
  static const Game& GameFor(uint32_t crc);

  SS_BOARD_FACTORY_DECL;
  static SegaSysEDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  const uint8_t* GetImage() const { return image_; }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  int GetGameNumber() const { return game_->number; }

 private:
  SegaSysEDriver();
  void InstallResidentProgram(uint16_t sound_routine);

  static inline SegaSysEDriver* instance_ = nullptr;

  std::unique_ptr<ssSN76496> psg_[2];
  std::unique_ptr<ssTimer> frame_timer_;
  const Game* game_;
  uint8_t ports_[256] = {};
  uint8_t image_[kImageSize] = {};
};
