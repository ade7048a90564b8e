// Cave 68000 boards with the YMZ280B: no sound processor; the game's main
// 68000 (16 MHz) drives the chip itself. The driver runs the whole program
// over a minimal map and writes a command loop of its own over a fixed place
// of each game: the loop waits on a two-word mailbox that Play fills, ends
// the execute call with a write to 0x7F0000 while idle, and hands each code
// to the game's own sound routines.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssTimer;
class ssYMZ280B;

class Cave68kDriver : public ssBoardDriver {
 public:
  enum Subtype : int { kDfeveron, kDdonpach, kGuwange, kEsprade, kUopoko, kGaia, kKorokoro, kCrusherm };
  static constexpr int kSubtypeCount = 8;

  static constexpr uint32_t kMainSize = 0x100000;
  static constexpr uint32_t kSampleSize = 0x1000000;
  static constexpr uint32_t kWorkSize = 0x10000;
  static constexpr uint32_t kLoadSize = 0x80000;  // one code file
  static constexpr double kCpuClock = 16000000.0;
  static constexpr uint32_t kChipClock = 16934400;
  static constexpr double kFramePeriod = 0.017376;
  static constexpr int kStopCode = 0xFFFF;
  // The mailbox: flag 1, flag 2, value 1, value 2.
  static constexpr uint32_t kMailbox = 0x7F0000;

  // An address window, both ends included.
  struct Window {
    uint32_t first, last;
    bool Contains(uint32_t a) const { return a >= first && a <= last; }
  };

  SS_BOARD_FACTORY_DECL;
  static Cave68kDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The board's handlers over the handler ranges (also reached by the tests).
  static uint32_t Read8(uint32_t address);
  static uint32_t Read16(uint32_t address);
  static void Write8(uint32_t address, uint32_t value);
  static void Write16(uint32_t address, uint32_t value);
  static void YmzIrq(int state);

  int GetSubtype() const { return subtype_; }
  int GetInterruptLine() const;
  const uint8_t* GetMain() const { return main_; }
  const uint8_t* GetSamples() const { return samples_; }
  // A big-endian word of the work RAM, by its offset in the window.
  uint16_t GetWorkWord(uint32_t offset) const;
  uint32_t GetWorkLong(uint32_t offset) const;
  Window GetRamWindow() const { return ram_; }
  Window GetChipWindow() const { return chip_window_; }
  Window GetCauseWindow() const { return cause_; }
  bool GetInterruptStatus() const { return irq_status_; }
  uint16_t GetFlag(int n) const { return flag_[n & 1]; }
  uint16_t GetValue(int n) const { return value_[n & 1]; }
  ssYMZ280B* GetChip() const { return chip_; }

 private:
  explicit Cave68kDriver(int subtype);
  bool LoadFiles(ssIfDriverConfig* config);
  void InstallLoop();
  void MapMemory();
  uint32_t ReadCause(uint32_t address);

  static inline Cave68kDriver* instance_ = nullptr;

  int subtype_;
  ssTimer* frame_timer_ = nullptr;
  ssYMZ280B* chip_ = nullptr;
  bool irq_status_ = false;
  uint16_t flag_[2] = {};
  uint16_t value_[2] = {};
  Window ram_{0x100000, 0x10FFFF};
  Window chip_window_{0x300000, 0x300003};
  Window cause_{0x800000, 0x800007};
  uint8_t main_[kMainSize] = {};
  uint8_t work_[kWorkSize] = {};
  uint8_t samples_[kSampleSize] = {};
};
