// H8/3002 on-chip units: the register area 0xFFFF10-0xFFFFFF with the
// interrupt controller (SYSCR, ISCR, IER, ISR, IPRA, IPRB), the five ITU
// channels and the I/O port data registers. Other registers (DMAC, SCI, A/D,
// watchdog, refresh, bus controller, data direction) hold what is written.
#include <cstdint>
#include <initializer_list>

#include "cpu/kit/h8/core.h"

namespace h8 {

namespace {

// Register addresses (low byte; the area starts at 0xFFFF10).
enum : uint32_t {
  REG_SYSCR = 0x12,
  REG_ISCR = 0x14,
  REG_IER = 0x15,
  REG_ISR = 0x16,
  REG_IPRA = 0x18,
  REG_IPRB = 0x19,
  REG_TSTR = 0x60,
  REG_TSNC = 0x61,
  REG_TMDR = 0x62,
  REG_TFCR = 0x63,
  REG_TOER = 0x90,
  REG_TOCR = 0x91,
};

// First register (TCR) of each ITU channel, and the bytes after it: TCR,
// TIOR, TIER, TSR, TCNT, GRA, GRB, and on channels 3 and 4 BRA, BRB.
constexpr uint32_t kChannelBase[H8_ITU_CHANNELS] = {0x64, 0x6E, 0x78, 0x82, 0x92};
constexpr uint32_t kChannelSize[H8_ITU_CHANNELS] = {10, 10, 10, 14, 14};

// TSR / TIER bits.
enum : uint8_t { IMFA = 0x01, IMFB = 0x02, OVF = 0x04 };
// TCR: CCLR (bits 5-6) 1 clears on GRA, 2 on GRB; TPSC (bits 0-2) 0-3 count
// the system clock divided by 1, 2, 4 or 8, 4-7 external clocks.
constexpr uint32_t kNoEvent = 0x10000;

// Port data registers and their port numbers.
struct PortRegister {
  uint32_t address;
  uint32_t port;
};
constexpr PortRegister kPorts[] = {{0xC2, 1}, {0xC3, 2}, {0xC6, 3}, {0xC7, 4},  {0xCA, 5}, {0xCB, 6},
                                   {0xCE, 7}, {0xCF, 8}, {0xD2, 9}, {0xD3, 10}, {0xD6, 11}};

emutimer_slot* itu_slot[H8_ITU_CHANNELS];

int prescale(const h8_itu_channel& ch) {
  const int tpsc = ch.tcr & 7;
  return tpsc < 4 ? 1 << tpsc : 0;  // external clocks are not connected
}

// Value after which the counter clears (GRA or GRB), else 0xFFFF.
uint32_t top(const h8_itu_channel& ch) {
  const int cclr = (ch.tcr >> 5) & 3;
  return cclr == 1 ? ch.gra : cclr == 2 ? ch.grb : 0xFFFF;
}

bool counting(const h8_context& c, int n) {
  return (c.tstr >> n & 1) && prescale(c.itu[n]) != 0 && itu_slot[n] && emutimer_running();
}

// Whole cycles of the registered processor from `from` to now.
uint64_t cycles_since(emutime from) {
  const emutime d = emutime_sub(emutimer_now(), from);
  const int64_t per_cycle = emutimer_cycles_to_time(1).attoseconds;
  if (d.seconds < 0 || emutime_is_never(d) || per_cycle <= 0) return 0;
  const __int128 attos = static_cast<__int128>(d.seconds) * EMUTIME_ATTOS_PER_SECOND + d.attoseconds;
  return static_cast<uint64_t>(attos / per_cycle);
}

// The counter `counts` steps after `from`: up to the clearing value and
// back to 0, or (above it) up to 0xFFFF first.
uint32_t advance(uint32_t from, uint64_t counts, uint32_t t) {
  if (from > t) {
    const uint64_t to_wrap = 0x10000 - from;
    if (counts < to_wrap) return from + static_cast<uint32_t>(counts);
    counts -= to_wrap;
    from = 0;
  }
  return static_cast<uint32_t>((from + counts) % (static_cast<uint64_t>(t) + 1));
}

uint32_t tcnt(const h8_context& c, int n) {
  const h8_itu_channel& ch = c.itu[n];
  if (!counting(c, n)) return ch.base_count;
  return advance(ch.base_count, cycles_since(ch.base_time) / static_cast<uint64_t>(prescale(ch)), top(ch));
}

// Counts from `from` until the counter leaves the value `v` (0 never).
uint64_t counts_to_leave(uint32_t from, uint32_t v, uint32_t t) {
  if (from <= t) {
    if (v >= from && v <= t) return v - from + 1;
    if (v < from) return (t - from + 1) + v + 1;
    return 0;
  }
  if (v >= from) return v - from + 1;
  return v <= t ? (0x10000 - from) + v + 1 : 0;
}

// Fixes the count as of now, so that a register change starts from it.
void sync(h8_context& c, int n) {
  c.itu[n].base_count = static_cast<uint16_t>(tcnt(c, n));
  c.itu[n].base_time = emutimer_now();
}

// Arms the channel's timer for its next compare match or overflow.
void schedule(h8_context& c, int n) {
  h8_itu_channel& ch = c.itu[n];
  ch.event_value = kNoEvent;
  if (!counting(c, n)) {
    if (itu_slot[n]) emutimer_adjust(itu_slot[n], EMUTIME_NEVER, n, EMUTIME_ZERO);
    return;
  }
  const uint32_t t = top(ch), from = ch.base_count;
  uint64_t best = 0;
  for (uint32_t v : {static_cast<uint32_t>(ch.gra), static_cast<uint32_t>(ch.grb), 0xFFFFu}) {
    const uint64_t d = counts_to_leave(from, v, t);
    if (d != 0 && (best == 0 || d < best)) best = d, ch.event_value = v;
  }
  const emutime duration = emutimer_cycles_to_time(static_cast<int64_t>(best) * prescale(ch));
  emutimer_adjust(itu_slot[n], duration, n, duration);
}

// The timer of channel n is due: the counter leaves its event value, which
// sets the flags of every register it matches and clears or wraps it.
void itu_event(int n) {
  h8_context& c = ctx;
  h8_itu_channel& ch = c.itu[n];
  const uint32_t v = ch.event_value;
  if (v == kNoEvent) return;
  if (v == ch.gra) ch.tsr |= IMFA;
  if (v == ch.grb) ch.tsr |= IMFB;
  if (v == 0xFFFF) ch.tsr |= OVF;
  ch.base_count = static_cast<uint16_t>(v == top(ch) || v == 0xFFFF ? 0 : v + 1);
  ch.base_time = emutimer_now();
  schedule(c, n);
  update_request(c);
}

template <int N>
void itu_fire(int) {
  itu_event(N);
}
constexpr emutimer_callback kFire[H8_ITU_CHANNELS] = {&itu_fire<0>, &itu_fire<1>, &itu_fire<2>, &itu_fire<3>,
                                                      &itu_fire<4>};

// ---- Channel registers -----------------------------------------------------------------

uint32_t channel_read(h8_context& c, int n, uint32_t at) {
  const h8_itu_channel& ch = c.itu[n];
  switch (at) {
    case 0: return ch.tcr | 0x80;
    case 1: return ch.tior;
    case 2: return ch.tier | 0xF8;
    case 3: return ch.tsr | 0xF8;
    case 4: return tcnt(c, n) >> 8;
    case 5: return tcnt(c, n) & 0xFF;
    case 6: return ch.gra >> 8;
    case 7: return ch.gra & 0xFF;
    case 8: return ch.grb >> 8;
    case 9: return ch.grb & 0xFF;
    case 10: return ch.bra >> 8;
    case 11: return ch.bra & 0xFF;
    case 12: return ch.brb >> 8;
    default: return ch.brb & 0xFF;
  }
}

void set_byte(uint16_t& r, bool high, uint32_t v) {
  r = static_cast<uint16_t>(high ? (r & 0x00FF) | ((v & 0xFF) << 8) : (r & 0xFF00) | (v & 0xFF));
}

void channel_write(h8_context& c, int n, uint32_t at, uint32_t v) {
  h8_itu_channel& ch = c.itu[n];
  sync(c, n);
  switch (at) {
    case 0: ch.tcr = static_cast<uint8_t>(v & 0x7F); break;
    case 1: ch.tior = static_cast<uint8_t>(v); break;
    case 2: ch.tier = static_cast<uint8_t>(v & 7); break;
    case 3: ch.tsr &= static_cast<uint8_t>(v | 0xF8); break;  // flags are cleared by writing 0
    case 4: case 5: set_byte(ch.base_count, at == 4, v); break;
    case 6: case 7: set_byte(ch.gra, at == 6, v); break;
    case 8: case 9: set_byte(ch.grb, at == 8, v); break;
    case 10: case 11: set_byte(ch.bra, at == 10, v); break;
    default: set_byte(ch.brb, at == 12, v); break;
  }
  if (at != 1) schedule(c, n);
  if (at == 2 || at == 3) update_request(c);
}

// Channel and byte within it of an ITU address, or false.
bool channel_of(uint32_t low, int& n, uint32_t& at) {
  for (int i = 0; i < H8_ITU_CHANNELS; ++i) {
    if (low >= kChannelBase[i] && low < kChannelBase[i] + kChannelSize[i]) {
      n = i;
      at = low - kChannelBase[i];
      return true;
    }
  }
  return false;
}

const PortRegister* port_of(uint32_t low) {
  for (const PortRegister& p : kPorts)
    if (p.address == low) return &p;
  return nullptr;
}

void write_tstr(h8_context& c, uint32_t v) {
  for (int n = 0; n < H8_ITU_CHANNELS; ++n) sync(c, n);
  c.tstr = static_cast<uint8_t>(v & 0x1F);
  for (int n = 0; n < H8_ITU_CHANNELS; ++n) schedule(c, n);
}

// An IRQ line in level mode (ISCR bit clear) keeps its flag set while it is
// asserted; in edge mode only an assertion sets it.
uint8_t level_requests(const h8_context& c) {
  uint8_t r = 0;
  for (int i = 0; i < H8_IRQ_LINES; ++i)
    if (c.line_state[i] && !(c.iscr >> i & 1)) r |= static_cast<uint8_t>(1u << i);
  return r;
}

uint32_t register_read(h8_context& c, uint32_t low) {
  int n;
  uint32_t at;
  switch (low) {
    case REG_SYSCR: return c.syscr;
    case REG_ISCR: return c.iscr | 0xC0;
    case REG_IER: return c.ier | 0xC0;
    case REG_ISR: return c.isr | 0xC0;
    case REG_IPRA: return c.ipra;
    case REG_IPRB: return c.iprb;
    case REG_TSTR: return c.tstr | 0xE0;
    case REG_TSNC: return c.tsnc | 0xE0;
    case REG_TMDR: return c.tmdr;
    case REG_TFCR: return c.tfcr | 0xC0;
    case REG_TOER: return c.toer | 0xC0;
    case REG_TOCR: return c.tocr | 0xE0;
    default: break;
  }
  if (channel_of(low, n, at)) return channel_read(c, n, at);
  if (const PortRegister* p = port_of(low)) return cpumem_port_read(p->port);
  return c.held[low - (H8_REGISTERS_START & 0xFF)];
}

void register_write(h8_context& c, uint32_t low, uint32_t v) {
  int n;
  uint32_t at;
  v &= 0xFF;
  switch (low) {
    case REG_SYSCR: c.syscr = static_cast<uint8_t>(v); update_request(c); return;
    case REG_ISCR: c.iscr = static_cast<uint8_t>(v & 0x3F); return;
    case REG_IER: c.ier = static_cast<uint8_t>(v & 0x3F); update_request(c); return;
    case REG_ISR:
      c.isr = static_cast<uint8_t>((c.isr & v & 0x3F) | level_requests(c));
      update_request(c);
      return;
    case REG_IPRA: c.ipra = static_cast<uint8_t>(v); update_request(c); return;
    case REG_IPRB: c.iprb = static_cast<uint8_t>(v & 0xEE); update_request(c); return;
    case REG_TSTR: write_tstr(c, v); return;
    case REG_TSNC: c.tsnc = static_cast<uint8_t>(v & 0x1F); return;
    case REG_TMDR: c.tmdr = static_cast<uint8_t>(v & 0x7F); return;
    case REG_TFCR: c.tfcr = static_cast<uint8_t>(v & 0x3F); return;
    case REG_TOER: c.toer = static_cast<uint8_t>(v & 0x3F); return;
    case REG_TOCR: c.tocr = static_cast<uint8_t>(v & 0x13); return;
    default: break;
  }
  if (channel_of(low, n, at)) {
    channel_write(c, n, at, v);
    return;
  }
  if (const PortRegister* p = port_of(low)) {
    cpumem_port_write(p->port, static_cast<uint8_t>(v));
    return;
  }
  c.held[low - (H8_REGISTERS_START & 0xFF)] = static_cast<uint8_t>(v);
}

bool in_register_area(uint32_t address) {
  address &= ADDRESS_MASK;
  return address >= H8_REGISTERS_START && address <= H8_REGISTERS_END;
}

// Priority (0 or 1) of a source from IPRA/IPRB.
bool priority_irq(const h8_context& c, int i) {
  static constexpr uint8_t bit[H8_IRQ_LINES] = {0x80, 0x40, 0x20, 0x20, 0x10, 0x10};
  return c.ipra & bit[i];
}
bool priority_itu(const h8_context& c, int n) {
  return n < 3 ? (c.ipra & (0x04 >> n)) : (c.iprb & (0x80 >> (n - 3)));
}

}  // namespace

// The highest request: the first in vector order among priority 1, else
// among priority 0.
void update_request(h8_context& c) {
  int first[2] = {0, 0};
  const uint8_t irqs = c.isr & c.ier;
  for (int i = 0; i < H8_IRQ_LINES; ++i) {
    if (!(irqs >> i & 1)) continue;
    const int p = priority_irq(c, i) ? 1 : 0;
    if (!first[p]) first[p] = static_cast<int>(VECTOR_IRQ0) + i;
  }
  for (int n = 0; n < H8_ITU_CHANNELS; ++n) {
    const uint8_t due = c.itu[n].tsr & c.itu[n].tier & 7;
    if (!due) continue;
    const int p = priority_itu(c, n) ? 1 : 0;
    const int source = due & IMFA ? 0 : due & IMFB ? 1 : 2;
    if (!first[p]) first[p] = static_cast<int>(VECTOR_ITU0) + 4 * n + source;
  }
  c.request_priority = first[1] ? 1 : 0;
  c.request = static_cast<int16_t>(first[1] ? first[1] : first[0]);
}

// UE=1: I masks every interrupt. UE=0: I masks priority 0, I and UI together
// mask priority 1.
bool request_accepted(const h8_context& c) {
  if (!(c.ccr & CCR_I)) return true;
  if (c.syscr & SYSCR_UE) return false;
  return c.request_priority && !(c.ccr & CCR_UI);
}

void acknowledge_irq(h8_context& c, int vector) {
  const int line = vector - static_cast<int>(VECTOR_IRQ0);
  if (line >= 0 && line < H8_IRQ_LINES && c.irq_callback) c.irq_callback(line);
}

void set_irq_line(h8_context& c, int line, int state) {
  if (line < 0 || line >= H8_IRQ_LINES) return;  // other codes have no pin here
  const uint8_t was = c.line_state[line];
  c.line_state[line] = static_cast<uint8_t>(state);
  if (state != CPU_LINE_CLEAR && (!was || !(c.iscr >> line & 1))) c.isr |= static_cast<uint8_t>(1u << line);
  update_request(c);
}

// Reset values of the hardware manual: UE and RAME set, all priorities 0,
// every interrupt disabled, the timers stopped.
void onchip_reset(h8_context& c) {
  c.syscr = 0x0B;
  c.iscr = c.ier = c.isr = c.ipra = c.iprb = 0;
  c.tstr = c.tsnc = c.tmdr = c.tfcr = c.tocr = 0;
  c.toer = 0x1F;
  for (h8_itu_channel& ch : c.itu) {
    ch = h8_itu_channel{};
    ch.gra = ch.grb = ch.bra = ch.brb = 0xFFFF;
    ch.event_value = kNoEvent;
  }
  for (int n = 0; n < H8_ITU_CHANNELS; ++n) schedule(c, n);
  update_request(c);
}

void itu_attach_timers() {
  for (int n = 0; n < H8_ITU_CHANNELS; ++n) {
    emutimer_slot* s = itu_slot[n];
    if (s && s->timer && s->callback == kFire[n] && emutimer_running()) continue;  // still ours
    itu_slot[n] = emutimer_alloc(kFire[n]);
  }
}

void itu_stop_timers() {
  for (emutimer_slot* s : itu_slot)
    if (s && s->timer && emutimer_running()) emutimer_adjust(s, EMUTIME_NEVER, 0, EMUTIME_ZERO);
}

}  // namespace h8

using h8::ctx;

uint32_t h8_register_r(uint32_t address) {
  if (!h8::in_register_area(address)) return 0xFF;
  return h8::register_read(ctx, address & 0xFF);
}

void h8_register_w(uint32_t address, uint32_t value) {
  if (h8::in_register_area(address)) h8::register_write(ctx, address & 0xFF, value);
}

uint16_t h8_itu_r(uint32_t offset, uint32_t mask) {
  if (offset >= (H8_REGISTERS_END - H8_REGISTERS_START + 1) / 2) return 0xFFFF;
  const uint32_t a = H8_REGISTERS_START + 2 * offset;
  const uint32_t hi = (mask & 0xFF00) ? 0 : h8_register_r(a);
  const uint32_t lo = (mask & 0x00FF) ? 0 : h8_register_r(a + 1);
  return static_cast<uint16_t>((hi << 8) | lo);
}

void h8_itu_w(uint32_t offset, uint32_t value, uint32_t mask) {
  if (offset >= (H8_REGISTERS_END - H8_REGISTERS_START + 1) / 2) return;
  const uint32_t a = H8_REGISTERS_START + 2 * offset;
  if (!(mask & 0xFF00)) h8_register_w(a, value >> 8);
  if (!(mask & 0x00FF)) h8_register_w(a + 1, value & 0xFF);
}
