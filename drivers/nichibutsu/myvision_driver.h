// Nichibutsu My Vision cartridge music: the console's Z80 at 3.58 MHz runs
// the cartridge's own sound routine, which drives an AY-3-8910 through ports
// 0-2. The driver recognises the cartridge by the CRC-32 of its first 24 KB,
// writes a small player over the ROM's reset and interrupt entries that calls
// the sound routine sixty times a second, and hands each code to the game's
// request byte through two mailbox ports (0xF5 the code, 0xF6 its state).
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssAY8910;
class ssTimer;

class MyVisionDriver : public Z80VectorBoard<MyVisionDriver> {
 public:
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kPsgClock = 3579545 / 2;
  static constexpr uint32_t kIdentifiedBytes = 0x6000;  // ROM 0x0000-0x5FFF
  static constexpr uint16_t kTitleBlock = 0x6000;        // init at +0, hand-over at +0x0C
  static constexpr uint16_t kStackTop = 0xA7FF;
  static constexpr uint8_t kCodePort = 0xF5;
  static constexpr uint8_t kStatePort = 0xF6;  // 0x00: a new code waits

  // One cartridge: CRC-32 of its first 24 KB, its sound routine and the
  // 16-byte block of init and hand-over routines. A zero CRC ends the table.
  struct Title {
    uint32_t crc;
    uint16_t sound_routine;
    uint8_t block[16];
  };

  SS_BOARD_FACTORY_DECL;
  static MyVisionDriver* Instance() { return instance_; }
  static const Title* FindTitle(uint32_t crc);

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  // Z80 ports (low 8 bits decoded) and the hold acknowledge.
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  const uint8_t* GetMemory() const { return memory_; }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  ssAY8910* GetPsg() const { return psg_; }

 private:
  MyVisionDriver();
  void InstallPlayer(uint16_t sound_routine);

  uint16_t sound_routine_ = 0;
  ssAY8910* psg_ = nullptr;
  ssTimer* frame_timer_ = nullptr;  // id 1, 60 Hz
  ssTimer* slice_timer_ = nullptr;  // id 2, eight output samples
  uint8_t ports_[256];
  uint8_t memory_[0x10000] = {};
};
