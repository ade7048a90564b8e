#include "classic/sound/ymf262.h"

#include <cstdlib>

#include "classic/sound/opl_common.h"
#include "classic/sound/opl_tables.h"
#include "classic/sound/ymf262_tables.h"

namespace {

constexpr uint8_t kStatusIrq = 0x80;
constexpr uint8_t kTimerFlags = 0x60;  // timer 1 (0x40), timer 2 (0x20)

// ---- pairs ---------------------------------------------------------------------

// Channels 0-2 and 9-11 are the first of a pair, 3-5 and 12-14 the second.
inline bool is_pair_first(int c) { return (c % 9) < 3; }
inline bool is_pair_second(int c) { return (c % 9) >= 3 && (c % 9) < 6; }

// A joined pair while the chip is in OPL3 mode.
inline bool joined_first(const ymf262_chip_state* chip, int c) {
  return chip->new_mode && is_pair_first(c) && chip->channels[c].four_op;
}
inline bool joined_second(const ymf262_chip_state* chip, int c) {
  return chip->new_mode && is_pair_second(c) && chip->channels[c - 3].four_op;
}

using opl_common::key_off;
using opl_common::key_slot;
using opl_common::write_rhythm;

void key_channel(ymf262_channel_state* ch, bool on) {
  key_slot(&ch->slots[0], on, OPL_KEY_CHANNEL);
  key_slot(&ch->slots[1], on, OPL_KEY_CHANNEL);
}

// ---- rates ---------------------------------------------------------------------------

inline void calc_slot_rates(const ymf262_channel_state* freq, ymf262_slot_state* slot) {
  opl_common::calc_slot_rates(freq, slot, YMF262_ATTACK_INSTANT);
}

// The channel whose frequency data a slot of channel c takes: the pair's
// first channel for the second half of a joined pair.
const ymf262_channel_state* freq_source(const ymf262_chip_state* chip, int c) {
  return joined_second(chip, c) ? &chip->channels[c - 3] : &chip->channels[c];
}

// ---- status and interrupt ------------------------------------------------------------

// The line rises when a flag is set and falls (status 0) when none is left.
void update_irq(ymf262_chip_state* chip) {
  const bool flags = (chip->status & 0x7F) != 0;
  if (!(chip->status & kStatusIrq) && flags) {
    chip->status |= kStatusIrq;
    if (chip->irq_handler) chip->irq_handler(chip->irq_param, 1);
  } else if ((chip->status & kStatusIrq) && !flags) {
    chip->status = 0;
    if (chip->irq_handler) chip->irq_handler(chip->irq_param, 0);
  }
}

// Masked flags are never stored.
void set_status_flags(ymf262_chip_state* chip, uint8_t flags) {
  chip->status |= uint8_t(flags & chip->irq_enable_mask);
  update_irq(chip);
}

void clear_status_flags(ymf262_chip_state* chip, uint8_t flags) {
  chip->status &= uint8_t(~flags);
  update_irq(chip);
}

inline int irq_bit(const ymf262_chip_state* chip) { return (chip->status >> 7) & 1; }

// ---- control registers ---------------------------------------------------------------

// Register 0x04: bit 7 resets the two timer flags; otherwise bits 6 and 5
// mask (and clear) them and bits 1 and 0 start timer 2 and timer 1.
void write_irq_control(ymf262_chip_state* chip, int value) {
  if (value & 0x80) {
    clear_status_flags(chip, kTimerFlags);
    return;
  }
  chip->status &= uint8_t(~(value & kTimerFlags));
  chip->irq_enable_mask = uint8_t(~value & kTimerFlags);
  update_irq(chip);
  opl_common::report_timers(chip, value);
}

void write_control(ymf262_chip_state* chip, int reg, int value) {
  switch (reg) {
    case 0x02: chip->timer_count[0] = (256 - value) * 4; break;
    case 0x03: chip->timer_count[1] = (256 - value) * 16; break;
    case 0x04: write_irq_control(chip, value); break;
    case 0x08: chip->note_select = uint8_t(value); break;
    default: break;  // no function
  }
}

// ---- connections -------------------------------------------------------------------

// A channel on its own: the first slot feeds the second (CNT 0) or the
// output (CNT 1); the second slot goes to the output.
void connect_two_op(ymf262_chip_state* chip, int c) {
  ymf262_channel_state* ch = &chip->channels[c];
  ch->slots[0].output_target = ch->slots[0].connection ? &chip->channel_sum[c] : &chip->mod_input;
  ch->slots[1].output_target = &chip->channel_sum[c];
}

// A joined pair (c, c + 3), by c's CNT x 2 + (c + 3)'s CNT:
// 0: 1-2-3-4; 1: 1-2, 3-4; 2: 1, 2-3-4; 3: 1, 2-3, 4.
void connect_pair(ymf262_chip_state* chip, int c) {
  ymf262_slot_state* a = chip->channels[c].slots;
  ymf262_slot_state* b = chip->channels[c + 3].slots;
  int32_t* out_a = &chip->channel_sum[c];
  int32_t* out_b = &chip->channel_sum[c + 3];
  int32_t* m1 = &chip->mod_input;
  int32_t* m2 = &chip->mod_input2;
  struct Targets {
    int32_t *a0, *a1, *b0, *b1;
  };
  const Targets t[4] = {{m1, m2, m1, out_b}, {m1, out_a, m1, out_b}, {out_a, m2, m1, out_b}, {out_a, m2, out_b, out_b}};
  const Targets& k = t[a[0].connection * 2 + b[0].connection];
  a[0].output_target = k.a0;
  a[1].output_target = k.a1;
  b[0].output_target = k.b0;
  b[1].output_target = k.b1;
}

void connect_channel(ymf262_chip_state* chip, int c) {
  if (joined_first(chip, c)) connect_pair(chip, c);
  else if (joined_second(chip, c)) connect_pair(chip, c - 3);
  else connect_two_op(chip, c);
}

// Register 0x104: bits 0-5 join channels 0, 1, 2, 9, 10, 11 with the channel
// three above. The pairs' connections follow at once.
void write_four_op(ymf262_chip_state* chip, int value) {
  if (value == chip->four_op_register) return;
  chip->four_op_register = uint8_t(value);
  static constexpr int kFirst[6] = {0, 1, 2, 9, 10, 11};
  for (int i = 0; i < 6; ++i) chip->channels[kFirst[i]].four_op = uint8_t((value >> i) & 1);
  for (int c : kFirst) {
    connect_channel(chip, c);
    connect_channel(chip, c + 3);
  }
}

// ---- operator registers ------------------------------------------------------------

void write_slot(ymf262_chip_state* chip, int group, int c, int k, int value) {
  ymf262_slot_state* slot = &chip->channels[c].slots[k];
  const ymf262_channel_state* freq = freq_source(chip, c);
  switch (group) {
    case 0x20: opl_common::write_mode_multiple(freq, slot, value, YMF262_ATTACK_INSTANT); break;
    case 0x40: opl_common::write_level(freq, slot, value); break;
    case 0x60: opl_common::write_attack_decay(slot, value, YMF262_ATTACK_INSTANT); break;
    case 0x80: opl_common::write_sustain_release(slot, value); break;
    case 0xE0: slot->wave_offset = uint32_t(value & (chip->new_mode ? 7 : 3)) * OPL_WAVE_LEN; break;
    default: break;
  }
}

// Key of a 0xB0 write: a joined pair keys its four slots through its first
// channel and ignores its second channel's key bit.
void write_key(ymf262_chip_state* chip, int c, bool on) {
  if (joined_first(chip, c)) {
    key_channel(&chip->channels[c], on);
    key_channel(&chip->channels[c + 3], on);
  } else if (!joined_second(chip, c)) {
    key_channel(&chip->channels[c], on);
  }
}

// A new F-number or block: the channel's data, then the slots that take it
// (all four of a joined pair through its first channel, none through its
// second).
void set_freq_word(ymf262_chip_state* chip, int c, uint32_t freq_word) {
  ymf262_channel_state* ch = &chip->channels[c];
  if (!opl_common::set_channel_freq(chip, ch, freq_word, chip->note_select)) return;
  if (joined_second(chip, c)) return;
  const int last = joined_first(chip, c) ? c + 3 : c;
  for (int n = c; n <= last; n += 3)
    for (ymf262_slot_state& s : chip->channels[n].slots) {
      opl_common::update_ksl(ch, &s);
      calc_slot_rates(ch, &s);
    }
}

// 0xC0: output enables (OPL3 mode), feedback and connection.
void write_output_connection(ymf262_chip_state* chip, int c, int value) {
  for (int k = 0; k < YMF262_OUTPUTS; ++k)
    chip->output_enable[4 * c + k] = (!chip->new_mode || ((value >> (4 + k)) & 1)) ? ~0u : 0u;
  ymf262_slot_state* m = &chip->channels[c].slots[0];
  const int fb = (value >> 1) & 7;
  m->feedback_shift = fb ? uint8_t(fb + 7) : 0;
  m->connection = uint8_t(value & 1);
  connect_channel(chip, c);
}

// 0xA0-0xA8, 0xB0-0xB8, 0xC0-0xC8 of a bank (low nibble above 8 ignored).
void write_channel(ymf262_chip_state* chip, int reg, int offset, int value) {
  if ((reg & 0x0F) > 8) return;
  const int c = (reg & 0x0F) + offset;
  ymf262_channel_state* ch = &chip->channels[c];
  switch (reg & 0xF0) {
    case 0xA0: set_freq_word(chip, c, (ch->freq_word & 0x1F00) | uint32_t(value)); break;
    case 0xB0:
      write_key(chip, c, (value & 0x20) != 0);
      set_freq_word(chip, c, (uint32_t(value & 0x1F) << 8) | (ch->freq_word & 0xFF));
      break;
    case 0xC0: write_output_connection(chip, c, value); break;
    default: break;  // 0xD0-0xDF
  }
}

void write_operator(ymf262_chip_state* chip, int reg, int offset, int value) {
  if (reg == 0xBD) {
    if (offset == 0) write_rhythm(chip, value);
    return;
  }
  const int group = reg & 0xE0;
  if (group == 0xA0 || group == 0xC0) {
    write_channel(chip, reg, offset, value);
    return;
  }
  const int s = opl_slot_map[std::size_t(reg & 0x1F)];
  if (s >= 0) write_slot(chip, group, s / 2 + offset, s & 1, value);
}

}  // namespace

ymf262_chip_state* ymf262_init(int32_t clock, int32_t rate) {
  ymf262_init_tables();
  auto* chip = static_cast<ymf262_chip_state*>(std::calloc(1, sizeof(ymf262_chip_state)));
  if (!chip) return nullptr;
  chip->clock = clock;
  chip->rate = rate;
  opl_common::init_rates(chip, 288.0);
  ymf262_reset(chip);
  return chip;
}

void ymf262_shutdown(ymf262_chip_state* chip) { std::free(chip); }

// Leaves phases, feedback memories, LFO counters, the noise clock and the
// NEW bit as they were.
void ymf262_reset(ymf262_chip_state* chip) {
  clear_status_flags(chip, kTimerFlags);
  chip->env_ticks = 0;
  chip->env_clock = 0;
  chip->noise_shift = 1;
  chip->note_select = 0;

  // The pairs part with register 0x104, so that a later 0x104 = 0 never
  // leaves them joined; the 0xC0 writes below then connect two-operator
  // channels.
  chip->four_op_register = 0;
  for (ymf262_channel_state& ch : chip->channels) ch.four_op = 0;

  for (int reg : {0x01, 0x02, 0x03, 0x04}) ymf262_write_reg(chip, reg, 0);
  for (int reg = 0xFF; reg >= 0x20; --reg) ymf262_write_reg(chip, reg, 0);
  for (int reg = 0x1FF; reg >= 0x120; --reg) ymf262_write_reg(chip, reg, 0);

  for (ymf262_channel_state& ch : chip->channels)
    for (ymf262_slot_state& s : ch.slots) {
      s.env_state = OPL_EG_OFF;
      s.attenuation = OPL_ENV_MAX;
    }
  // The next 0x04 write reports both timers, started or stopped.
  chip->timer_running[0] = chip->timer_running[1] = 0xFF;
  chip->mute_mask = 0;
}

void ymf262_set_timer_handler(ymf262_chip_state* chip, opl_timer_handler_fn handler, void* param) {
  opl_common::set_timer_handler(chip, handler, param);
}

void ymf262_set_irq_handler(ymf262_chip_state* chip, opl_irq_handler_fn handler, void* param) {
  opl_common::set_irq_handler(chip, handler, param);
}

void ymf262_set_mute_mask(ymf262_chip_state* chip, uint32_t mask) { chip->mute_mask = mask; }

void ymf262_write_reg(ymf262_chip_state* chip, int reg, int value) {
  reg &= 0x1FF;
  value &= 0xFF;
  int offset = 0;
  if (reg & 0x100) {
    switch (reg) {
      case 0x101: return;
      case 0x104: write_four_op(chip, value); return;
      case 0x105: chip->new_mode = uint8_t(value & 1); return;
      default: offset = 9; break;
    }
  }
  const int low = reg & 0xFF;
  if (low < 0x20) write_control(chip, low, value);
  else write_operator(chip, low, offset, value);
}

int ymf262_write(ymf262_chip_state* chip, int port, int value) {
  value &= 0xFF;
  switch (port & 3) {
    case 0: chip->address = uint32_t(value); break;
    case 2:
      // In OPL2 mode the second address port reaches bank 0, except for
      // the NEW register itself.
      if (chip->new_mode) chip->address = uint32_t(value) + 0x100;
      else chip->address = value == 5 ? 0x105 : uint32_t(value);
      break;
    default: ymf262_write_reg(chip, int(chip->address), value); break;
  }
  return irq_bit(chip);
}

uint8_t ymf262_read(ymf262_chip_state* chip, int port) { return (port & 3) == 0 ? chip->status : 0; }

int ymf262_timer_over(ymf262_chip_state* chip, int timer) {
  timer &= 1;
  set_status_flags(chip, timer ? 0x20 : 0x40);
  opl_common::report_overflow(chip, timer);
  return irq_bit(chip);
}
