// Sega Space Harrier sound board: the Hang On design with the YM2203 at
// 0xD000/0xD001 inside a window of work RAM (0xD002-0xD0FF stay memory),
// the YM2203's timers not reaching the Z80, and the sound code at ports
// 0x40 and 0xC0 with an NMI.
#pragma once
#include <cstdint>

#include "drivers/sega/sega_opn_board.h"

class ssDriverRegistry;

class ShrDriver : public SegaOpnBoard {
 public:
  SS_BOARD_FACTORY_DECL;
  static ShrDriver* Instance() { return instance_; }

  void OnTimer(int id) override;
  bool Play(int code) override;

  // 0xD000-0xD0FF (also reached by the tests).
  static uint32_t OpnWindowRead(uint32_t address);
  static void OpnWindowWrite(uint32_t address, uint32_t value);

 protected:
  const char* Title() const override { return "SPACE HARRIER"; }
  void MapMemory() override;
  bool WiresOpnInterrupt() const override { return false; }

 private:
  ShrDriver() = default;

  static inline ShrDriver* instance_ = nullptr;
};
