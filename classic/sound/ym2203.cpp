/*
 * Drives the shared OPN engine as a three-channel mono FM chip. A write to an even port latches an
 * address; a write to an odd port sends data to the engine's mode or channel registers, chosen by
 * that address. Either kind returns the engine's interrupt state. ym2203_timer_over passes a
 * timer's expiry to the engine, and ym2203_update renders the channels and sums them.
 */
#include "classic/sound/ym2203.h"

#include <cstdlib>

ym2203_state* ym2203_init(int clock, int rate, opn_timer_handler timer_handler,
                          opn_irq_handler irq_handler, const ssg_callbacks* ssg) {
  auto* chip = static_cast<ym2203_state*>(std::calloc(1, sizeof(ym2203_state)));
  if (!chip) return nullptr;
  if (!opn_init_tables()) {
    std::free(chip);
    return nullptr;
  }
  opn_setup(&chip->opn, OPN_TYPE_YM2203, clock, rate, timer_handler, irq_handler, ssg, chip->ch, 3);
  // The zeroed state would start with volume 0 and stay silent. ym2203_reset leaves the volume and
  // the mute mask as they are.
  chip->volume = 256;
  return chip;
}

void ym2203_reset(ym2203_state* chip) {
  opn_state* opn = &chip->opn;
  opn->st.prescaler_sel = 2;
  opn_set_prescaler(opn, 72, 72, 4);  // FM clock / 72, SSG clock / 4
  opn_irqmask_set(&opn->st, 0x03);
  opn_reset_registers(opn, chip->ch, 3);
}

int ym2203_write(ym2203_state* chip, int port, int value) {
  opn_state* opn = &chip->opn;
  value &= 0xFF;
  if (!(port & 1)) {  // address
    opn->st.address = uint8_t(value);
    // The prescaler registers act as soon as their address is latched, without a data write.
    if (value >= 0x2D && value <= 0x2F) opn_prescaler_write(opn, value, 1);
  } else {  // data
    const int addr = opn->st.address;
    chip->registers[addr] = uint8_t(value);
    if (addr < 0x10) {
      // SSG registers belong to the front end
    } else if ((addr & 0xF0) == 0x20) {
      opn_write_mode(opn, addr, value);
    } else {
      opn_write_reg(opn, addr, value);
    }
  }
  return opn->st.irq;
}

uint8_t ym2203_read(ym2203_state* chip, int port) {
  opn_state* opn = &chip->opn;
  if (!(port & 1)) return opn->st.status;
  if (opn->st.address < 16)
    return (opn->st.ssg && opn->st.ssg->read) ? uint8_t(opn->st.ssg->read(opn->st.param)) : 0;
  return 0;
}

int ym2203_timer_over(ym2203_state* chip, int timer) {
  return opn_timer_over(&chip->opn, &chip->ch[2], timer);
}

void ym2203_update(ym2203_state* chip, int32_t* buffer, int count) {
  opn_state* opn = &chip->opn;
  opn_refresh_channels(opn, 3);
  // The YM2203 has no LFO, so both modulation values are held at 0.
  opn->lfo_am = 0;
  opn->lfo_pm = 0;
  const int32_t mute = chip->mute_mask;
  const int32_t volume = chip->volume;
  for (int i = 0; i < count; ++i) {
    opn->out_fm[0] = opn->out_fm[1] = opn->out_fm[2] = 0;
    opn_advance_eg(opn, 3);
    opn_chan_calc(opn, &chip->ch[0], 0);
    opn_chan_calc(opn, &chip->ch[1], 1);
    opn_chan_calc(opn, &chip->ch[2], 2);
    int32_t sum = 0;
    // A muted channel is still calculated and only left out of the sum, so unmuting picks it up
    // mid-note.
    for (int c = 0; c < 3; ++c)
      if (!(mute & (1 << c))) sum += opn->out_fm[c];
    buffer[i] = sum * volume / 256;
  }
}

void ym2203_set_mute_mask(ym2203_state* chip, int32_t mask) { chip->mute_mask = mask; }

void ym2203_set_volume(ym2203_state* chip, int level) { chip->volume = uint16_t(level); }
