// Register interfaces of the two chips: the ES5505's 16-bit registers in
// three kinds of page, and the ES5506's 32-bit registers reached a byte at a
// time through a write and a read latch.
#include <algorithm>

#include "classic/sound/es5506.h"

namespace {

// Replaces `width` bits of `target` from bit `at` with the low bits of `value`.
inline void put_bits(uint32_t& target, int at, int width, uint32_t value) {
  // The width must stay below 32, since a shift by 32 is undefined; callers pass at most 8.
  // Surplus high bits of `value` are masked off here, so callers need not clear them.
  const uint32_t m = ((1u << width) - 1) << at;
  target = (target & ~m) | ((value << at) & m);
}

inline int32_t sign_extend(uint32_t v, int bits) {
  // Moves the field to the top as unsigned, then lets the signed shift copy its top bit down:
  // 18-bit 0x3FFFF becomes -1, while 0x1FFFF stays 131071.
  const int shift = 32 - bits;
  return int32_t(v << shift) >> shift;
}

inline es5506_chip_state* as_chip(void* p) { return static_cast<es5506_chip_state*>(p); }

// Frees the latch and signals 0 to the host. Callers must copy irqv first, since it is overwritten
// here; a voice whose request is still waiting can be latched by the next rendered block.
void acknowledge_irq(es5506_chip_state* chip) {
  chip->irqv = 0x80;
  if (chip->irq_callback) chip->irq_callback(0);
}

uint32_t read_port(const es5506_chip_state* chip) {
  return chip->port_read ? uint32_t(chip->port_read()) : 0;
}

// Word of a voice's sample under its position, bounded by its bank.
int16_t sample_under_position(const es5506_chip_state* chip, const es5506_voice_state& v) {
  // The base pointer is not tested here, so the caller must know that the bank has memory, as
  // es5505_reg_read checks.
  const uint32_t bank = (v.control >> ES5506_CTRL_BS_SHIFT) & 3;
  const uint64_t i = uint64_t(v.position >> 11) + v.bank_offset;
  return i < chip->bank_words[bank] ? chip->bank_base[bank][i] : 0;
}

// ---- ES5505 ------------------------------------------------------------------

enum : uint32_t { kAct = 13, kIrqv = 14, kPage = 15 };

// The ES5505's control view: bank select at bit 2, output pair at 8-9,
// filter mode at 10-11, bits 12-15 read as ones.
uint16_t es5505_control_view(uint32_t c) {
  // Bit 2 shows the bank and hides the internal LEI flag. Example: 0x4108 (bank 1, filter mode 1,
  // looping) reads as 0xF40C.
  return uint16_t((c & 0xFB) | ((c >> 14) & 1) << 2 | ((c >> 10) & 3) << 8 | ((c >> 8) & 3) << 10 | 0xF000);
}

void es5505_control_write(uint32_t& c, uint16_t data, bool low, bool high) {
  if (low) {
    // LEI, bit 2 of the internal word, keeps its value, because data bit 2 is the bank select and
    // goes to bit 14. Bit 15 is not touched, which limits these writes to banks 0 and 1.
    c = (c & ~0x40FBu) | (data & 0xFB) | uint32_t((data >> 2) & 1) << 14;
  }
  if (high) {
    // The two fields trade places: data bits 10-11 are the filter mode and bits 8-9 the output
    // pair, so pairs 0 to 3 can be reached.
    put_bits(c, 8, 2, data >> 10);
    put_bits(c, 10, 2, data >> 8);
  }
}

// Offsets 2, 4 and 10: bits 18-25 and 26-30 of an address.
void es5505_write_high_address(uint32_t& a, uint16_t data, bool low, bool high) {
  if (low) put_bits(a, 18, 8, data);
  // Five bits end at bit 30, which keeps the address within the ES5505's 31-bit position mask.
  if (high) put_bits(a, 26, 5, data >> 8);
}

// Register addresses have two fraction bits fewer than the internal form, hence the shifts by 2;
// the high register supplies bits 18 and up. The step register lacks one bit: step 0x800, one word
// per sample, reads as 0x400.
uint16_t es5505_read_voice(es5506_chip_state* chip, es5506_voice_state& v, uint32_t offset) {
  switch (offset) {
    case 0: return es5505_control_view(v.control);
    case 1: return uint16_t(v.step >> 1);
    case 2: return uint16_t(v.start >> 18);
    case 3: return uint16_t(v.start >> 2);
    case 4: return uint16_t(v.end >> 18);
    case 5: return uint16_t(v.end >> 2);
    case 6: return uint16_t(v.k2);
    case 7: return uint16_t(v.k1);
    case 8: return uint16_t(v.volume_left);
    case 9: return uint16_t(v.volume_right);
    case 10: return uint16_t(v.position >> 18);
    case 11: return uint16_t(v.position >> 2);
    default: (void)chip; return 0;
  }
}

void es5505_write_voice(es5506_voice_state& v, uint32_t offset, uint16_t data, bool low, bool high) {
  switch (offset) {
    case 0: es5505_control_write(v.control, data, low, high); break;
    case 1:
      if (low) put_bits(v.step, 1, 8, data);
      if (high) put_bits(v.step, 9, 8, data >> 8);
      break;
    case 2: es5505_write_high_address(v.start, data, low, high); break;
    case 3:
      // Only data bits 5-7 count in the low lane. Writing 0x0260 to a cleared start gives 0x980,
      // which reads back as 0x260.
      if (low) put_bits(v.start, 7, 3, data >> 5);
      if (high) put_bits(v.start, 10, 8, data >> 8);
      break;
    case 4: es5505_write_high_address(v.end, data, low, high); break;
    case 5:
      if (low) put_bits(v.end, 7, 3, data >> 5);
      if (high) put_bits(v.end, 10, 8, data >> 8);
      break;
    case 6:
    case 7: {
      uint32_t& k = offset == 6 ? v.k2 : v.k1;
      // K has 12 writable bits here; its low four keep their earlier value.
      if (low) put_bits(k, 4, 4, data >> 4);
      if (high) put_bits(k, 8, 8, data >> 8);
      break;
    }
    case 8:
      // Only the high byte can be written. The low byte keeps its value, 0xFF after start, so
      // writing 0x8000 then gives 0x80FF.
      if (high) put_bits(v.volume_left, 8, 8, data >> 8);
      break;
    case 9:
      if (high) put_bits(v.volume_right, 8, 8, data >> 8);
      break;
    case 10: es5505_write_high_address(v.position, data, low, high); break;
    case 11:
      if (low) put_bits(v.position, 2, 8, data);
      if (high) put_bits(v.position, 10, 8, data >> 8);
      break;
    default: break;
  }
}

// Pages 32-63, offsets 1-6: the filter memories.
int32_t* es5505_pole(es5506_voice_state& v, uint32_t offset) {
  switch (offset) {
    case 1: return &v.pole4;
    case 2: return &v.pole3;
    case 3: return &v.pole3_prev;
    case 4: return &v.pole2;
    case 5: return &v.pole2_prev;
    case 6: return &v.pole1;
    default: return nullptr;
  }
}

// ---- ES5506 ------------------------------------------------------------------

enum : uint32_t { kPort6 = 13, kIrqv6 = 14, kPage6 = 15 };

// The register form has the signed ramp in bits 8-15 and the slow flag in bit 0. Internal
// 0x800000FE, a slow ramp of -2, shows as 0xFE01; ramp_from reverses this.
uint32_t ramp_view(uint32_t ramp) { return (ramp & 0xFF) << 8 | ramp >> 31; }
uint32_t ramp_from(uint32_t v) { return ((v >> 8) & 0xFF) | (v & 1) << 31; }

uint32_t es5506_read_register(es5506_chip_state* chip, uint32_t reg) {
  if (reg >= 16) return 0;
  // On these pages irqv can be read without acknowledging the interrupt, unlike on the voice pages
  // below.
  if (chip->page >= 64) {
    switch (reg) {
      case kPort6: return read_port(chip) & 0xFFFF;
      case kIrqv6: return chip->irqv;
      case kPage6: return chip->page;
      default: return 0;
    }
  }
  switch (reg) {
    case kPort6: return read_port(chip) & 0xFFFF;
    case kIrqv6: {
      const uint32_t irqv = chip->irqv;
      acknowledge_irq(chip);
      return irqv;
    }
    case kPage6: return chip->page;
    default: break;
  }
  // Pages 0-31 and 32-63 are two register sets of the same 32 voices.
  es5506_voice_state& v = chip->voices[chip->page & 31];
  if (chip->page < 32) {
    switch (reg) {
      case 0: return v.control;
      case 1: return v.step;
      case 2: return v.volume_left;
      case 3: return v.ramp_left << 8;
      case 4: return v.volume_right;
      case 5: return v.ramp_right << 8;
      case 6: return v.envelope_count;
      case 7: return v.k2;
      case 8: return ramp_view(v.k2_ramp);
      case 9: return v.k1;
      case 10: return ramp_view(v.k1_ramp);
      case 11: return chip->active_voices;
      case 12: return chip->mode;
      default: return 0;
    }
  }
  switch (reg) {
    case 0: return v.control;
    case 1: return v.start;
    case 2: return v.end;
    case 3: return v.position;
    // Filter memories are shown as 18-bit two's complement; es5506_write_register extends the sign
    // again on the way in.
    case 4: return uint32_t(v.pole4) & 0x3FFFF;
    case 5: return uint32_t(v.pole3) & 0x3FFFF;
    case 6: return uint32_t(v.pole3_prev) & 0x3FFFF;
    case 7: return uint32_t(v.pole2) & 0x3FFFF;
    case 8: return uint32_t(v.pole2_prev) & 0x3FFFF;
    case 9: return uint32_t(v.pole1) & 0x3FFFF;
    case 10: return chip->wst;
    case 11: return chip->wend;
    case 12: return chip->lrend;
    default: return 0;
  }
}

void es5506_write_register(es5506_chip_state* chip, uint32_t reg, uint32_t value) {
  if (reg >= 16) return;
  // Handled before the page test below, as otherwise a host on page 64 or above could not leave
  // it.
  if (reg == kPage6) {
    chip->page = uint8_t(value & 0x7F);
    return;
  }
  if (chip->page >= 64) return;
  es5506_voice_state& v = chip->voices[chip->page & 31];
  if (chip->page < 32) {
    switch (reg) {
      case 0: v.control = value & 0xFFFF; break;
      case 1: v.step = value & 0x1FFFF; break;
      case 2: v.volume_left = value & 0xFFFF; break;
      case 3: v.ramp_left = (value >> 8) & 0xFF; break;
      case 4: v.volume_right = value & 0xFFFF; break;
      case 5: v.ramp_right = (value >> 8) & 0xFF; break;
      case 6:
        v.envelope_count = value & 0x1FF;
        // Starting again from 0 lets slow K ramps move on the first sample of the new envelope,
        // then on every eighth one.
        v.filter_count = 0;
        break;
      case 7: v.k2 = value & 0xFFFF; break;
      case 8: v.k2_ramp = ramp_from(value); break;
      case 9: v.k1 = value & 0xFFFF; break;
      case 10: v.k1_ramp = ramp_from(value); break;
      case 11: es5506_set_active_voices(chip, value & 0x1F); break;
      case 12: chip->mode = uint8_t(value & 0x1F); break;
      default: break;
    }
    return;
  }
  switch (reg) {
    case 0: v.control = value & 0xFFFF; break;
    // The loop start is cut to whole words, while the end below keeps four fraction bits.
    case 1: v.start = value & 0xFFFFF800u; break;
    case 2: v.end = value & 0xFFFFFF80u; break;
    case 3: v.position = value; break;
    case 4: v.pole4 = sign_extend(value, 18); break;
    case 5: v.pole3 = sign_extend(value, 18); break;
    case 6: v.pole3_prev = sign_extend(value, 18); break;
    case 7: v.pole2 = sign_extend(value, 18); break;
    case 8: v.pole2_prev = sign_extend(value, 18); break;
    case 9: v.pole1 = sign_extend(value, 18); break;
    case 10: chip->wst = uint8_t(value & 0x7F); break;
    case 11: chip->wend = uint8_t(value & 0x7F); break;
    case 12: chip->lrend = uint8_t(value & 0x7F); break;
    default: break;
  }
}

es5506_chip_state* instance0(int32_t type) { return as_chip(chip_token(type, 0)); }

}  // namespace

uint16_t es5505_reg_read(void* state, uint32_t offset) {
  es5506_chip_state* chip = as_chip(state);
  if (!chip) return 0;
  offset &= 0xF;
  // Registers 13 to 15 answer alike on every page, so they are decided before the page is looked
  // at.
  switch (offset) {
    case kAct: return chip->active_voices;
    case kIrqv: {
      const uint16_t irqv = chip->irqv;
      acknowledge_irq(chip);
      return irqv;
    }
    case kPage: return chip->page;
    default: break;
  }
  es5506_voice_state& v = chip->voices[chip->page & 31];
  if (chip->page < 32) return es5505_read_voice(chip, v, offset);
  if (chip->page < 64) {
    if (offset == 0) return es5505_control_view(v.control);
    // Reading pole 1 of a stopped voice first loads the sample under its
    // position, so the host can read sample memory through it.
    if (offset == 6 && (v.control & ES5506_CTRL_STOPS) && chip->bank_base[(v.control >> ES5506_CTRL_BS_SHIFT) & 3])
      v.pole1 = sample_under_position(chip, v);
    if (int32_t* pole = es5505_pole(v, offset)) return uint16_t(*pole);
    return 0;
  }
  if (offset == 8) return chip->mode;
  if (offset == 9) return uint16_t(read_port(chip));
  return 0;
}

void es5505_reg_write(void* state, uint32_t offset, uint16_t data, uint16_t mask) {
  es5506_chip_state* chip = as_chip(state);
  if (!chip) return;
  offset &= 0xF;
  const bool low = (mask & 0x00FF) == 0;
  const bool high = (mask & 0xFF00) == 0;
  switch (offset) {
    case kAct:
      if (low) es5506_set_active_voices(chip, data & 0x1F);
      return;
    case kIrqv: return;
    case kPage:
      if (low) chip->page = uint8_t(data & 0x7F);
      return;
    default: break;
  }
  es5506_voice_state& v = chip->voices[chip->page & 31];
  if (chip->page < 32) {
    es5505_write_voice(v, offset, data, low, high);
  } else if (chip->page < 64) {
    if (offset == 0) {
      es5505_control_write(v.control, data, low, high);
    } else if (int32_t* pole = es5505_pole(v, offset)) {
      // The low lane goes in first so that the high lane can rebuild the full signed value:
      // writing 0xFF80 gives -128. A low-lane write alone leaves the higher bits, sign included,
      // as they were.
      uint32_t p = uint32_t(*pole);
      if (low) put_bits(p, 0, 8, data);
      if (high) p = uint32_t(sign_extend((p & 0xFF) | (data & 0xFF00u), 16));
      *pole = int32_t(p);
    }
  } else if (offset == 8) {
    chip->mode = uint8_t(data & 7);
  }
}

uint8_t es5506_reg_read(void* state, uint32_t offset) {
  es5506_chip_state* chip = as_chip(state);
  if (!chip) return 0;
  const uint32_t lane = offset & 3;
  // Lane 0 performs the actual read, and lanes 1-3 hand out the rest of the latch. The host must
  // therefore begin with lane 0; a side effect such as the interrupt acknowledge then happens once
  // per register, not once per byte.
  if (lane == 0) chip->read_latch = es5506_read_register(chip, offset >> 2);
  return uint8_t(chip->read_latch >> (24 - 8 * lane));
}

void es5506_reg_write(void* state, uint32_t offset, uint8_t data) {
  es5506_chip_state* chip = as_chip(state);
  if (!chip) return;
  const uint32_t lane = offset & 3;
  // Bytes gather in the latch until lane 3 commits the whole register. Clearing it afterwards
  // makes lanes the host leaves out count as 0: a single byte 0x1F at offset 63 selects page 31.
  put_bits(chip->write_latch, int(24 - 8 * lane), 8, data);
  if (lane != 3) return;
  es5506_write_register(chip, offset >> 2, chip->write_latch);
  chip->write_latch = 0;
}

uint16_t es5505_read_0(uint32_t offset) { return es5505_reg_read(instance0(CHIP_TYPE_ES5505), offset); }

void es5505_write_0(uint32_t offset, uint16_t data, uint16_t mask) {
  es5505_reg_write(instance0(CHIP_TYPE_ES5505), offset, data, mask);
}

uint32_t es5506_read_0(uint32_t offset) { return es5506_reg_read(instance0(CHIP_TYPE_ES5506), offset); }

void es5506_write_0(uint32_t offset, uint32_t data, uint32_t skip) {
  // A nonzero `skip` drops the byte entirely, so it neither enters the latch nor commits a
  // register.
  if (skip == 0) es5506_reg_write(instance0(CHIP_TYPE_ES5506), offset, uint8_t(data));
}

void es5505_set_voice_bank(int voice, uint32_t offset) {
  es5506_chip_state* chip = instance0(CHIP_TYPE_ES5505);
  // Voice numbers outside 0-31 are ignored. Rendering copies the offset when it begins a voice's
  // block, so a change is heard from the next block on.
  if (chip && voice >= 0 && voice < ES5506_VOICES) chip->voices[voice].bank_offset = offset;
}
