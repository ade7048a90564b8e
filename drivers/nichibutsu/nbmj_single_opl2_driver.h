// Nichibutsu's Mahjong Shikaku: one Z80 at 5 MHz runs game and sound, with a
// YM3812 at 2.5 MHz on ports 0x80/0x81. The driver's stub calls the game's
// sound initialisation at 0xA003 and stores each requested code in the
// game's request byte; the timer interrupt calls the tick at 0xA006. A few
// program versions, known by the CRC-32 of the whole 64 KB, keep the request
// byte at 0xF600 instead of 0xFE00 or tick at another rate.
#pragma once
#include <cstdint>

#include "drivers/nichibutsu/nbmj_single_board.h"

class ssDriverRegistry;
class ssYM3812;

class NbmjSingleOpl2Driver : public NbmjSingleBoard {
 public:
  static constexpr double kCpuClock = 5000000.0;
  static constexpr uint32_t kFmClock = 2500000;
  static constexpr uint8_t kStopCode = 0x3F;  // what the stub stores for Stop

  // A program version that departs from the usual one: its interrupt rate
  // and whether its request byte lies at 0xF600.
  struct Version {
    uint32_t crc;
    int irq_hz;
    bool request_at_f600;
  };
  static constexpr int kDefaultIrqHz = 170;

  SS_BOARD_FACTORY_DECL;
  static const Version* FindVersion(uint32_t crc);

  bool Open(ssIfDriverConfig* config) override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  ssYM3812* GetOpl() const { return opl_; }

 private:
  NbmjSingleOpl2Driver();
  void PlaceStub(bool request_at_f600);
  uint8_t ReadChip(uint8_t port) override;
  void WriteChip(uint8_t port, uint8_t value) override;
  void OnChipTimer(int id) override;

  static inline NbmjSingleOpl2Driver* instance_ = nullptr;

  ssYM3812* opl_;
};
