// The counter/timer of a 68681-type DUART as a sound 68000 uses it for its
// tempo interrupt: a 16-bit preset, one-shot counting of the clock / 16 or
// periodic timing of the clock, an interrupt mask, a status byte and a
// vector. The serial channels and the other registers are not modelled.
//
// The model runs on one ssTimer of the driver. When the timer expires with
// the counter-ready interrupt (mask bit 3) enabled and the counter running,
// the status bit 3 is set and the expiry is accepted, so that the driver's
// OnTimer raises the processor's interrupt; otherwise the expiry is declined
// and nothing happens. In one-shot mode the first accepted expiry stops the
// reports; the ssTimer itself keeps its period.
//
// Only a write of the auxiliary control register (4) arms the timer: a new
// preset changes nothing until then. A preset of 0 would give a zero period
// and stall the scheduler: such a start is not armed.
//
// Kept header-only: drivers/base sits below the player core, whose timer
// list the ssTimer joins; the drivers that use the model link the core.
#pragma once

#include <cstdint>

#include "core/timer.h"
#include "drivers/base/board_driver.h"

class Duart68681Timer {
 public:
  static constexpr double kClock = 2000000.0;
  static constexpr uint8_t kCounterReady = 0x08;  // mask and status bit 3
  static constexpr int kIrqLine = 6;
  // Register numbers ((bus address >> 1) & 0x0F).
  static constexpr int kAuxControl = 4;
  static constexpr int kStatusMask = 5;  // read: status; write: mask
  static constexpr int kPresetHigh = 6;
  static constexpr int kPresetLow = 7;
  static constexpr int kVector = 12;
  static constexpr int kStartCounter = 14;
  static constexpr int kStopCounter = 15;
  enum Mode : uint8_t { kCounter = 0, kTimer = 1 };

  // `cpu`: the sound processor whose line 6 a stop-counter read clears
  // (null: none). `vector`: the vector register's value at creation.
  Duart68681Timer(int timer_id, ssBoardCpu* cpu, uint8_t vector = 0) : timer_(timer_id), cpu_(cpu), vector_(vector) {
    timer_.fire_callback = &Duart68681Timer::Expired;
    timer_.fire_context = this;
  }
  Duart68681Timer(const Duart68681Timer&) = delete;
  Duart68681Timer& operator=(const Duart68681Timer&) = delete;

  static constexpr int RegisterOf(uint32_t address) { return int((address >> 1) & 0x0F); }

  void WriteRegister(int reg, uint8_t data) {
    switch (reg) {
      case kAuxControl: Start((data >> 4) & 7); break;
      case kStatusMask: mask_ = data; break;
      case kPresetHigh: preset_ = uint16_t((preset_ & 0x00FF) | data << 8); break;
      case kPresetLow: preset_ = uint16_t((preset_ & 0xFF00) | data); break;
      case kVector: vector_ = data; break;
      default: break;
    }
  }

  // A byte read answers 0xFF and a word read 0xFFFF where the model has
  // nothing to say.
  uint32_t ReadRegister(int reg, bool word = false) {
    switch (reg) {
      case kStatusMask: {
        const uint8_t s = status_;
        status_ = 0;
        return s;
      }
      case kVector: return vector_;
      case kStartCounter: return 1;
      case kStopCounter:
        if (cpu_) cpu_->SetLine(kIrqLine, 0);
        return 0;
      default: return word ? 0xFFFFu : 0xFFu;
    }
  }

  // The ssTimer's fire callback: true when OnTimer is to raise the line.
  static bool Expired(void* record) {
    Duart68681Timer& d = *static_cast<Duart68681Timer*>(record);
    if (!(d.mask_ & kCounterReady) || d.run_ != 1) return false;
    d.status_ |= kCounterReady;
    if (d.mode_ == kCounter) d.run_ = 0;
    return true;
  }

  ssTimer& GetTimer() { return timer_; }
  uint16_t GetPreset() const { return preset_; }
  Mode GetMode() const { return mode_; }
  uint8_t GetRun() const { return run_; }
  uint8_t GetMask() const { return mask_; }
  uint8_t GetStatus() const { return status_; }
  uint8_t GetVector() const { return vector_; }

 private:
  // Auxiliary-control mode m: 3 counts the clock / 16 once, 6 times the
  // clock periodically; other modes change nothing.
  void Start(int m) {
    if (m != 3 && m != 6) return;
    mode_ = m == 3 ? kCounter : kTimer;
    if (preset_ == 0) {
      run_ = 0;
      return;
    }
    const double period = m == 3 ? preset_ * 16.0 / kClock : preset_ / kClock;
    ssBoardArmTimer(timer_, period);
    run_ = 1;
  }

  ssTimer timer_;
  ssBoardCpu* cpu_;
  uint16_t preset_ = 0;
  Mode mode_ = kCounter;
  uint8_t run_ = 0;
  uint8_t vector_;
  uint8_t mask_ = 0;
  uint8_t status_ = 0;
};
