// The emulated IBM PC/AT (`PCHAT`): the PC-9821's IA-32 core, request
// mailbox, run loop, slicing timer and S98 log with what makes the machine
// a PC/AT: 1,193,180 Hz times 16, the 8259 pair at 0x20/0xA0 on vectors
// 08h and 70h, the 8253 at 0x40-0x43 with the speaker on counter 2, the
// EMS window at 0xE0000 (always main memory), the keyboard-controller A20
// switch, a PC/AT firmware stub and the PC/AT sound cards (AdLib, Sound
// Blaster Pro and 16, Tandy, PS/1 audio, Game Blaster).
//
// Order as PCH21: construct; Initialize(); CreateSoundBoard; on Open
// LoadOptions, memory, callbacks, ConfigureSound, registers, Run(0). A
// driver answers the BIOS-hook addresses it does not handle with
// OnBiosHook.
#pragma once

#include <cstdint>

#include "machines/hosts/pch21.h"

class ssDAC;
class ssSAA1099;
class ssSN76496;

class PCHAT : public PCH21 {
 public:
  static constexpr int kBoardCount = 7;
  static constexpr uint32_t kBaseClock = 1193180;
  static constexpr uint32_t kDefaultMultiplier = 16;
  static constexpr uint32_t kMaxMultiplier = 64;
  static constexpr uint32_t kLatchedPorts = 0x1000;
  static constexpr uint32_t kEmsWindow = 0xE0000;
  // Timer ids.
  static constexpr int kTimerCounter0 = 1, kTimerOplA = 2, kTimerOplB = 3, kTimerMpu = 4, kTimerS98 = 5;

  PCHAT();
  ~PCHAT() override;

  // ---- pchat.cpp -------------------------------------------------------------------
  // The IA-32 core prepared, timer 1 (counter 0) created.
  void Initialize();
  // The core reset; "cpuclock" (kept, bounded so that the clock count per
  // second stays within 32 bits), "clockmul" (1, or 2-64) and "extramsize".
  void LoadOptions(ssIfDriverConfig* config);
  // The budget rounded to the nearest clock.
  void Run(double seconds);
  void OnTimer(int id);
  uint8_t ReadPort(uint32_t port);
  void WritePort(uint32_t port, uint8_t value);
  // The firmware's own hook: true (reload the segments) only at 0xFD8AC.
  static bool OnBiosHook(uint32_t address);
  // The core's callbacks on this machine (PCH21::InstallCallbacks with the
  // PC/AT's ports).
  void InstallCallbacks(bool (*bios_hook)(uint32_t address) = nullptr);

  // ---- pchat_sound.cpp -------------------------------------------------------------
  // The chips of PC/AT board 0-6 (other numbers: none); board 4 also makes
  // the firmware identify as a Tandy.
  void CreateSoundBoard(int board);
  void ConfigureSound(ssIfDriverConfig* config, ssSoundTask& task);
  struct Cards {
    ssYM3812* opl2[2];
    ssSN76496* dcsg;
    ssDAC* dac;
    ssSAA1099* saa[2];
  };
  Cards CardChips() const { return {{opl2_, opl2_second_}, dcsg_, dac_, {saa_[0], saa_[1]}}; }
  uint8_t SlicingRate() const { return slicing_rate_; }
  ssTimer* SlicingTimer() const { return timer_slicing_; }
  uint8_t PortLatch(uint32_t port) const { return port < kLatchedPorts ? port_latches_[port] : 0; }

 private:
  // ---- pchat_bios.cpp --------------------------------------------------------------
  void InitBiosArea();
  void IdentifyAsTandy();

  // ---- pchat.cpp: the counters at 0x40-0x43 ----------------------------------------
  void InitTimer();
  uint16_t CountNow(int counter) const;
  void LoadCount(int counter, uint8_t value);
  void WriteSpeaker(uint8_t value);

  // ---- pchat_sound.cpp -------------------------------------------------------------
  bool ReadCardPort(uint32_t port, uint8_t& value);
  bool WriteCardPort(uint32_t port, uint8_t value);
  void WriteDcsg(uint8_t value);

  uint8_t port_latches_[kLatchedPorts] = {};
  ssYM3812* opl2_second_ = nullptr;  // the first OPL2 is PCH's
  ssSN76496* dcsg_ = nullptr;
  ssDAC* dac_ = nullptr;
  ssSAA1099* saa_[2] = {};
  uint8_t cms_latch_ = 0;
  uint8_t slicing_rate_ = 3;
  uint32_t counter2_deadline_ = 0;
};
