// The emulated PC-88VA (`PCHVA`): the PC-9801 machine design of `PCH`
// (memory map, request mailbox, run loop, controllers and counters, S98
// log) on the V30 at 3,993,600 Hz times a multiplier, with one sound chip
// (YM2203, or the YM2608 of the PC-88VA2) at ports 0x44-0x47, a sound mask
// port (0x32) that gates the chip's interrupt, the controllers at
// 0x184-0x18A, the counters at 0x1A0-0x1A6 and a vertical sync that
// interrupts at every frame.
//
// Low vectors 00h-1Fh point at a routine at F000:0000 that only sends end
// of interrupt, until the title's program installs its own handlers.
//
// Order as PCH: construct; Initialize(110); CreateSoundBoard; on Open
// LoadOptions, memory, callbacks (passing ports to ReadPort/WritePort),
// ConfigureSound, registers, Run(0). The driver's OnTimer calls
// PCHVA::OnTimer.
#pragma once

#include <cstdint>

#include "machines/hosts/pch.h"

class PCHVAGDC : public PCHGDC {
 public:
  using PCHGDC::PCHGDC;
  // Every phase change toggles blanking; true at the start of each blanking.
  bool OnTimer() override;
};

class PCHVA : public PCH {
 public:
  static constexpr uint32_t kBaseClock = 3993600;
  static constexpr uint32_t kMaxMultiplier = 32;
  static constexpr uint32_t kLowVectorRoutine = 0xF0000;
  static constexpr uint8_t kSoundMaskBit = 0x80;

  PCHVA();

  // The V30 reset, "clockmul" (1-32) and the display model; no other option.
  void LoadOptions(ssIfDriverConfig* config);
  // Board 0 the YM2203, any other the YM2608.
  void CreateSoundBoard(int board);
  void ConfigureSound(ssIfDriverConfig* config, ssSoundTask& task);
  uint8_t ReadPort(uint32_t port);
  void WritePort(uint32_t port, uint8_t value);
  void OnTimer(int id);

  uint8_t SoundMask() const { return sound_mask_; }

 private:
  void WriteSoundMask(uint8_t value);
  // Ports 0x44-0x47 as the PC-98 board's 0x188-0x18E.
  static uint32_t BoardPort(uint32_t port) { return 0x188 + 2 * (port - 0x44); }

  uint8_t sound_mask_ = 0;
};
