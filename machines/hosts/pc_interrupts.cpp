// The 8259 pair and the 8253 counters of the PC machine hosts.
#include "machines/hosts/pc_interrupts.h"

namespace {

constexpr uint8_t kIcw1Icw4 = 0x01, kIcw1Level = 0x08;
constexpr uint8_t kIcw4AutoEoi = 0x02;
constexpr uint8_t kOcw3ReadIsr = 0x01, kOcw3SpecialMask = 0x20;

// The first set bit of `bits` searched from `base` upwards, modulo 8; -1 when none.
int first_from(uint8_t bits, uint8_t base) {
  for (int i = 0; i < 8; ++i) {
    const int line = (base + i) & 7;
    if (bits & (1u << line)) return line;
  }
  return -1;
}

void write_ocw2(PicState& pic, uint8_t v) {
  int level;
  if (v & 0x40) {
    level = v & 7;  // specific
  } else {
    if (pic.isr == 0) return;
    level = first_from(pic.isr, pic.priority_base);  // the highest in service
  }
  if (v & 0x80) pic.priority_base = static_cast<uint8_t>((level + 1) & 7);  // rotate: L becomes lowest
  if (v & 0x20) pic.isr = static_cast<uint8_t>(pic.isr & ~(1u << level));
}

void write_ocw3(PicState& pic, uint8_t v) {
  const uint8_t old = pic.ocw3;
  uint8_t next = (v & 0x02) ? v : static_cast<uint8_t>((v | old) & kOcw3ReadIsr);
  if (!(next & 0x40)) next = static_cast<uint8_t>((next & ~kOcw3SpecialMask) | (old & kOcw3SpecialMask));
  pic.ocw3 = next;
}

// A level-triggered line stays requested after it is accepted, but only under the rule that asks
// for this.
inline bool keeps_request(const PicState& pic, PicAcknowledge rule) {
  return rule == PicAcknowledge::kLevelKeepsRequest && (pic.icw1 & kIcw1Level);
}

}  // namespace

uint8_t pic_read(const PicState& pic, bool odd_port) {
  // The odd port reads the mask; the even one reads the register last selected through OCW3.
  if (odd_port) return pic.imr;
  return (pic.ocw3 & kOcw3ReadIsr) ? pic.isr : pic.irr;
}

// On the odd port the byte's meaning depends on init_step: the mask when it is 0, otherwise the
// next of ICW2, ICW3 and ICW4. On the even port bits 3 and 4 decide: 11h is ICW1, 0Bh is OCW3 and
// 20h is OCW2.
void pic_write(PicState& pic, bool odd_port, uint8_t v) {
  if (odd_port) {
    if (pic.init_step == 0) {
      pic.imr = v;
      return;
    }
    if (pic.init_step == 1) pic.icw2 = v;
    else if (pic.init_step == 2) pic.icw3 = v;
    else pic.icw4 = v;
    // After ICW1 = 11h the limit is 4, so three bytes follow; after 10h it is 3, so two do.
    ++pic.init_step;
    // ICW3 is always expected, ICW4 only when ICW1 asks for it.
    if (pic.init_step >= 3 + (pic.icw1 & kIcw1Icw4)) pic.init_step = 0;
    return;
  }
  if ((v & 0x18) != 0 && (v & 0x18) != 0x08) {
    // ICW1: a new initialisation; the in-service bits stay.
    pic.icw1 = v;
    pic.imr = pic.irr = pic.ocw3 = pic.priority_base = 0;
    pic.init_step = 1;
  } else if ((v & 0x18) == 0x08) {
    write_ocw3(pic, v);
  } else {
    write_ocw2(pic, v);
  }
}

// Picks the interrupt to deliver, updates both controllers as an acknowledge would, and returns
// its vector, or -1 with nothing changed.
int pic_accept(PicPair& pics, PicAcknowledge rule) {
  PicState& m = pics.master;
  PicState& s = pics.slave;
  const uint8_t slave_pending = static_cast<uint8_t>(s.irr & ~s.imr);
  // The slave's ICW3 holds the number of the master line it is wired to: 7 gives 80h.
  const uint8_t cascade = static_cast<uint8_t>(1u << (s.icw3 & 7));
  // A pending slave shows up as a request on the cascade line, so the master's mask can hold back
  // the whole slave.
  uint8_t candidates = static_cast<uint8_t>((m.irr | (slave_pending ? cascade : 0)) & ~m.imr);
  if (candidates == 0) return -1;
  // Fully nested: an in-service line blocks the lines below it.
  if (!(m.ocw3 & kOcw3SpecialMask)) candidates |= m.isr;
  // Lines in service compete too; when one of them wins, nothing of higher priority is waiting.
  const int line = first_from(candidates, m.priority_base);
  const uint8_t bit = static_cast<uint8_t>(1u << line);
  if (m.icw3 & bit) {
    if (slave_pending == 0) return -1;
    uint8_t slave_candidates = slave_pending;
    if (!(s.ocw3 & kOcw3SpecialMask)) slave_candidates |= s.isr;
    const int slave_line = first_from(slave_candidates, s.priority_base);
    const uint8_t slave_bit = static_cast<uint8_t>(1u << slave_line);
    // The master's own in-service bit is not tested on this path, so a higher slave line can
    // interrupt a lower one already being served.
    if (s.isr & slave_bit) return -1;
    // With automatic end of interrupt no in-service bit is set, as the program will send no EOI to
    // clear it.
    if (!(s.icw4 & kIcw4AutoEoi)) {
      m.isr |= cascade;
      s.isr |= slave_bit;
    }
    if (!keeps_request(s, rule)) {
      s.irr = static_cast<uint8_t>(s.irr & ~slave_bit);
      m.irr = static_cast<uint8_t>(m.irr & ~cascade);
    }
    return (s.icw2 & 0xF8) | slave_line;
  }
  if (m.isr & bit) return -1;
  if (!(m.icw4 & kIcw4AutoEoi)) m.isr |= bit;
  if (!keeps_request(m, rule)) m.irr = static_cast<uint8_t>(m.irr & ~bit);
  return (m.icw2 & 0xF8) | line;
}

namespace {

inline bool is_slave(const PicPorts& ports, uint32_t port) { return (port & ports.slave_mask) == ports.slave_value; }

}  // namespace

uint8_t pic_port_read(const PicPair& pics, const PicPorts& ports, uint32_t port) {
  return pic_read(is_slave(ports, port) ? pics.slave : pics.master, (port & ports.odd_bit) != 0);
}

void pic_port_write(PicPair& pics, const PicPorts& ports, uint32_t port, uint8_t value) {
  pic_write(is_slave(ports, port) ? pics.slave : pics.master, (port & ports.odd_bit) != 0, value);
}

bool pic_unmasked_in_service(const PicPair& pics) {
  return (pics.master.isr & ~pics.master.imr) != 0 || (pics.slave.isr & ~pics.slave.imr) != 0;
}

// ---- 8253 --------------------------------------------------------------------------

namespace {

// 1 is the low byte only, 2 the high byte only, 3 low then high.
inline int access_mode(const PitChannel& ch) { return (ch.control >> 4) & 3; }

}  // namespace

void pit_power_on(PitChannel& ch, uint8_t control) {
  ch.control = control;
  ch.flags = static_cast<uint8_t>((ch.flags & 0xE0) | kPitArmed);
}

// In access mode 3 the first read after a latch clears kPitLatched and sets kPitLatchMore; the
// second still sees the latched value and clears that too. Both halves thus come from one count,
// even if the counter has moved on.
uint8_t pit_read(PitChannel& ch, uint16_t current) {
  uint16_t value = current;
  if (ch.flags & (kPitLatched | kPitLatchMore)) {
    // A latch serves two reads in access mode 3, one otherwise.
    value = ch.latched;
    ch.flags = static_cast<uint8_t>(ch.flags & ~kPitLatched);
    if (access_mode(ch) == 3) ch.flags ^= kPitLatchMore;
  }
  switch (access_mode(ch)) {
    case 1: return static_cast<uint8_t>(value);
    case 2: return static_cast<uint8_t>(value >> 8);
    default: {
      const bool high = ch.flags & kPitReadHigh;
      ch.flags ^= kPitReadHigh;
      return static_cast<uint8_t>(high ? value >> 8 : value);
    }
  }
}

// Access bits of 0 are the latch command, which leaves the mode alone. Otherwise a new mode is
// set; bit 6 marks that no count has followed yet, and pit_load clears it.
void pit_control(PitChannel& ch, uint8_t v, uint16_t current) {
  if (v & 0x30) {
    ch.control = static_cast<uint8_t>((v & 0x3F) | 0x40);
    ch.flags = static_cast<uint8_t>((ch.flags & 0xE0) | kPitArmed);
  } else {
    ch.latched = current;
    ch.flags = static_cast<uint8_t>((ch.flags & ~kPitLatchMore) | kPitLatched);
  }
}

// Returns the clocks to count, 1 to 65536, or 0 while the high byte is still awaited. In access
// mode 3, 34h then 12h loads 1234h.
uint32_t pit_load(PitChannel& ch, uint8_t v) {
  uint16_t count;
  switch (access_mode(ch)) {
    case 1: count = v; break;
    case 2: count = static_cast<uint16_t>(v << 8); break;
    case 3: {
      const bool high = ch.flags & kPitWriteHigh;
      ch.flags ^= kPitWriteHigh;
      if (!high) {
        ch.count = static_cast<uint16_t>((ch.count & 0xFF00) | v);
        return 0;
      }
      count = static_cast<uint16_t>(v << 8 | (ch.count & 0xFF));
      break;
    }
    default: count = 0; break;
  }
  ch.flags |= kPitArmed;
  ch.count = count;
  ch.control = static_cast<uint8_t>(ch.control & ~0x40);
  return ((count - 1u) & 0xFFFF) + 1;  // 0 loads 65536
}

// Modes 2 and 3 are periodic and stay armed. The others report one expiry, then false until
// pit_load or a new mode arms the channel again.
bool pit_expired(PitChannel& ch) {
  if (!(ch.flags & kPitArmed)) return false;
  if ((ch.control & 0x0C) != 0x04) ch.flags = static_cast<uint8_t>(ch.flags & ~kPitArmed);  // not modes 2, 3
  return true;
}
