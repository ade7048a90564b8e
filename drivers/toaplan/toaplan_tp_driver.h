// Toaplan boards whose sound program runs on a NEC V25 sharing 32 KB of RAM
// with the game's 68000, driving a YM2151 and (on most boards) an MSM6295.
// Five boards, told apart by the option "subtype" (0-4). On boards 1, 3 and 4
// the game's own 68000 program runs during Open only, to load the V25's
// program into the shared RAM and release the V25; Play then calls into the
// V25 program at the board's command entry and posts the code in the shared
// RAM.
//
// The V25 sits in CPU slot 0 and keeps its time with the emulated-time
// service, whose timers give its on-chip timer interrupts; the 68000 sits in
// slot 1 while it boots the board.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMSM6295;
class ssYM2151;

class ToaplanTPDriver : public ssSoundDriver {
 public:
  static constexpr size_t kCodeSize = 0x80000;
  static constexpr size_t kWorkSize = 0x10000;
  static constexpr size_t kSharedSize = 0x8000;
  static constexpr size_t kPcmSize = 0x80000;
  static constexpr int kBoards = 5;
  static constexpr uint32_t kOpmClock = 3375000;
  // Shared-RAM offset of the mailbox (board 2: 0) and of the idle poll whose
  // read ends the V25's slice (board 2: 0x7F9).
  static constexpr uint32_t kMailbox = 0x7800;
  static constexpr uint32_t kIdlePoll = 0x7FF9;
  static constexpr int kPlayCycles = 70000;
  static constexpr int kBootCycles = 10000;
  // Boot rounds before Open gives up on a 68000 program that never reports
  // the V25 ready (each round runs both processors 10,000 cycles).
  static constexpr int kBootRounds = 6000;

  SS_BOARD_FACTORY_DECL;
  static ToaplanTPDriver* Instance() { return instance_; }

  ~ToaplanTPDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Memory handlers (also reached by the tests).
  static uint32_t ChipRead(uint32_t address);
  static void ChipWrite(uint32_t address, uint32_t value);
  static uint32_t WatchRead(uint32_t address);
  static uint32_t MainRead8(uint32_t address);
  static uint32_t MainRead16(uint32_t address);
  static void MainWrite8(uint32_t address, uint32_t value);
  static void MainWrite16(uint32_t address, uint32_t value);

  // State, for tests.
  int GetBoard() const { return board_; }
  bool IsBootRunning() const { return boot_running_ != 0; }
  bool IsV25Held() const { return v25_held_ != 0; }
  const uint8_t* GetShared() const { return shared_; }
  uint8_t* GetSharedMutable() { return shared_; }
  const uint8_t* GetCodeRegion() const { return code_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki() const { return oki_; }
  ssBoardCpu& GetV25() { return v25_; }
  // V25 and 68000 cycles run so far in the boot loop.
  uint64_t GetBootV25Cycles() const { return boot_v25_cycles_; }
  uint64_t GetBootMainCycles() const { return boot_main_cycles_; }

 private:
  ToaplanTPDriver();
  void SetBoard();
  void MapV25();
  void StartChips(int opm_mix, int pcm_mix, int gain_fm);
  bool BootThroughMain();
  int RunV25(int cycles);
  // 68000 side of the shared RAM: the byte index an address reaches.
  uint32_t SharedIndex(uint32_t address) const;
  bool InWindow(uint32_t address) const { return address >= window_start_ && address <= window_end_; }
  void CheckRelease(uint32_t address, uint32_t value);
  uint32_t ReadStatusPort(uint32_t address);
  uint32_t Chip(uint32_t address, bool write, uint32_t value);

  static inline ToaplanTPDriver* instance_ = nullptr;

  ssBoardCpu v25_;
  ssBoardCpu main_;
  int32_t* v25_icount_ = nullptr;
  int32_t* main_icount_ = nullptr;
  ssYM2151* opm_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  bool opened_ = false;
  bool main_ready_ = false;
  int board_ = 0;
  int v25_clock_ = 0;
  int oki_rate_ = 31564;
  uint8_t boot_running_ = 1;
  uint8_t v25_held_ = 1;
  uint32_t window_start_ = 0x210000;
  uint32_t window_end_ = 0x21FFFF;
  uint32_t release_mask_ = 0xFF;
  uint32_t command_entry_ = 0;
  uint64_t boot_v25_cycles_ = 0;
  uint64_t boot_main_cycles_ = 0;
  uint8_t code_[kCodeSize] = {};
  uint8_t work_[kWorkSize] = {};
  uint8_t shared_[kSharedSize] = {};
  uint8_t pcm_[kPcmSize] = {};
};
