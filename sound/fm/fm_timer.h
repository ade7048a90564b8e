// The two interval timers of the Yamaha OPM and OPN chips (timer A with a
// 10-bit count, timer B with an 8-bit count), their overflow flags and the
// chip's interrupt output.
//
// The timers run in emulated time on two ssTimer objects of the sound task's
// scheduler. An enabled overflow makes the scheduler call the current
// driver's OnTimer with the timer's id; a flag reset that clears the last
// pending flag calls the IRQ target's OnTimer with the release id. Drivers
// turn these calls into the assertion and release of their sound
// processor's interrupt line.
//
// Threads: everything runs on the sound thread (expiries inside the
// scheduler loop, register writes from the driver's Update) or from the
// driver's Open; no lock of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "core/timer.h"

class ssSoundDriver;

class ssFMTimer {
 public:
  // Status and pending bits.
  static constexpr uint8_t kFlagA = 0x01;
  static constexpr uint8_t kFlagB = 0x02;
  // Control register bits.
  static constexpr uint8_t kLoadA = 0x01;
  static constexpr uint8_t kLoadB = 0x02;
  static constexpr uint8_t kEnableA = 0x04;
  static constexpr uint8_t kEnableB = 0x08;
  static constexpr uint8_t kResetA = 0x10;
  static constexpr uint8_t kResetB = 0x20;

  ssFMTimer() = default;
  virtual ~ssFMTimer();
  ssFMTimer(const ssFMTimer&) = delete;
  ssFMTimer& operator=(const ssFMTimer&) = delete;

  // Called on every expiry of timer A, running or not (CSM key-on of the
  // engines). Does nothing here.
  virtual void TimerAOverflow() {}

  // Creates both timers with the driver's ids; they join the sound task's
  // scheduler and expire periodically from now on.
  void InitTimers(int timer_a_id, int timer_b_id);
  // The driver told about interrupt releases (not owned).
  void SetIrqTarget(ssSoundDriver* driver, int release_id);
  // Duration of one timer step in seconds; recomputes both periods.
  void SetTickPeriod(double seconds);
  // Even register: high 8 bits of the count; odd: low 2 bits.
  void WriteTimerA(int reg, int value);
  void WriteTimerB(int value);
  void WriteControl(int value);
  // A write to the OPN family's timer registers: timer A high (0x24) and
  // low (0x25), timer B (0x26), the control (0x27). False, nothing done,
  // for any other register.
  bool WriteOpnTimer(int reg, int value);
  uint8_t GetStatus() const { return status_; }

  // ssTimer callbacks: true makes the scheduler call the driver's OnTimer
  // with the timer's id.
  bool OnTimerAExpired();
  bool OnTimerBExpired();

  // State, for the chip classes and tests.
  bool IsIrqAsserted() const { return irq_asserted_; }
  uint8_t GetIrqPending() const { return irq_pending_; }
  uint8_t GetControl() const { return control_; }
  int GetCountA() const { return ta_high_ * 4 + (ta_low_ & 3); }
  int GetCountB() const { return tb_; }
  double GetTick() const { return tick_; }
  double GetPeriodA() const { return period_a_; }
  double GetPeriodB() const { return period_b_; }
  ssTimer* GetTimerA() const { return timer_a_.get(); }
  ssTimer* GetTimerB() const { return timer_b_.get(); }

 private:
  void UpdatePeriodA();
  void UpdatePeriodB();
  static void Restart(ssTimer* timer, double period);
  void ResetFlag(uint8_t bit);

  static bool FireA(void* self) { return static_cast<ssFMTimer*>(self)->OnTimerAExpired(); }
  static bool FireB(void* self) { return static_cast<ssFMTimer*>(self)->OnTimerBExpired(); }

  std::unique_ptr<ssTimer> timer_a_;
  std::unique_ptr<ssTimer> timer_b_;
  ssSoundDriver* irq_target_ = nullptr;
  int irq_release_id_ = 0;
  double tick_ = 0.000016;
  double period_a_ = 0.01;
  double period_b_ = 0.01;
  bool irq_asserted_ = false;
  bool running_a_ = false;
  bool running_b_ = false;
  uint8_t status_ = 0;
  uint8_t irq_pending_ = 0;
  uint8_t control_ = 0;
  uint8_t ta_high_ = 0;
  uint8_t ta_low_ = 0;
  uint8_t tb_ = 0;
  int loaded_ta_ = 0;
  uint8_t loaded_tb_ = 0;
};
