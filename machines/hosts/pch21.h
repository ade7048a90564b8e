// The emulated PC-9821 (`PCH21`): the PC-9801 machine of `PCH` (memory
// map, request mailbox, run loop, controllers, counters, display
// controller, S98 log and board ports) on the IA-32 core, with the
// PC-9821's sound boards, its own firmware stub, the A20 switch at ports
// 0xF0, 0xF2 and 0xF6, level-triggered controllers that keep a line
// requested until it is lowered, and no AMD-98, serial MIDI or beep type.
//
// Order as PCH: construct; Initialize(); CreateSoundBoard; on Open
// LoadOptions (which resets the core), memory, the core's callbacks
// (InstallCallbacks, or the driver's own), ConfigureSound, registers,
// Run(0). Requests are only queued by Request: Run delivers them.
#pragma once

#include <cstdint>

#include "machines/hosts/pch.h"

class PCH21 : public PCH {
 public:
  static constexpr int kBoardCount = 11;
  static constexpr uint32_t kDefaultMultiplier = 8;
  // Timer ids beside the FM timers (1, 2), counter 0 (3) and the slicing
  // timer (16).
  static constexpr int kTimerPcm21 = 4, kTimerVsync21 = 5, kTimerMpu21 = 6, kTimerS98_21 = 7;

  PCH21();

  // ---- pch21.cpp -------------------------------------------------------------------
  // The IA-32 core prepared, the machine's timers created.
  void Initialize();
  // "cpuclock", "clockmul", "extramsize", "dummysndrom" as on the PC-9801,
  // the display controller and the PC-9821's BIOS bytes; the core is reset.
  void LoadOptions(ssIfDriverConfig* config);
  // The core's callbacks on this machine: memory of all widths through the
  // map, ports through ReadPort/WritePort, the BIOS hook (none when null).
  void InstallCallbacks(bool (*bios_hook)(uint32_t address) = nullptr);
  // The chips of PC-9821 board 0-10 (other numbers: none).
  void CreateSoundBoard(int board);
  // 1, 2 and 4 raise line 12, 3 is counter 0, 5 the vertical sync, 6 the MPU.
  void OnTimer(int id);
  uint32_t Read32(uint32_t address) const;
  void Write32(uint32_t address, uint32_t value);
  uint8_t ReadPort(uint32_t port);
  void WritePort(uint32_t port, uint8_t value);

 protected:
  // ---- pch21_bios.cpp --------------------------------------------------------------
  void InitBiosArea();
};
