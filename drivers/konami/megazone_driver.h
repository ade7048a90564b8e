// Konami Mega Zone: a Z80 at 3.072 MHz with an AY-3-8910, and an 8039 that
// plays samples through a DAC, in the two CPU slots. The code reaches the
// Z80 through a request byte in its RAM; five codes arrive as a countdown of
// three codes. AY port A reads a timer from the Z80's cycle count.
#pragma once
#include <cstdint>

#include "drivers/konami/konami_slots.h"

class ssAY8910;
class ssDAC;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class MegaZoneDriver : public ssKonamiSlotBoard {
 public:
  static constexpr double kZ80Clock = 3072000.0;
  static constexpr double kSubClock = 477266.6666666667;
  static constexpr uint32_t kPsgClock = 1789750;
  static constexpr int kMirrorSize = 0x400;
  static constexpr int kFrameId = 1;
  static constexpr double kFramePeriod = 1.0 / 60.0;
  static constexpr int kPaceId = 2;
  static constexpr uint16_t kRequestFlag = 0xE019;
  static constexpr uint16_t kRequestCode = 0xE01A;

  SS_BOARD_FACTORY_DECL;

  // AY port A: the timer of `cycles` Z80 cycles with the 8039's status.
  static uint8_t PortATimer(uint64_t cycles, uint8_t status);

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  const uint8_t* GetMirror() const { return mirror_; }
  uint8_t GetStatus() const { return status_; }
  ssDAC* GetDac() const { return dac_; }
  ssAY8910* GetPsg() const { return psg_; }

 private:
  MegaZoneDriver();
  static inline MegaZoneDriver* instance_ = nullptr;

  static void Z80Write(uint32_t address, uint32_t value);
  static uint32_t ReadZero(uint32_t address);
  static uint8_t Z80PortRead(uint16_t port);
  static void Z80PortWrite(uint16_t port, uint8_t value);
  static uint8_t SubPortRead(uint16_t port);
  static void SubPortWrite(uint16_t port, uint8_t value);
  static uint8_t PortARead();
  void MapZ80();

  uint8_t countdown_ = 0;
  uint8_t base_ = 0;
  uint8_t status_ = 0;  // 3 bits from the 8039's port 2
  ssAY8910* psg_ = nullptr;
  ssDAC* dac_ = nullptr;
  ssTimer* frame_ = nullptr;
  ssTimer* pace_ = nullptr;
  uint8_t ports_[256] = {};
  uint8_t mirror_[kMirrorSize] = {};  // the 8039's port writes; byte 0 is the Z80's latch
};
