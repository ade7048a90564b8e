/*
 * Decodes register writes for three related FM chips into the operator, channel, timer and
 * interrupt state that the renderer later reads. Writes pass through opl_write_reg, which splits
 * them at 0x20 into chip control and operator or channel groups; the field arithmetic is in
 * opl_common. Outside reset, status flags change through one set and one clear function, which
 * compare them with the enable mask and tell the owner when the interrupt line moves. A chip must
 * be created and reset before use, and the owner must run the timers and report each expiry to
 * opl_timer_over.
 */
#include "classic/sound/opl.h"

#include <cstdlib>
#include <new>

#include "classic/sound/opl_common.h"
#include "classic/sound/opl_tables.h"

namespace {

// Delta-T unit of the Y8950: addresses in 32-byte units, 23-bit output range.
constexpr uint8_t kDeltaTPortShift = 5;
constexpr int32_t kDeltaTOutputRange = 1 << 23;

using opl_common::key_off;
using opl_common::key_on;
using opl_common::key_slot;
using opl_common::write_rhythm;

// ---- rates -------------------------------------------------------------------

inline void opl_calc_slot_rates(const opl_channel_state* ch, opl_slot_state* slot) {
  opl_common::calc_slot_rates(ch, slot, OPL_ATTACK_INSTANT);
}

// ---- status and interrupt ----------------------------------------------------

void raise_irq_if_due(opl_chip_state* chip) {
  // The IRQ bit doubles as the memory of the line's state, so the handler hears only the change
  // from 0 to 1, not each further flag. The bit is set before the call, so a handler that reads
  // the status already sees it.
  if (!(chip->status & OPL_STATUS_IRQ) && (chip->status & chip->irq_enable_mask)) {
    chip->status |= OPL_STATUS_IRQ;
    if (chip->irq_handler) chip->irq_handler(chip->irq_param, 1);
  }
}

// Drops the line only when no enabled flag is left: with both timer flags enabled, clearing 0x40
// from 0xE0 leaves 0xA0 and the line stays active.
void release_irq_if_clear(opl_chip_state* chip) {
  if ((chip->status & OPL_STATUS_IRQ) && !(chip->status & chip->irq_enable_mask)) {
    chip->status &= uint8_t(~OPL_STATUS_IRQ);
    if (chip->irq_handler) chip->irq_handler(chip->irq_param, 0);
  }
}

inline int irq_bit(const opl_chip_state* chip) { return (chip->status >> 7) & 1; }

// ---- register groups ---------------------------------------------------------

// Register 0x04: bit 7 resets the flags (all but buffer-ready); otherwise
// bits 6-3 mask the flags, bits 1 and 0 start timer 2 and timer 1.
void write_irq_control(opl_chip_state* chip, int value) {
  if (value & 0x80) {
    // The mask 0x77 also leaves out the IRQ bit, which falls through release_irq_if_clear so that
    // the handler is told. The other bits of such a write are ignored: enable mask and timers stay
    // as they are.
    opl_clear_status_flags(chip, 0x77);
    return;
  }
  opl_clear_status_flags(chip, uint8_t(value & 0x70));
  // A 1 in the register disables its flag, hence the inversion: 0x60 gives an enable mask of 0x18,
  // both timer flags off.
  chip->irq_enable_mask = uint8_t(~value & 0x78);
  // These two calls change no flag; they test the pending flags against the new mask. The first
  // raises the line for a flag just enabled, the second releases it when all pending flags are now
  // masked.
  opl_set_status_flags(chip, 0);
  opl_clear_status_flags(chip, 0);
  opl_common::report_timers(chip, value);
}

void write_control(opl_chip_state* chip, int reg, int value) {
  const bool adpcm = (chip->type & OPL_TYPE_ADPCM) != 0;
  switch (reg) {
    case 0x01:
      if (chip->type & OPL_TYPE_WAVESEL) chip->wave_select_enable = uint8_t(value & 0x20);
      break;
    // 0xFF gives 4 ticks and 0 gives 1024. Nothing is reported here, so a running timer takes the
    // new count at its next overflow or start.
    case 0x02: chip->timer_count[0] = uint32_t(256 - value) * 4; break;
    case 0x03: chip->timer_count[1] = uint32_t(256 - value) * 16; break;
    case 0x04: write_irq_control(chip, value); break;
    case 0x08:
      // A changed note-select bit reaches a channel's key code only with its next different
      // frequency word.
      chip->mode = uint8_t(value);
      // The unit's output selection bits stay 0: it always adds into element 0.
      if (adpcm) deltat_adpcm_write(chip->delta_t, 1, value & 0x0F);
      break;
    case 0x18:
      if (chip->type & OPL_TYPE_IO) chip->port_direction = uint8_t(value & 0x0F);
      break;
    case 0x19:
      if (chip->type & OPL_TYPE_IO) chip->port_latch = uint8_t(value);
      break;
    default:
      // The unit numbers its registers from 0x07, so 0x09 becomes 2 and 0x12 becomes 11; 0x08 has
      // its own case above.
      if (adpcm && (reg == 0x07 || (reg >= 0x09 && reg <= 0x12)))
        deltat_adpcm_write(chip->delta_t, reg - 0x07, value);
      break;  // 0x00, 0x05, 0x06, 0x13-0x17, 0x1A-0x1F: nothing
  }
}

// A new F-number or block: key-scale level, phase step, key code and rates.
void set_freq_word(opl_chip_state* chip, opl_channel_state* ch, uint32_t freq_word) {
  // Slots are updated after the channel, because they derive their level and rates from its new
  // key-scale level, base step and key code.
  if (!opl_common::set_channel_freq(chip, ch, freq_word, chip->mode)) return;
  for (opl_slot_state& s : ch->slots) {
    opl_common::update_ksl(ch, &s);
    opl_calc_slot_rates(ch, &s);
  }
}

// 0xA0-0xA8 (F-number low), 0xB0-0xB8 (key, block, F-number high), 0xC0-0xC8
// (feedback, connection).
void write_channel(opl_chip_state* chip, int reg, int value) {
  const int c = reg & 0x0F;
  if (c > 8) return;
  opl_channel_state* ch = &chip->channels[c];
  switch (reg & 0xF0) {
    // The word holds the F-number in bits 0-9 and the block in bits 10-12; this register replaces
    // the low 8 bits and 0xB0 the upper 5.
    case 0xA0: set_freq_word(chip, ch, (ch->freq_word & 0x1F00) | uint32_t(value)); break;
    case 0xB0: {
      const bool on = (value & 0x20) != 0;
      // Only the channel key source changes, so a slot also held by a rhythm key keeps sounding,
      // and writing the key bit again does not restart a held note.
      key_slot(&ch->slots[0], on, OPL_KEY_CHANNEL);
      key_slot(&ch->slots[1], on, OPL_KEY_CHANNEL);
      set_freq_word(chip, ch, (uint32_t(value & 0x1F) << 8) | (ch->freq_word & 0xFF));
      break;
    }
    case 0xC0: {
      opl_slot_state* m = &ch->slots[0];
      const int fb = (value >> 1) & 7;
      // FB 1 to 7 become shifts of 8 to 14; 0 is kept apart because modulator_step reads it as no
      // feedback.
      m->feedback_shift = fb ? uint8_t(fb + 7) : 0;
      m->connection = uint8_t(value & 1);
      break;
    }
    default: break;  // 0xD0-0xDF: nothing
  }
}

void write_operator(opl_chip_state* chip, int reg, int value) {
  // Must come before the group test: 0xBD also falls in group 0xA0, where write_channel would drop
  // it as channel 13.
  if (reg == 0xBD) {
    write_rhythm(chip, value);
    return;
  }
  const int group = reg & 0xE0;
  if (group == 0xA0 || group == 0xC0) {
    write_channel(chip, reg, value);
    return;
  }
  // Slot numbers pair up by channel: 13 is channel 6, slot 1. A negative entry means that no
  // operator answers at this offset.
  const int s = opl_slot_map[std::size_t(reg & 0x1F)];
  if (s < 0) return;
  opl_channel_state* ch = &chip->channels[s / 2];
  opl_slot_state* slot = &ch->slots[s & 1];
  switch (group) {
    case 0x20: opl_common::write_mode_multiple(ch, slot, value, OPL_ATTACK_INSTANT); break;
    case 0x40: opl_common::write_level(ch, slot, value); break;
    case 0x60: opl_common::write_attack_decay(slot, value, OPL_ATTACK_INSTANT); break;
    case 0x80: opl_common::write_sustain_release(slot, value); break;
    case 0xE0:
      // Waveform select only while enabled; clearing the enable keeps the waves.
      if (chip->wave_select_enable) slot->wave_offset = uint16_t((value & 3) * OPL_WAVE_LEN);
      break;
    default: break;
  }
}

// ---- creation ------------------------------------------------------------------

opl_chip_state* opl_create(uint8_t type, uint32_t clock, uint32_t rate) {
  opl_init_tables();
  const bool adpcm = (type & OPL_TYPE_ADPCM) != 0;
  // Chip and unit share one zeroed block, so handlers start out null and a single free releases
  // both.
  const std::size_t size = sizeof(opl_chip_state) + (adpcm ? sizeof(deltat_state) : 0);
  void* block = std::calloc(1, size);
  if (!block) return nullptr;
  auto* chip = static_cast<opl_chip_state*>(block);
  if (adpcm) chip->delta_t = reinterpret_cast<deltat_state*>(static_cast<uint8_t*>(block) + sizeof(opl_chip_state));
  chip->type = type;
  chip->clock = clock;
  chip->rate = rate;
  // Reads clock and rate, so both must be stored first.
  opl_common::init_rates(chip, 72.0);
  return chip;
}

opl_chip_state* create_and_reset(uint8_t type, uint32_t clock, uint32_t rate) {
  opl_chip_state* chip = opl_create(type, clock, rate);
  if (chip) opl_reset(chip);
  return chip;
}

}  // namespace

// The unit is placed at offset sizeof(opl_chip_state), which must therefore be a multiple of its
// alignment.
static_assert(sizeof(opl_chip_state) % alignof(deltat_state) == 0, "the unit follows the chip state");

opl_chip_state* ym3526_init(uint32_t clock, uint32_t rate) {
  return create_and_reset(OPL_TYPE_YM3526, clock, rate);
}

opl_chip_state* ym3812_init(uint32_t clock, uint32_t rate) {
  return create_and_reset(OPL_TYPE_YM3812, clock, rate);
}

opl_chip_state* y8950_init(uint32_t clock, uint32_t rate) {
  opl_chip_state* chip = opl_create(OPL_TYPE_Y8950, clock, rate);
  if (!chip) return nullptr;
  deltat_state* dt = chip->delta_t;
  // The callbacks are in place before the reset, so any report the unit makes from then on reaches
  // this chip.
  dt->status_set = opl_set_status_flags;
  dt->status_reset = opl_clear_status_flags;
  dt->status_chip = chip;
  dt->eos_bit = OPL_STATUS_EOS;
  dt->brdy_bit = OPL_STATUS_BRDY;
  dt->zero_bit = 0;
  opl_reset(chip);
  return chip;
}

void y8950_set_delta_t_memory(opl_chip_state* chip, uint8_t* memory, uint32_t size) {
  if (!chip->delta_t) return;
  chip->delta_t->memory = memory;
  chip->delta_t->memory_size = size;
}

// The sample memory belongs to the caller and is not freed; a null chip is harmless.
void opl_destroy(opl_chip_state* chip) { std::free(chip); }

void opl_set_timer_handler(opl_chip_state* chip, opl_timer_handler_fn handler, void* param) {
  opl_common::set_timer_handler(chip, handler, param);
}

void opl_set_irq_handler(opl_chip_state* chip, opl_irq_handler_fn handler, void* param) {
  opl_common::set_irq_handler(chip, handler, param);
}

// A reset clears the mask, so it has to be set again afterwards.
void opl_set_mute_mask(opl_chip_state* chip, uint32_t mask) { chip->mute_mask = mask; }

// Leaves phases, feedback memories, the LFO counters and the noise clock as
// they were.
void opl_reset(opl_chip_state* chip) {
  // Keeps the IRQ bit alone for the moment, so that the test below can still see an active line
  // and report its release.
  chip->status &= OPL_STATUS_IRQ;
  chip->env_ticks = 0;
  chip->env_clock = 0;
  // Must not be 0: the feedback is applied only when bit 0 is set, so an empty register would stay
  // empty.
  chip->noise_shift = 1;
  chip->mode = 0;
  if ((chip->status & OPL_STATUS_IRQ) && !(chip->status & chip->irq_enable_mask)) {
    chip->status = 0;
    if (chip->irq_handler) chip->irq_handler(chip->irq_param, 0);
  }

  // Timer counts to 1024 and 4096 ticks, rhythm and LFO depths off, every
  // channel keyed off, every operator register 0.
  for (int reg : {0x01, 0x02, 0x03, 0x04}) opl_write_reg(chip, reg, 0);
  // Register 0x01 is already 0 here, so the waveform writes of this loop have no effect; the loop
  // below clears the wave offsets directly.
  for (int reg = 0xFF; reg >= 0x20; --reg) opl_write_reg(chip, reg, 0);

  for (opl_channel_state& ch : chip->channels)
    for (opl_slot_state& s : ch.slots) {
      // The key-off writes at most start a release, which would still be audible, so each envelope
      // is forced to silence.
      s.attenuation = OPL_ENV_MAX;
      s.wave_offset = 0;
      s.env_state = OPL_EG_OFF;
    }

  if (deltat_state* dt = chip->delta_t) {
    dt->freqbase = chip->rate_scale;
    dt->output_pointer = chip->delta_t_output;
    dt->portshift = kDeltaTPortShift;
    dt->output_range = kDeltaTOutputRange;
    deltat_adpcm_reset(dt, 0, DELTAT_EMULATION_MODE_NORMAL);
  }

  // The next 0x04 write reports both timers, started or stopped.
  chip->timer_running[0] = chip->timer_running[1] = 0xFF;
  chip->mute_mask = 0;
}

void opl_write_reg(opl_chip_state* chip, int reg, int value) {
  reg &= 0xFF;
  // The byte range keeps 256 - value between 1 and 256, so a timer count is never 0.
  value &= 0xFF;
  if (reg < 0x20) write_control(chip, reg, value);
  else write_operator(chip, reg, value);
}

int opl_write(opl_chip_state* chip, int port, int value) {
  // The address stays latched, so several data writes in a row go to the same register.
  if (!(port & 1)) chip->address = uint8_t(value);
  else opl_write_reg(chip, chip->address, value);
  return irq_bit(chip);
}

void opl_set_status_flags(void* p, uint8_t flags) {
  auto* chip = static_cast<opl_chip_state*>(p);
  // A masked flag is recorded too; the mask decides only whether it drives the line.
  chip->status |= flags;
  raise_irq_if_due(chip);
}

void opl_clear_status_flags(void* p, uint8_t flags) {
  auto* chip = static_cast<opl_chip_state*>(p);
  chip->status &= uint8_t(~flags);
  release_irq_if_clear(chip);
}

namespace {

uint8_t opl_read(opl_chip_state* chip, int port) {
  const bool adpcm = (chip->type & OPL_TYPE_ADPCM) != 0;
  if (!(port & 1)) {
    // Masked flags read as 0: status 0xE0 with mask 0x38 gives 0xA0. The mask never covers bit 0,
    // which leaves it free for the unit's busy state.
    uint8_t v = uint8_t(chip->status & (chip->irq_enable_mask | OPL_STATUS_IRQ));
    if (adpcm) v = uint8_t(v | (chip->delta_t->busy & 1));
    return v;
  }
  switch (chip->address) {
    case 0x05: return 0;  // keyboard in: no keyboard attached
    case 0x0F: return adpcm ? deltat_adpcm_read(chip->delta_t) : 0;
    case 0x19: return 0;  // I/O data: nothing attached
    case 0x1A: return adpcm ? 0x80 : 0;  // A/D converter
    default: return 0xFF;
  }
}

}  // namespace

uint8_t ym3526_read(opl_chip_state* chip, int port) { return uint8_t(opl_read(chip, port) | 0x06); }

uint8_t y8950_read(opl_chip_state* chip, int port) { return opl_read(chip, port); }

int opl_timer_over(opl_chip_state* chip, int timer) {
  timer &= 1;
  if (timer == 1) {
    opl_set_status_flags(chip, OPL_STATUS_TIMER2);
  } else {
    opl_set_status_flags(chip, OPL_STATUS_TIMER1);
    if (chip->mode & 0x80) {
      // CSM: a slot that was not keyed restarts and goes to release; a keyed
      // slot keeps sounding.
      for (opl_channel_state& ch : chip->channels)
        for (opl_slot_state& s : ch.slots) {
          key_on(&s, OPL_KEY_CSM);
          key_off(&s, OPL_KEY_CSM);
        }
    }
  }
  // The period is computed from the current count, so a value written while the timer ran takes
  // effect now.
  opl_common::report_overflow(chip, timer);
  return irq_bit(chip);
}
