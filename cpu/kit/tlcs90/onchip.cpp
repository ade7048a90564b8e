// The TMP90840's on-chip register block as the core keeps it: the interrupt
// request and enable registers and the four 8-bit timers, which run on the
// emulated-time timer service.
#include <cstdint>

#include "cpu/env/timer/emutimer.h"
#include "cpu/kit/tlcs90/core.h"

namespace t90_core {

namespace {

constexpr uint16_t kTimerRequest[TIMERS] = {IRQ_T0, IRQ_T1, IRQ_T2, IRQ_T3};

// A timer's match: its request flag is set; the count starts again.
void timer_match(int n) {
  if (n >= 0 && n < TIMERS) cpu.c.irf |= kTimerRequest[n];
}

// States per match of timer n in the 8-bit interval mode, 0 when it does
// not run: the prescaler and the timer must run, the clock be internal (or,
// for T1-T3, the timer below's match, which must itself run).
int64_t timer_period(const t90_context& c, int n) {
  const uint8_t run = c.sfr[SFR_TRUN];
  if (!(run & 0x20) || !(run & (1 << n))) return 0;
  const int source = (c.sfr[SFR_TCLK] >> (2 * n)) & 3;
  const int64_t counts = c.sfr[SFR_TREG0 + n] ? c.sfr[SFR_TREG0 + n] : 256;
  if (source != 0) return PRESCALE[source] * counts;
  if (n == 0) return 0;  // external input TI0: not counted here
  return timer_period(c, n - 1) * counts;
}

}  // namespace

void Core::program_timers() {
  for (int n = 0; n < TIMERS; ++n) {
    emutimer_slot* slot = timer_slot[n];
    if (!slot) continue;
    const int64_t states = timer_period(c, n);
    const emutime period = states ? emutimer_cycles_to_time(states) : EMUTIME_NEVER;
    emutimer_adjust(slot, period, n, period);
  }
}

uint8_t Core::sfr_read(int index) const {
  switch (index) {
    case SFR_IRFL: return static_cast<uint8_t>(c.irf);
    case SFR_IRFH: return static_cast<uint8_t>(c.irf >> 8);
    default: return c.sfr[index & (T90_INTERNAL_REGISTERS - 1)];
  }
}

void Core::sfr_write(int index, uint8_t value) {
  index &= T90_INTERNAL_REGISTERS - 1;
  switch (index) {
    case SFR_IRFL: c.irf &= static_cast<uint16_t>(0xFF00 | value); return;
    case SFR_IRFH: c.irf &= static_cast<uint16_t>(0x00FF | (value << 8)); return;
    default: break;
  }
  const uint8_t before = c.sfr[index];
  c.sfr[index] = value;
  const bool timer_register = (index >= SFR_TREG0 && index <= SFR_TRUN);
  if (timer_register && before != value) program_timers();
}

void allocate_timers() {
  for (int n = 0; n < TIMERS; ++n) {
    if (!cpu.timer_slot[n] && emutimer_running()) cpu.timer_slot[n] = emutimer_alloc(&timer_match);
  }
}

}  // namespace t90_core

uint8_t t90_internal_registers_r(int index) { return t90_core::cpu.sfr_read(index); }
void t90_internal_registers_w(int index, uint8_t value) { t90_core::cpu.sfr_write(index, value); }
