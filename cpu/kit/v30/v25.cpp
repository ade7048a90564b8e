// V25/V35 on-chip units: the internal RAM with its eight register banks, the
// special-function registers, the two timers on the emulated-time timer
// service, the interrupt controller (priorities, vectored and register-bank
// service) and the bank-switching instructions. The serial interfaces, DMA,
// macro service, time base and standby control are plain registers.
#include <cstdint>
#include <initializer_list>

#include "cpu/env/timer/emutimer.h"
#include "cpu/kit/v30/core.h"

namespace v30_core {

namespace {

// SFR offsets (from IDB:F00).
enum : uint8_t {
  SFR_P0 = 0x00, SFR_PM0 = 0x01, SFR_PMC0 = 0x02,
  SFR_P1 = 0x08, SFR_PM1 = 0x09, SFR_PMC1 = 0x0A,
  SFR_P2 = 0x10, SFR_PM2 = 0x11, SFR_PMC2 = 0x12,
  SFR_PT = 0x38, SFR_PMT = 0x3B,
  SFR_INTM = 0x40,
  SFR_EXIC0 = 0x4C, SFR_EXIC1 = 0x4D, SFR_EXIC2 = 0x4E,
  SFR_SEIC0 = 0x6C, SFR_SRIC0 = 0x6D, SFR_STIC0 = 0x6E,
  SFR_SEIC1 = 0x7C, SFR_SRIC1 = 0x7D, SFR_STIC1 = 0x7E,
  SFR_TM0 = 0x80, SFR_MD0 = 0x82, SFR_TM1 = 0x88, SFR_MD1 = 0x8A,
  SFR_TMC0 = 0x90, SFR_TMC1 = 0x91,
  SFR_TMIC0 = 0x9C, SFR_TMIC1 = 0x9D, SFR_TMIC2 = 0x9E,
  SFR_DIC0 = 0xAC, SFR_DIC1 = 0xAD,
  SFR_STBC = 0xE0, SFR_WTC = 0xE8, SFR_FLAG = 0xEA, SFR_PRC = 0xEB, SFR_TBIC = 0xEC,
  SFR_ISPR = 0xFC, SFR_IDB = 0xFF,
};

// Interrupt control registers (xxIC).
enum : uint8_t {
  IC_IF = 0x80,      // request
  IC_MK = 0x40,      // masked
  IC_ENCS = 0x20,    // macro service (not serviced: taken as a vectored interrupt)
  IC_BANK = 0x10,    // MS/INT: register-bank switching instead of the vector
  IC_PR = 0x07,      // priority, 0 highest
};

enum : uint8_t { TMC_TS = 0x80, TMC_TCLK = 0x40, TMC_MS = 0x10 };
enum : uint8_t { PRC_RAMEN = 0x40 };

// Interrupt sources in the order the controller prefers them at one priority.
constexpr OnchipSource kSources[] = {
    {SFR_TMIC0, 28}, {SFR_TMIC1, 29}, {SFR_TMIC2, 30}, {SFR_DIC0, 20},  {SFR_DIC1, 21},
    {SFR_EXIC0, 24}, {SFR_EXIC1, 25}, {SFR_EXIC2, 26}, {SFR_SEIC0, 12}, {SFR_SRIC0, 13},
    {SFR_STIC0, 14}, {SFR_SEIC1, 16}, {SFR_SRIC1, 17}, {SFR_STIC1, 18}, {SFR_TBIC, 31},
};

// Register-bank layout: byte offsets within a bank of 32 bytes.
enum : int {
  BANK_VECTOR_PC = 0x02,
  BANK_SAVE_PSW = 0x04,
  BANK_SAVE_PC = 0x06,
  BANK_DS0 = 0x08,
  BANK_SS = 0x0A,
  BANK_PS = 0x0C,
  BANK_DS1 = 0x0E,
  BANK_IY = 0x10,  // then IX BP SP BW DW CW AW upwards
};

// Timer prescaler: fCLK / 6 or / 128.
int prescale(uint8_t tmc) { return (tmc & TMC_TCLK) ? 128 : 6; }

}  // namespace

// ---- Internal RAM and register banks ----------------------------------------------------------

bool Core::internal(uint32_t a) const {
  if (a == 0xFFFFF) return true;  // IDB is always there
  const uint32_t base = (static_cast<uint32_t>(c.sfr[SFR_IDB]) << 12) | 0xE00;
  if ((a & 0xFFE00) != base) return false;
  return (a & 0x100) || (c.sfr[SFR_PRC] & PRC_RAMEN);
}

uint16_t Core::bank_word(int bank, int off) const {
  const int at = bank * 32 + off;
  return static_cast<uint16_t>(c.iram[at] | (c.iram[at + 1] << 8));
}

void Core::set_bank_word(int bank, int off, uint16_t v) {
  const int at = bank * 32 + off;
  c.iram[at] = static_cast<uint8_t>(v);
  c.iram[at + 1] = static_cast<uint8_t>(v >> 8);
}

// ModRM order AW CW DW BW SP BP IX IY sits from offset 0x1E downwards.
void Core::bank_store(int bank) {
  for (int i = 0; i < 8; ++i) set_bank_word(bank, 0x1E - 2 * i, c.w[i]);
  set_bank_word(bank, BANK_DS0, c.sreg[DS0]);
  set_bank_word(bank, BANK_SS, c.sreg[SS]);
  set_bank_word(bank, BANK_PS, c.sreg[PS]);
  set_bank_word(bank, BANK_DS1, c.sreg[DS1]);
}

void Core::bank_load(int bank) {
  for (int i = 0; i < 8; ++i) c.w[i] = bank_word(bank, 0x1E - 2 * i);
  c.sreg[DS0] = bank_word(bank, BANK_DS0);
  c.sreg[SS] = bank_word(bank, BANK_SS);
  c.sreg[PS] = bank_word(bank, BANK_PS);
  c.sreg[DS1] = bank_word(bank, BANK_DS1);
}

void Core::switch_bank(int bank) {
  bank &= 7;
  if (bank == c.rb) return;
  bank_store(c.rb);
  c.rb = static_cast<uint8_t>(bank);
  bank_load(bank);
}

uint8_t Core::internal_read(uint32_t a) {
  if (a == 0xFFFFF) return c.sfr[SFR_IDB];
  const uint32_t off = a & 0x1FF;
  if (off >= 0x100) return sfr_read(static_cast<uint8_t>(off));
  if ((off >> 5) == c.rb) bank_store(c.rb);  // the working registers are the bank
  return c.iram[off];
}

void Core::internal_write(uint32_t a, uint8_t v) {
  if (a == 0xFFFFF) {
    c.sfr[SFR_IDB] = v;
    return;
  }
  const uint32_t off = a & 0x1FF;
  if (off >= 0x100) {
    sfr_write(static_cast<uint8_t>(off), v);
    return;
  }
  const bool current = (off >> 5) == c.rb;
  if (current) bank_store(c.rb);
  c.iram[off] = v;
  if (current) bank_load(c.rb);
}

// ---- Special-function registers ------------------------------------------------------------

// A port reads its output latch where the mode register makes a bit an
// output and the pin (pulled up: 1, nothing drives it) where it is an input.
uint8_t Core::sfr_read(uint8_t off) {
  switch (off) {
    case SFR_P0: case SFR_P1: case SFR_P2:
      return static_cast<uint8_t>((c.sfr[off] & ~c.sfr[off + 1]) | c.sfr[off + 1]);
    case SFR_PT: return 0xFF;
    case SFR_TM0: return static_cast<uint8_t>(timer_count(0));
    case SFR_TM0 + 1: return static_cast<uint8_t>(timer_count(0) >> 8);
    case SFR_TM1: return static_cast<uint8_t>(timer_count(1));
    case SFR_TM1 + 1: return static_cast<uint8_t>(timer_count(1) >> 8);
    case SFR_ISPR: return c.in_service;
    default: return c.sfr[off];
  }
}

void Core::sfr_write(uint8_t off, uint8_t v) {
  switch (off) {
    case SFR_PT: return;  // input only
    case SFR_TMC0: timer_control(0, v); return;
    case SFR_TMC1: timer_control(1, v); return;
    case SFR_ISPR: return;  // read only
    case SFR_TM0: case SFR_TM0 + 1: case SFR_TM1: case SFR_TM1 + 1:
      c.sfr[off] = v;
      c.timer[off >= SFR_TM1].start_count = static_cast<uint16_t>(c.sfr[off & ~1] | (c.sfr[off | 1] << 8));
      c.timer[off >= SFR_TM1].start_cycle = c.total_cycles;
      return;
    default: c.sfr[off] = v; return;
  }
}

// ---- Timers ------------------------------------------------------------------------------------

namespace {

template <int V>
void timer_callback(int which);

emutimer_callback callback_of(const Core* k) {
  return k == &v25_cpu ? &timer_callback<3> : &timer_callback<4>;
}

template <int V>
void timer_callback(int which) {
  (V == 3 ? v25_cpu : v35_cpu).timer_fired(which);
}

}  // namespace

// The current count of TMn: down from where it started, reloaded from MDn
// in interval mode.
uint16_t Core::timer_count(int n) const {
  const v25_timer_state& t = c.timer[n];
  const uint16_t latched = static_cast<uint16_t>(c.sfr[n ? SFR_TM1 : SFR_TM0] | (c.sfr[(n ? SFR_TM1 : SFR_TM0) + 1] << 8));
  if (!t.running) return latched;
  const uint8_t tmc = c.sfr[n ? SFR_TMC1 : SFR_TMC0];
  const int64_t ticks = (c.total_cycles - t.start_cycle) / prescale(tmc);
  const int64_t md = c.sfr[n ? SFR_MD1 : SFR_MD0] | (c.sfr[(n ? SFR_MD1 : SFR_MD0) + 1] << 8);
  const bool one_shot = n == 0 && (tmc & TMC_MS);
  if (one_shot) return static_cast<uint16_t>(ticks >= t.start_count ? 0 : t.start_count - ticks);
  return static_cast<uint16_t>(md - ticks % (md + 1));
}

// TMC0/TMC1: TS starts (1) or stops (0) the counter. Interval mode: TMn is
// loaded from MDn and counts down at fCLK/6 or /128; one count after it
// reaches 0 it is reloaded and its interrupt requested, so the period is
// (MDn + 1) * prescale clocks (INTTU0 for TM0, INTTU2 for TM1). One-shot
// mode (TM0 only): TM0 and MD0 each count down once from their values,
// requesting INTTU0 and INTTU1 when they reach 0.
void Core::timer_control(int n, uint8_t v) {
  const uint8_t reg = n ? SFR_TMC1 : SFR_TMC0;
  const bool was = c.sfr[reg] & TMC_TS;
  c.sfr[reg] = v;
  const bool now = v & TMC_TS;
  v25_timer_state& t = c.timer[n];
  auto slot_for = [&](int which) -> emutimer_slot* {
    emutimer_slot*& s = timer_slot[which];
    if (!s || !s->timer || s->callback != callback_of(this)) s = emutimer_alloc(callback_of(this));
    return s;
  };
  const int clocks = prescale(v);
  const uint16_t md = static_cast<uint16_t>(c.sfr[n ? SFR_MD1 : SFR_MD0] | (c.sfr[(n ? SFR_MD1 : SFR_MD0) + 1] << 8));
  if (!now) {
    if (was) {
      const uint16_t count = timer_count(n);
      c.sfr[n ? SFR_TM1 : SFR_TM0] = static_cast<uint8_t>(count);
      c.sfr[(n ? SFR_TM1 : SFR_TM0) + 1] = static_cast<uint8_t>(count >> 8);
    }
    t.running = 0;
    for (int which : {n ? 2 : 0, n ? 2 : 1}) {
      if (timer_slot[which]) emutimer_adjust(timer_slot[which], EMUTIME_NEVER, which, EMUTIME_NEVER);
    }
    return;
  }
  if (was) return;  // already counting
  t.running = 1;
  t.start_cycle = c.total_cycles;
  if (n == 0 && (v & TMC_MS)) {
    const uint16_t tm = static_cast<uint16_t>(c.sfr[SFR_TM0] | (c.sfr[SFR_TM0 + 1] << 8));
    t.start_count = tm;
    emutimer_adjust(slot_for(0), emutimer_cycles_to_time(static_cast<int64_t>(tm) * clocks), 0, EMUTIME_ZERO);
    emutimer_adjust(slot_for(1), emutimer_cycles_to_time(static_cast<int64_t>(md) * clocks), 1, EMUTIME_ZERO);
    return;
  }
  t.start_count = md;
  const emutime period = emutimer_cycles_to_time((static_cast<int64_t>(md) + 1) * clocks);
  emutimer_adjust(slot_for(n ? 2 : 0), period, n ? 2 : 0, period);
}

// A timer came due: request its interrupt; a one-shot count stops.
void Core::timer_fired(int which) {
  static constexpr uint8_t kControl[] = {SFR_TMIC0, SFR_TMIC1, SFR_TMIC2};
  c.sfr[kControl[which]] |= IC_IF;
  const uint8_t tmc0 = c.sfr[SFR_TMC0];
  if (which < 2 && (tmc0 & TMC_MS)) {
    emutimer_adjust(timer_slot[which], EMUTIME_NEVER, which, EMUTIME_NEVER);
    if (which == 0) {
      c.sfr[SFR_TM0] = c.sfr[SFR_TM0 + 1] = 0;
      c.timer[0].running = 0;
    }
  }
  if (c.halted && c.ie && onchip_pending()) c.halted = 0;
}

// ---- Interrupt controller --------------------------------------------------------------------

bool Core::onchip_pending() const {
  for (const OnchipSource& s : kSources) {
    const uint8_t ic = c.sfr[s.control];
    if ((ic & (IC_IF | IC_MK)) == IC_IF && !(c.in_service & ((2u << (ic & IC_PR)) - 1))) return true;
  }
  return false;
}

// The requesting source of the highest priority (lowest PR, then the
// controller's order) that no level at or above it in service blocks.
bool Core::take_onchip_interrupt() {
  const OnchipSource* best = nullptr;
  int best_pr = 8;
  for (const OnchipSource& s : kSources) {
    const uint8_t ic = c.sfr[s.control];
    if ((ic & (IC_IF | IC_MK)) != IC_IF) continue;
    const int pr = ic & IC_PR;
    if (pr < best_pr) {
      best = &s;
      best_pr = pr;
    }
  }
  if (!best || (c.in_service & ((2u << best_pr) - 1))) return false;
  uint8_t& ic = c.sfr[best->control];
  ic = static_cast<uint8_t>(ic & ~IC_IF);
  c.in_service = static_cast<uint8_t>(c.in_service | (1u << best_pr));
  icount -= 50;
  if (ic & IC_BANK) {
    // Register-bank service: bank PR, PSW and PC kept in its save area.
    const uint16_t old_psw = psw();
    set_bank_word(best_pr, BANK_SAVE_PSW, old_psw);
    set_bank_word(best_pr, BANK_SAVE_PC, c.pc);
    switch_bank(best_pr);
    c.pc = bank_word(best_pr, BANK_VECTOR_PC);
    c.ie = 0;
    c.brk = 0;
    c.halted = 0;
  } else {
    interrupt(best->vector);
  }
  return true;
}

// ---- Bank-switching and on-chip instructions (0F page) ------------------------------------------

void Core::bank_instruction(uint8_t op) {
  switch (op) {
    case 0x2D: {  // BRKCS reg16: bank service by software
      const int bank = c.w[fetch8() & 7] & 7;
      icount -= 15;
      set_bank_word(bank, BANK_SAVE_PSW, psw());
      set_bank_word(bank, BANK_SAVE_PC, c.pc);
      switch_bank(bank);
      c.pc = bank_word(bank, BANK_VECTOR_PC);
      c.ie = 0;
      c.brk = 0;
      return;
    }
    case 0x94: {  // TSKSW reg16: the task of another bank resumes
      const int bank = c.w[fetch8() & 7] & 7;
      icount -= 20;
      set_bank_word(c.rb, BANK_SAVE_PSW, psw());
      set_bank_word(c.rb, BANK_SAVE_PC, c.pc);
      switch_bank(bank);
      c.pc = bank_word(bank, BANK_SAVE_PC);
      set_psw(static_cast<uint16_t>((bank_word(bank, BANK_SAVE_PSW) & 0x8FFF) | (bank << 12)), false);
      return;
    }
    case 0x91:  // RETRBI
      icount -= 12;
      c.pc = bank_word(c.rb, BANK_SAVE_PC);
      set_psw(bank_word(c.rb, BANK_SAVE_PSW), false);
      return;
    case 0x92:  // FINT: the level served ends
      icount -= 2;
      c.in_service = static_cast<uint8_t>(c.in_service & (c.in_service - 1));
      return;
    case 0x25: {  // MOVSPA: SS and SP of the bank before the switch
      icount -= 16;
      const int previous = (bank_word(c.rb, BANK_SAVE_PSW) >> 12) & 7;
      if (previous != c.rb) {
        c.sreg[SS] = bank_word(previous, BANK_SS);
        c.w[SP] = bank_word(previous, 0x1E - 2 * SP);
      }
      return;
    }
    case 0x95: {  // MOVSPB reg16: SS and SP into another bank
      const int bank = c.w[fetch8() & 7] & 7;
      icount -= 11;
      if (bank != c.rb) {
        set_bank_word(bank, BANK_SS, c.sreg[SS]);
        set_bank_word(bank, 0x1E - 2 * SP, c.w[SP]);
      }
      return;
    }
    case 0x9C: {  // BTCLR sfr, bit, short label
      const uint8_t off = fetch8();
      const int bit = fetch8() & 7;
      const auto d = static_cast<int8_t>(fetch8());
      icount -= 12;
      const uint8_t v = sfr_read(off);
      if (v & (1u << bit)) {
        sfr_write(off, static_cast<uint8_t>(v & ~(1u << bit)));
        c.pc = static_cast<uint16_t>(c.pc + d);
        icount -= 2;
      }
      return;
    }
    default:  // 0x9E STOP: the clock stops until an interrupt
      icount -= 8;
      c.halted = 1;
      return;
  }
}

// ---- Reset ------------------------------------------------------------------------------------

void Core::onchip_reset() {
  for (int which = 0; which < 3; ++which) {
    emutimer_slot* s = timer_slot[which];
    if (s && s->timer && s->callback == callback_of(this)) emutimer_adjust(s, EMUTIME_NEVER, which, EMUTIME_NEVER);
  }
  for (uint8_t& b : c.sfr) b = 0;
  for (const OnchipSource& s : kSources) c.sfr[s.control] = IC_MK | IC_PR;  // masked, lowest priority
  c.sfr[SFR_PM0] = c.sfr[SFR_PM1] = c.sfr[SFR_PM2] = c.sfr[SFR_PMT] = 0xFF;  // all inputs
  c.sfr[SFR_WTC] = c.sfr[SFR_WTC + 1] = 0xFF;
  c.sfr[SFR_PRC] = 0x4E;
  c.sfr[SFR_IDB] = 0xFF;
  c.timer[0] = c.timer[1] = v25_timer_state{};
  c.in_service = 0;
  c.rb = 0;
}

}  // namespace v30_core
