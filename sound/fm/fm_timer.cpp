/*
 * Turns register writes into periods and restarts of two scheduler timers, and their expiries into
 * flags and an interrupt state. The scheduler timers keep expiring once InitTimers has run; the
 * load bits only decide whether an expiry sets a flag. A flag whose enable bit is set also becomes
 * pending, and the interrupt stays asserted until resets have cleared the pending bits. The loaded
 * counts remember what each timer was last started with, so writing the same count again does not
 * disturb it.
 */
#include "sound/fm/fm_timer.h"

#include "drivers/base/sound_driver.h"
#include "sound/fm/opn_regs.h"

ssFMTimer::~ssFMTimer() = default;

void ssFMTimer::InitTimers(int timer_a_id, int timer_b_id) {
  timer_a_ = std::make_unique<ssTimer>(timer_a_id);
  timer_b_ = std::make_unique<ssTimer>(timer_b_id);
  timer_a_->fire_callback = &ssFMTimer::FireA;
  timer_a_->fire_context = this;
  timer_b_->fire_callback = &ssFMTimer::FireB;
  timer_b_->fire_context = this;
  for (ssTimer* t : {timer_a_.get(), timer_b_.get()}) {
    t->due = t->current + t->period;
    t->enabled = true;
  }
}

void ssFMTimer::SetIrqTarget(ssSoundDriver* driver, int release_id) {
  irq_target_ = driver;
  irq_release_id_ = release_id;
}

// A count change restarts the timer from the scheduler's current time.
void ssFMTimer::Restart(ssTimer* timer, double period) {
  if (!timer) return;
  timer->period = period;
  timer->due = timer->current + period;
}

// Timer A: (1024 - TA) steps of the tick.
void ssFMTimer::UpdatePeriodA() {
  const int count = GetCountA();
  period_a_ = (1024 - count) * tick_;
  if (count != loaded_ta_) {
    loaded_ta_ = count;
    Restart(timer_a_.get(), period_a_);
  }
}

// Timer B: (256 - TB) x 16 steps of the tick.
void ssFMTimer::UpdatePeriodB() {
  period_b_ = (256 - tb_) * 16 * tick_;
  if (tb_ != loaded_tb_) {
    loaded_tb_ = tb_;
    Restart(timer_b_.get(), period_b_);
  }
}

void ssFMTimer::SetTickPeriod(double seconds) {
  tick_ = seconds;
  UpdatePeriodA();
  UpdatePeriodB();
}

bool ssFMTimer::WriteOpnTimer(int reg, int value) {
  switch (reg) {
    case opn_reg::kTimerAHigh:
    case opn_reg::kTimerALow: WriteTimerA(reg, value); return true;
    case opn_reg::kTimerB: WriteTimerB(value); return true;
    case opn_reg::kMode: WriteControl(value); return true;
    default: return false;
  }
}

void ssFMTimer::WriteTimerA(int reg, int value) {
  if (reg & 1)
    ta_low_ = uint8_t(value);
  else
    ta_high_ = uint8_t(value);
  // Each half of the count takes effect on its own, so changing both restarts the timer twice, the
  // first time with one new and one old half.
  UpdatePeriodA();
}

void ssFMTimer::WriteTimerB(int value) {
  tb_ = uint8_t(value);
  UpdatePeriodB();
}

void ssFMTimer::ResetFlag(uint8_t bit) {
  status_ &= uint8_t(~bit);
  irq_pending_ &= uint8_t(~bit);
  // A flag raised without its enable bit was never pending, so resetting it alone releases
  // nothing.
  if (irq_asserted_ && irq_pending_ == 0) {
    irq_asserted_ = false;
    if (irq_target_) irq_target_->OnTimer(irq_release_id_);
  }
}

void ssFMTimer::WriteControl(int value) {
  const uint8_t old = control_;
  control_ = uint8_t(value);
  if (control_ & kResetA) ResetFlag(kFlagA);
  if (control_ & kResetB) ResetFlag(kFlagB);
  // The reset bits act on every write, the load bits only when they change. With 0x01 in place,
  // writing 0x15 clears flag A and enables its interrupt while timer A runs on without a restart.
  const uint8_t changed = old ^ control_;
  if (changed & kLoadA) {
    if (control_ & kLoadA) {
      loaded_ta_ = GetCountA();
      Restart(timer_a_.get(), period_a_);
      running_a_ = true;
    } else {
      running_a_ = false;  // the ssTimer keeps expiring
    }
  }
  if (changed & kLoadB) {
    if (control_ & kLoadB) {
      loaded_tb_ = tb_;
      Restart(timer_b_.get(), period_b_);
      running_b_ = true;
    } else {
      running_b_ = false;
    }
  }
}

bool ssFMTimer::OnTimerAExpired() {
  bool raise = false;
  if (running_a_) {
    status_ |= kFlagA;
    // This follows the enable bit alone, so the driver is called again on later expiries even
    // while the interrupt is still asserted.
    raise = (control_ & kEnableA) != 0;
    if (raise) irq_pending_ |= kFlagA;
    if (!irq_asserted_ && irq_pending_) irq_asserted_ = true;
  }
  TimerAOverflow();
  if (GetCountA() != loaded_ta_) UpdatePeriodA();
  return raise;
}

bool ssFMTimer::OnTimerBExpired() {
  bool raise = false;
  if (running_b_) {
    status_ |= kFlagB;
    raise = (control_ & kEnableB) != 0;
    if (raise) irq_pending_ |= kFlagB;
    if (!irq_asserted_ && irq_pending_) irq_asserted_ = true;
  }
  if (tb_ != loaded_tb_) UpdatePeriodB();
  return raise;
}
