// What the Tecmo sound boards share: one Z80 whose program takes the sound
// code from a latch and is told of it by one NMI pulse. Play stores the code
// and pulses the NMI, nothing more: the program runs in the next Update.
// Each board says where its latch is (StoreCode) and keeps its own map,
// chips and timers; the standard Update runs the Z80 at the clock the
// board's constructor names.
#pragma once
#include <cstdint>

#include "cpu/env/cpu_info.h"
#include "drivers/base/board_sound_driver.h"

class TecmoBoard : public ssBoardDriver {
 public:
  static constexpr int kVector = 0xFF;

  // Under the lock: the code's low byte to the latch, then one NMI pulse.
  bool Play(int code) override;
  bool Stop() override { return Play(stop_code_); }

  // State, for tests.
  int GetVector() const { return vector_; }
  int GetStopCode() const { return stop_code_; }

 protected:
  explicit TecmoBoard(double cpu_clock) : ssBoardDriver(cpu_clock) {}
  virtual void StoreCode(uint8_t code) = 0;
  // The vector 255, the Z80 with `ack` and a 16-bit big-endian bus with
  // nothing mapped yet; StartCpu ends the map.
  void StartZ80(cpu_irq_callback ack);
  // Blocks of the Z80's map: code is fetched and read, RAM fetched, read
  // and written, data read and written.
  static void MapCode(uint32_t start, uint32_t end, uint8_t* block);
  static void MapRam(uint32_t start, uint32_t end, uint8_t* block);
  static void MapData(uint32_t start, uint32_t end, uint8_t* block);

  int vector_ = kVector;
  int stop_code_ = 255;
};

// A board class: its one live instance (made and forgotten by the class's
// SS_BOARD_FACTORY), reached by the Z80's handlers, and the acknowledges the
// boards use. `Base` is TecmoBoard or
// a board design derived from it.
template <typename Driver, typename Base = TecmoBoard>
class TecmoBoardOf : public Base {
 public:
  static Driver* Instance() { return instance_; }

 protected:
  using Base::Base;
  // A held line 0 is cleared; the vector is returned.
  static int AcknowledgeHold(int line) {
    return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : Base::kVector;
  }
  // The line is left alone; the answer is fixed.
  static int AcknowledgeZero(int) { return 0; }
  static int AcknowledgeFF(int) { return 0xFF; }

  static inline Driver* instance_ = nullptr;
};

// Options of a title with the record's defaults.
int TecmoOption(ssIfDriverConfig* config, const char* name, int fallback);
