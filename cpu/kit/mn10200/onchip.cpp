// MN10200 on-chip registers at 0xFC00-0xFFFF by offset: the interrupt
// controller (IAGR, NMICR, the group control registers), the 8-bit timers,
// which count the core's own cycles, and the ports' output and input
// registers, which reach the CPU environment's port space. The other
// registers (serial interfaces, 16-bit timers, A/D, port directions and
// modes, bus and memory control) hold what is written.
#include <algorithm>
#include <cstdint>

#include "cpu/env/cpumem.h"

#include "cpu/kit/mn10200/core.h"

namespace mn10200 {

namespace {

enum : uint32_t {
  REG_IAGR = 0x00E,
  REG_NMICR = 0x040,  // group g's control register (g >= 1) is the word at 0x040 + 2g
  REG_TIMER_COUNT = 0x200,  // TMnBC: 0x200 + n
  REG_TIMER_BASE = 0x210,   // TMnBR: 0x210 + n
  REG_TIMER_MODE = 0x220,   // TMnMD: 0x220 + n
};

// Interrupt sources: the external pins IRQ0-IRQ3 are groups 8-11 (source
// 0); 8-bit timer n underflows in group 2 + n / 2, source n % 2.
constexpr int kExternalGroup = 8;
constexpr int timer_group(int n) { return 2 + n / 2; }
constexpr uint16_t timer_source(int n) { return static_cast<uint16_t>(1u << (n % 2)); }

constexpr uint16_t ICR_REQUEST = 0x000F;
constexpr uint16_t ICR_ENABLE_SHIFT = 8;
constexpr int ICR_LEVEL_SHIFT = 12;
constexpr uint8_t TIMER_RUN = 0x80;
constexpr int kTimerDivider[4] = {1, 4, 16, 64};

// Request flags that a pin holds set while it is asserted.
uint16_t held_requests(const mn10200_context& c, int group) {
  const int line = group - kExternalGroup;
  return line >= 0 && line < MN10200_IRQ_LINES && c.line_state[line] ? 1 : 0;
}

bool is_port_out(uint32_t o) { return o >= MN10200_PORT_OUT && o < MN10200_PORT_OUT + MN10200_PORTS; }
bool is_port_in(uint32_t o) { return o >= MN10200_PORT_IN && o < MN10200_PORT_IN + MN10200_PORTS; }

void count_timers(mn10200_context& c) {
  int on = 0;
  for (const mn10200_timer& t : c.timer) on += (t.mode & TIMER_RUN) ? 1 : 0;
  c.timers_on = static_cast<uint8_t>(on);
}

uint8_t onchip_read(const mn10200_context& c, uint32_t o) {
  if (o == REG_IAGR) return c.iagr;
  if (o == REG_NMICR) return c.nmicr;
  if (o > REG_NMICR && o < REG_NMICR + 2 * MN10200_GROUPS) {
    const uint16_t icr = c.icr[(o - REG_NMICR) / 2];
    return static_cast<uint8_t>(o & 1 ? icr >> 8 : icr);
  }
  if (o >= REG_TIMER_COUNT && o < REG_TIMER_COUNT + MN10200_TIMERS) return c.timer[o - REG_TIMER_COUNT].count;
  if (o >= REG_TIMER_BASE && o < REG_TIMER_BASE + MN10200_TIMERS) return c.timer[o - REG_TIMER_BASE].base;
  if (o >= REG_TIMER_MODE && o < REG_TIMER_MODE + MN10200_TIMERS) return c.timer[o - REG_TIMER_MODE].mode;
  if (is_port_in(o)) return cpumem_port_read(o - MN10200_PORT_IN);
  return c.held[o];  // PnOUT reads its latch
}

void onchip_write(mn10200_context& c, uint32_t o, uint8_t v) {
  if (o == REG_IAGR) return;  // read only
  if (o == REG_NMICR) {
    c.nmicr = v & 0x07;
    return;
  }
  if (o > REG_NMICR && o < REG_NMICR + 2 * MN10200_GROUPS) {
    const int g = static_cast<int>((o - REG_NMICR) / 2);
    uint16_t& icr = c.icr[g];
    if (o & 1)
      icr = static_cast<uint16_t>((icr & 0x00FF) | (v & 0x7F) << 8);
    else
      icr = static_cast<uint16_t>((icr & 0xFF00) | (v & ICR_REQUEST) | held_requests(c, g));
    update_ready(c);
    return;
  }
  if (o >= REG_TIMER_COUNT && o < REG_TIMER_COUNT + MN10200_TIMERS) {
    c.timer[o - REG_TIMER_COUNT].count = v;
    return;
  }
  if (o >= REG_TIMER_BASE && o < REG_TIMER_BASE + MN10200_TIMERS) {
    mn10200_timer& t = c.timer[o - REG_TIMER_BASE];
    t.base = v;
    if (!(t.mode & TIMER_RUN)) t.count = v;  // a stopped timer loads its base
    return;
  }
  if (o >= REG_TIMER_MODE && o < REG_TIMER_MODE + MN10200_TIMERS) {
    mn10200_timer& t = c.timer[o - REG_TIMER_MODE];
    if ((v & TIMER_RUN) && !(t.mode & TIMER_RUN)) t.prescale = kTimerDivider[v & 3];
    t.mode = v & 0x83;
    count_timers(c);
    return;
  }
  if (is_port_in(o)) return;  // read only
  c.held[o] = v;
  if (is_port_out(o)) cpumem_port_write(o - MN10200_PORT_OUT, v);
}

}  // namespace

// The ready set and the group taken first, from the control registers: a
// scan on every change of a request, an enable or a level, so that the
// execute loop checks one bit set and one level before each instruction.
void update_ready(mn10200_context& c) {
  uint16_t ready = 0;
  int best = 0, best_level = 8;
  for (int g = 1; g < MN10200_GROUPS; ++g) {
    const uint16_t icr = c.icr[g];
    if (!(icr & (icr >> ICR_ENABLE_SHIFT) & ICR_REQUEST)) continue;
    ready = static_cast<uint16_t>(ready | 1u << g);
    const int level = (icr >> ICR_LEVEL_SHIFT) & 7;
    if (level < best_level) best = g, best_level = level;
  }
  c.ready = ready;
  c.ready_group = static_cast<uint8_t>(best);
  c.ready_level = static_cast<uint8_t>(ready ? best_level : 0);
}

void onchip_reset(mn10200_context& c) {
  c.nmicr = 0;
  c.iagr = 0;
  c.nmi_pending = 0;
  for (uint16_t& icr : c.icr) icr = 0x7000;  // level 7: masked
  for (mn10200_timer& t : c.timer) t = mn10200_timer{};
  for (int g = 0; g < MN10200_GROUPS; ++g) c.icr[g] |= held_requests(c, g);
  c.timers_on = 0;
  update_ready(c);
}

// Each count takes `divider` cycles; a count from 0 underflows, reloads the
// base and raises the timer's request: a period of (base + 1) counts.
void tick_timers(mn10200_context& c, int cycles) {
  if (!c.timers_on) return;
  for (int n = 0; n < MN10200_TIMERS; ++n) {
    mn10200_timer& t = c.timer[n];
    if (!(t.mode & TIMER_RUN)) continue;
    t.prescale -= cycles;
    while (t.prescale <= 0) {
      t.prescale += kTimerDivider[t.mode & 3];
      if (t.count == 0) {
        t.count = t.base;
        uint16_t& icr = c.icr[timer_group(n)];
        if (!(icr & timer_source(n))) {
          icr |= timer_source(n);
          update_ready(c);
        }
      } else {
        --t.count;
      }
    }
  }
}

// A timer underflows on the count after `count` more: its prescale's
// cycles, then `divider` for each count.
int64_t cycles_to_underflow(const mn10200_context& c) {
  int64_t soonest = INT64_MAX;
  for (const mn10200_timer& t : c.timer)
    if (t.mode & TIMER_RUN)
      soonest = std::min<int64_t>(soonest, t.prescale + int64_t{t.count} * kTimerDivider[t.mode & 3]);
  return soonest;
}

// PSW and PC go on the stack (six bytes); the mask takes the group's level
// (an NMI masks every level), IAGR the group number times two.
void accept_interrupt(mn10200_context& c, int group) {
  c.a[3] = (c.a[3] - 6) & MASK24;
  write16(c.a[3], c.psw);
  write24(c.a[3] + 2, c.pc);
  write8(c.a[3] + 5, 0);
  const int level = group == 0 ? 0 : (c.icr[group] >> ICR_LEVEL_SHIFT) & 7;
  if (group == 0) c.nmi_pending = 0;
  c.psw = static_cast<uint16_t>((c.psw & ~PSW_IM) | level << 8);
  c.iagr = static_cast<uint8_t>(group << 1);
  c.pc = INTERRUPT_ADDRESS;
}

void set_line(mn10200_context& c, int line, int state) {
  if (line == CPU_INPUT_LINE_NMI) {
    if (state && !c.nmi_state) {
      c.nmi_pending = 1;
      c.nmicr |= 0x01;
    }
    c.nmi_state = static_cast<uint8_t>(state);
    return;
  }
  if (line < 0 || line >= MN10200_IRQ_LINES) return;
  c.line_state[line] = static_cast<uint8_t>(state);
  if (state) {
    c.icr[kExternalGroup + line] |= 1;  // latched: a pulse is taken once
    update_ready(c);
  }
}

}  // namespace mn10200

uint8_t mn10200_onchip_r(uint32_t offset) {
  return offset < MN10200_ONCHIP_SIZE ? mn10200::onchip_read(mn10200::ctx, offset) : 0;
}

void mn10200_onchip_w(uint32_t offset, uint8_t value) {
  if (offset < MN10200_ONCHIP_SIZE) mn10200::onchip_write(mn10200::ctx, offset, value);
}
