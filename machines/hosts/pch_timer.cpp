// The PC-98's 8259 pair (master at 0x00/0x02, slave at 0x08/0x0A) and its
// 8253 counters: 0 the system timer (IR0, timer 3), 1 the beeper's
// divider, 2 stored only, and the AMD-98 board's counter 3 (IR13, timer 4).
// Counts read back fall at the CPU clock; counter 0's period runs at the
// timer input clock, counter 3's at 2 MHz.
#include "core/timer.h"
#include "machines/hosts/pch.h"
#include "sound/chips/beep98.h"

namespace {

// Power-on, in the order ICW1-ICW4, IMR, ISR, IRR, OCW3, priority base, step.
constexpr PicState kMasterPowerOn = {0x11, 0x08, 0x80, 0x1D, 0x7D, 0, 0, 0, 0, 0};  // 08h-0Fh, slave on 7
constexpr PicState kSlavePowerOn = {0x11, 0x10, 0x07, 0x09, 0x71, 0, 0, 0, 0, 0};   // 10h-17h, id 7
constexpr uint8_t kCounterPowerOn[3] = {0x70, 0x76, 0x76};
constexpr double kAmdTimerClock = 2000000.0;

void arm(ssTimer* timer, double period) {
  if (!timer) return;
  timer->period = period;
  timer->due = timer->current + period;
  timer->enabled = true;
}

}  // namespace

void PCH::InitPics() {
  pics_.master = kMasterPowerOn;
  pics_.slave = kSlavePowerOn;
}

void PCH::InitTimer() {
  for (int c = 0; c < 3; ++c) pit_power_on(pit_[c], kCounterPowerOn[c]);
  pit_[3] = {};
}

// Port bit 3 selects the slave, bit 1 the odd port.
uint8_t PCH::ReadPic(uint32_t port) { return pic_port_read(pics_, kPc98PicPorts, port); }

void PCH::WritePic(uint32_t port, uint8_t v) { pic_port_write(pics_, kPc98PicPorts, port, v); }

void PCH::CheckInterrupts() {
  if (!core_->interrupts_enabled()) return;
  const int vector = pic_accept(pics_, pic_rule_);
  if (vector >= 0) core_->interrupt(vector);
}

// The running count: counter 0 and 3 down to their deadlines, counter 1
// its loaded count, counter 2 0xFFFF.
uint16_t PCH::CurrentCount(int c) const {
  switch (c) {
    case 0: return pit_count_down(counter0_deadline_, static_cast<uint32_t>(core_->clocks()));
    case 1: return pit_[1].count;
    case 3: return pit_count_down(counter3_deadline_, static_cast<uint32_t>(core_->clocks()));
    default: return 0xFFFF;
  }
}

uint8_t PCH::ReadTimerCounter(uint32_t port) {
  const int c = static_cast<int>((port >> 1) & 3);
  return pit_read(pit_[c], CurrentCount(c));
}

void PCH::WriteTimerCounter(uint32_t port, uint8_t v) { LoadTimerCount(static_cast<int>((port >> 1) & 3), v); }

void PCH::WriteTimerControl(uint8_t v) {
  if (v >= 0xC0) return;
  const int c = v >> 6;
  pit_control(pit_[c], v, CurrentCount(c));
}

void PCH::WriteAmdTimerCount(uint8_t v) { LoadTimerCount(3, v); }

void PCH::WriteAmdTimerControl(uint8_t v) {
  if (v >= 0xC0) return;
  pit_control(pit_[3], v, CurrentCount(3));
}

void PCH::LoadTimerCount(int c, uint8_t v) {
  const uint32_t n = pit_load(pit_[c], v);
  if (n == 0) return;  // the low byte waits for the high byte
  switch (c) {
    case 0:
      counter0_deadline_ = static_cast<uint32_t>(core_->clocks()) + n;
      arm(timer_counter0_, n / timer_input_clock_);
      return;
    case 1:
      if (beep_) beep_->SetDivider(n);
      return;
    case 3:
      counter3_deadline_ = static_cast<uint32_t>(core_->clocks()) + n;
      arm(timer_amd_, n / kAmdTimerClock);
      return;
    default: return;
  }
}

bool PCH::Timer0Expired() { return pit_expired(pit_[0]); }
bool PCH::AmdTimerExpired() { return pit_expired(pit_[3]); }
