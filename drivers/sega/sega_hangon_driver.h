// Sega Hang On sound board: the Z80, YM2203 and 315-5218 of the Hang On
// design with the YM2203 at 0xD000/0xD001, whose timer interrupt paces the
// program on input line 0 until the program resets the timer flags. The
// sound code arrives at 0xC000 and port 0x40 with an NMI.
#pragma once
#include <cstdint>

#include "drivers/sega/sega_opn_board.h"

class ssDriverRegistry;

class HangOnDriver : public SegaOpnBoard {
 public:
  static constexpr uint16_t kCodeAddress = 0xC000;

  SS_BOARD_FACTORY_DECL;
  static HangOnDriver* Instance() { return instance_; }

  void OnTimer(int id) override;
  bool Play(int code) override;

  // The YM2203 at 0xD000-0xD001 (also reached by the tests).
  static uint32_t OpnRead(uint32_t address);
  static void OpnWrite(uint32_t address, uint32_t value);

 protected:
  const char* Title() const override { return "HANG ON"; }
  void MapMemory() override;
  bool WiresOpnInterrupt() const override { return true; }

 private:
  HangOnDriver() = default;

  static inline HangOnDriver* instance_ = nullptr;
};
