// M37710 on-chip registers (0x00-0x7F): ports, A/D registers, the timers on
// the emulated-time timer service and the interrupt control registers. The
// serial interfaces, the watchdog and the timers' event-counter, one-shot and
// PWM modes are plain registers.
#include <cstdint>

#include "cpu/env/timer/emutimer.h"
#include "cpu/kit/m37710/core.h"

namespace m37710_core {

namespace {

// Register offsets.
enum : uint8_t {
  REG_AD_CONTROL = 0x1E,
  REG_AD_FIRST = 0x20,  // A/D registers 0-7 (16 bytes) read ports 0x10-0x1F
  REG_AD_LAST = 0x2F,
  REG_COUNT_START = 0x40,  // bits 0-4 TA0-TA4, 5-7 TB0-TB2
  REG_TIMER_A0 = 0x46,     // TA0-TA4 at 0x46-0x4F, TB0-TB2 at 0x50-0x55
  REG_TIMER_LAST = 0x55,
  REG_MODE_A0 = 0x56,      // mode registers TA0-TA4 0x56-0x5A, TB0-TB2 0x5B-0x5D
  REG_IC_FIRST = 0x70,
};

constexpr uint8_t AD_START = 0x40;
constexpr uint8_t IC_REQUEST = 0x08;
constexpr uint8_t MODE_OPERATION = 0x03;  // 00: timer mode

// Port number of each port register offset (P0-P8), -1 elsewhere.
constexpr int port_of(int offset) {
  switch (offset) {
    case 0x02: return 0;
    case 0x03: return 1;
    case 0x06: return 2;
    case 0x07: return 3;
    case 0x0A: return 4;
    case 0x0B: return 5;
    case 0x0E: return 6;
    case 0x0F: return 7;
    case 0x12: return 8;
    default: return -1;
  }
}

// Count source of the timer mode register (bits 6-7): f2, f16, f64, f512, in
// processor cycles per count.
int divider(uint8_t mode) {
  static constexpr int kDivider[4] = {2, 16, 64, 512};
  return kDivider[mode >> 6];
}

void timer_callback(int n) { m37710_cpu.timer_fired(n); }

}  // namespace

uint16_t Core::timer_count(int n) const {
  const uint16_t latched = static_cast<uint16_t>(c.sfr[REG_TIMER_A0 + 2 * n] | (c.sfr[REG_TIMER_A0 + 2 * n + 1] << 8));
  const m37710_timer_state& t = c.timer[n];
  if (!t.running) return latched;
  const int64_t ticks = (c.total_cycles - t.start_cycle) / divider(c.sfr[REG_MODE_A0 + n]);
  return static_cast<uint16_t>(t.reload - ticks % (static_cast<int64_t>(t.reload) + 1));
}

// Timer mode: counting down from the reload value at the count source, an
// underflow requests the timer's interrupt and reloads, so the period is
// (n + 1) counts of the source.
void Core::timer_start(int n) {
  m37710_timer_state& t = c.timer[n];
  t.reload = static_cast<uint16_t>(c.sfr[REG_TIMER_A0 + 2 * n] | (c.sfr[REG_TIMER_A0 + 2 * n + 1] << 8));
  t.start_cycle = c.total_cycles;
  t.running = 1;
  const uint8_t mode = c.sfr[REG_MODE_A0 + n];
  if ((mode & MODE_OPERATION) != 0) return;  // other modes stay plain
  emutimer_slot*& s = timer_slot[n];
  if (!s || !s->timer || s->callback != &timer_callback) s = emutimer_alloc(&timer_callback);
  const emutime period = emutimer_cycles_to_time((static_cast<int64_t>(t.reload) + 1) * divider(mode));
  emutimer_adjust(s, period, n, period);
}

void Core::timer_stop(int n) {
  m37710_timer_state& t = c.timer[n];
  if (!t.running) return;
  t.running = 0;
  emutimer_slot* s = timer_slot[n];
  if (s && s->timer && s->callback == &timer_callback) emutimer_adjust(s, EMUTIME_NEVER, n, EMUTIME_NEVER);
}

void Core::timer_fired(int n) {
  c.sfr[REG_IC_FIRST + 5 + n] |= IC_REQUEST;  // TA0-TA4, TB0-TB2: 0x75-0x7C
  if (c.wait && interrupt_pending()) c.wait = 0;
}

uint8_t Core::internal_read(int offset) {
  offset &= 0x7F;
  const int port = port_of(offset);
  if (port >= 0) return cpumem_port_read(static_cast<uint32_t>(port));
  if (offset >= REG_AD_FIRST && offset <= REG_AD_LAST) return cpumem_port_read(0x10u + (offset - REG_AD_FIRST));
  if (offset >= REG_TIMER_A0 && offset <= REG_TIMER_LAST) {
    const int n = (offset - REG_TIMER_A0) >> 1;
    const uint16_t count = timer_count(n);
    return static_cast<uint8_t>(offset & 1 ? count >> 8 : count);
  }
  return c.sfr[offset];
}

void Core::internal_write(int offset, uint8_t v) {
  offset &= 0x7F;
  const int port = port_of(offset);
  if (port >= 0) {
    c.sfr[offset] = v;
    cpumem_port_write(static_cast<uint32_t>(port), v);
    return;
  }
  switch (offset) {
    case REG_COUNT_START: {
      const uint8_t old = c.sfr[offset];
      c.sfr[offset] = v;
      for (int n = 0; n < 8; ++n) {
        const uint8_t bit = static_cast<uint8_t>(1u << n);
        if ((v & bit) && !(old & bit)) timer_start(n);
        if (!(v & bit) && (old & bit)) timer_stop(n);
      }
      return;
    }
    case REG_AD_CONTROL:
      // The conversion result is the port's value when read: the conversion
      // ends at once and requests the A/D interrupt.
      c.sfr[offset] = static_cast<uint8_t>(v & ~AD_START);
      if (v & AD_START) c.sfr[REG_IC_FIRST + static_cast<int>(M37710_LINE_ADC)] |= IC_REQUEST;
      return;
    default:
      // A timer register holds the reload value taken when the timer starts.
      c.sfr[offset] = v;
      return;
  }
}

void Core::onchip_reset() {
  for (int n = 0; n < 8; ++n) timer_stop(n);
  for (uint8_t& b : c.sfr) b = 0;
  for (m37710_timer_state& t : c.timer) t = m37710_timer_state{};
}

}  // namespace m37710_core

uint8_t m37710_internal_r(int offset) { return m37710_core::m37710_cpu.internal_read(offset); }
void m37710_internal_w(int offset, uint8_t value) { m37710_core::m37710_cpu.internal_write(offset, value); }

uint16_t m37710_internal_word_r(int word_offset, uint16_t mask) {
  auto& k = m37710_core::m37710_cpu;
  const int at = (word_offset * 2) & 0x7F;
  uint16_t v = 0;
  if (!(mask & 0x00FF)) v = k.internal_read(at);
  if (!(mask & 0xFF00)) v = static_cast<uint16_t>(v | (k.internal_read(at + 1) << 8));
  return v;
}

void m37710_internal_word_w(int word_offset, uint16_t value, uint16_t mask) {
  auto& k = m37710_core::m37710_cpu;
  const int at = (word_offset * 2) & 0x7F;
  if (!(mask & 0x00FF)) k.internal_write(at, static_cast<uint8_t>(value));
  if (!(mask & 0xFF00)) k.internal_write(at + 1, static_cast<uint8_t>(value >> 8));
}
