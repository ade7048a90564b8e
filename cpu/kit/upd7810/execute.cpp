// The uPD7810 execute loop: interrupts by priority between instructions
// (masked by MKL/MKH, NMI on its edge), the skip flag and the MVI A / LXI H
// strings, HALT and STOP, and the on-chip units that count the core's
// states (timers, serial receiver and transmitter).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "cpu/kit/upd7810/core.h"

namespace upd7810_core {

Core cpu;

namespace {

struct Source {
  int flag;
  int mask_bit;  // MKL bits 0-7, MKH bits 8-9
  uint16_t vector;
};

// Maskable sources by priority: INTT0/INTT1 0x08, INT1/INT2 0x10,
// INTE0/INTE1 0x18, INTEIN/INTAD 0x20, INTSR/INTST 0x28.
constexpr Source kSources[] = {
    {IRF_FT0, 0, 0x08}, {IRF_FT1, 1, 0x08}, {IRF_F1, 2, 0x10},   {IRF_F2, 3, 0x10},  {IRF_FE0, 4, 0x18},
    {IRF_FE1, 5, 0x18}, {IRF_FEIN, 6, 0x20}, {IRF_FAD, 7, 0x20}, {IRF_FSR, 8, 0x28}, {IRF_FST, 9, 0x28},
};

}  // namespace

void Core::reset() {
  c.pc.w = 0;
  c.prev_pc = 0;
  c.psw = 0;
  c.iff = 0;
  c.halt = 0;
  c.nmi_pending = 0;
  c.irf = 0;
  for (uint8_t& r : c.sr) r = 0;
  c.sr[UPD7810_SR_MKL] = 0xFF;  // every source masked
  c.sr[UPD7810_SR_MKH] = 0x03;
  c.sr[UPD7810_SR_MA] = 0xFF;   // every port bit an input
  c.sr[UPD7810_SR_MB] = 0xFF;
  c.sr[UPD7810_SR_MC] = 0xFF;
  c.sr[UPD7810_SR_MF] = 0xFF;
  c.sr[UPD7810_SR_TMM] = 0xFF;  // timers stopped
  c.cnt0 = c.cnt1 = 0;
  c.timer_states[0] = c.timer_states[1] = 0;
  c.serial = {};
  c.transmitter = {};
  c.event = {};
}

void Core::set_input_line(int line, int state) {
  const auto s = static_cast<uint8_t>(state);
  if (line == CPU_INPUT_LINE_NMI) {
    if (s && !c.nmi_state) c.nmi_pending = 1;
    c.nmi_state = s;
  } else if (line == UPD7810_LINE_INT1 || line == UPD7810_LINE_INT2) {
    c.lines[line] = s;
  }
}

// PSW, then PC, go on the stack; interrupts are disabled.
void Core::interrupt_to(uint16_t vector) {
  c.sp.w = static_cast<uint16_t>(c.sp.w - 1);
  wr8(c.sp.w, c.psw);
  push(c.pc.w);
  c.psw &= static_cast<uint8_t>(~(PSW_SK | PSW_L1 | PSW_L0));
  c.iff = 0;
  c.pc.w = vector;
  icount -= INTERRUPT_STATES;
}

// The unmasked requests as a bit set over kSources. Source i has request
// flag i + 1 and mask bit i, so the set is the flags shifted down by one
// with the masks taken out.
static_assert([] {
  for (size_t i = 0; i < std::size(kSources); ++i)
    if (kSources[i].flag != int(i) + 1 || kSources[i].mask_bit != int(i)) return false;
  return true;
}());
unsigned Core::unmasked_requests() const {
  unsigned requests = c.irf;
  requests |= unsigned(c.lines[UPD7810_LINE_INT1] != 0) << IRF_F1;
  requests |= unsigned(c.lines[UPD7810_LINE_INT2] != 0) << IRF_F2;
  const unsigned masks = c.sr[UPD7810_SR_MKL] | ((c.sr[UPD7810_SR_MKH] & 3u) << 8);
  return (requests >> 1) & ~masks & ((1u << std::size(kSources)) - 1);
}

// HALT ends on NMI or on any unmasked request (taken if interrupts are
// enabled, else the program goes on after HALT); STOP only on NMI.
bool Core::wakes() const { return c.nmi_pending || (c.halt == 1 && unmasked_requests()); }

// Two sources share each vector. Accepting one clears its request flag
// when the other is masked; with both unmasked the flags stay for the
// handler to test (and clear) with SKIT.
bool Core::take_interrupt() {
  if (c.nmi_pending) {
    c.nmi_pending = 0;
    c.halt = 0;
    interrupt_to(0x0004);
    return true;
  }
  if (!c.iff) return false;
  const unsigned pending = unmasked_requests();
  if (!pending) return false;
  const auto i = static_cast<size_t>(std::countr_zero(pending));
  const Source& s = kSources[i];
  const unsigned masks = c.sr[UPD7810_SR_MKL] | ((c.sr[UPD7810_SR_MKH] & 3u) << 8);
  const bool partner_open = !(masks & (1u << kSources[i ^ 1].mask_bit));
  if (!partner_open) c.irf &= static_cast<uint16_t>(~(1u << s.flag));
  if ((s.flag == IRF_F1 || s.flag == IRF_F2) && c.irq_callback) c.irq_callback(s.flag == IRF_F1 ? 1 : 2);
  c.halt = 0;
  interrupt_to(s.vector);
  return true;
}

// Timers: TMM bits 1-0 and 3-2 pick phi-12 (0) or phi-384 (1) for TM0 and
// TM1 (2 and 3 stop them); bits 4 and 7 (TS0, TS1) stop and clear them. A
// counter that reaches its TM register requests INTT0/INTT1 and restarts.
// Serial receiver: with SMH bit 2 (RXE) set it takes one bit from line 60
// per bit time (32 states times the SML bits 1-0 factor 1, 16 or 64); the
// eighth bit moves the byte to RXB and requests INTSR, and the receiver
// waits until the program reads RXB before it takes the next byte's bits.
// Transmitter: a TXB byte written with TXE requests INTST once its frame
// (ports.cpp) has had its states.
void Core::run_units(int states) {
  const uint8_t tmm = c.sr[UPD7810_SR_TMM];
  for (int t = 0; t < 2; ++t) {
    const int clock = (tmm >> (2 * t)) & 3;
    const bool stopped = tmm & (t ? 0x80 : 0x10);
    uint8_t& count = t ? c.cnt1 : c.cnt0;
    if (stopped) {
      count = 0;
      c.timer_states[t] = 0;
      continue;
    }
    if (clock > 1) continue;
    c.timer_states[t] += states;
    while (c.timer_states[t] >= TIMER_CLOCK[clock]) {
      c.timer_states[t] -= TIMER_CLOCK[clock];
      if (++count == c.sr[t ? UPD7810_SR_TM1 : UPD7810_SR_TM0]) {
        count = 0;
        c.irf |= static_cast<uint16_t>(1u << (t ? IRF_FT1 : IRF_FT0));
      }
    }
  }
  if (c.transmitter.busy && (c.transmitter.states -= states) <= 0) {
    c.transmitter.busy = 0;
    c.irf |= 1u << IRF_FST;
  }
  if (c.serial.bits == 9) {
    c.serial.bits = 0;
    c.serial.states = 0;
  } else if ((c.sr[UPD7810_SR_SMH] & 0x04) && c.serial.bits < 8) {
    static constexpr int factor[4] = {1, 1, 16, 64};
    const int bit_states = SERIAL_BASE_STATES * factor[c.sr[UPD7810_SR_SML] & 3];
    c.serial.states += states;
    while (c.serial.states >= bit_states && c.serial.bits < 8) {
      c.serial.states -= bit_states;
      const int bit = io_line(UPD7810_LINE_RXD, 0) & 1;
      c.serial.shift = static_cast<uint8_t>(c.serial.shift | (bit << c.serial.bits));
      if (++c.serial.bits == 8) {
        c.sr[UPD7810_SR_RXB] = c.serial.shift;
        c.serial.shift = 0;
        c.serial.states = 0;
        c.irf |= 1u << IRF_FSR;
      }
    }
  }
}

// Whether run_units would change nothing: each timer stopped and already
// cleared, or on neither clock; no frame being sent; the receiver neither
// due to start again nor taking bits. A program that uses none of them
// passes the call by.
inline bool units_idle(const upd7810_context& c) {
  const uint8_t tmm = c.sr[UPD7810_SR_TMM];
  for (int t = 0; t < 2; ++t) {
    const bool stopped = tmm & (t ? 0x80 : 0x10);
    if (stopped ? ((t ? c.cnt1 : c.cnt0) != 0 || c.timer_states[t] != 0) : ((tmm >> (2 * t)) & 3) <= 1) return false;
  }
  if (c.transmitter.busy || c.serial.bits == 9) return false;
  return !((c.sr[UPD7810_SR_SMH] & 0x04) && c.serial.bits < 8);
}

// MVI A,byte sets L1, MVI L,byte and LXI H,word set L0, every other
// instruction clears both: a string of them runs its first and passes over
// the rest like skipped instructions, so a table of MVI A (or LXI H) entries
// entered anywhere loads only the entry it was entered at.
int Core::execute(int cycles) {
  icount = cycles;
  do {
    const int before = icount;
    if (c.halt) {
      if (!wakes()) {
        if (c.halt == 2) {  // STOP: the clock stands until NMI
          if (icount > 0) icount = 0;
          break;
        }
        icount -= 4;  // HALT: the units run on while it waits
        run_units(4);
        continue;
      }
      c.halt = 0;
    }
    if (c.nmi_pending || c.iff) take_interrupt();
    c.prev_pc = c.pc.w;
    const uint8_t op = cpumem_fetch_opcode8(c.pc.w++);
    if (!(c.psw & (PSW_SK | PSW_L1 | PSW_L0))) {  // the common case: nothing to pass over
      step(op);
    } else {
      const uint8_t strings = c.psw & (PSW_L1 | PSW_L0);
      c.psw &= static_cast<uint8_t>(~(PSW_L1 | PSW_L0));
      if (c.psw & PSW_SK) {
        c.psw &= static_cast<uint8_t>(~PSW_SK);
        skip(op);
      } else if (op == 0x69 && (strings & PSW_L1)) {
        skip(op);
        c.psw |= PSW_L1;
      } else if ((op == 0x6F || op == 0x34) && (strings & PSW_L0)) {
        skip(op);
        c.psw |= PSW_L0;
      } else {
        step(op);
      }
    }
    if (!units_idle(c)) run_units(before - icount);
  } while (icount > 0);
  return cycles - icount;
}

}  // namespace upd7810_core
