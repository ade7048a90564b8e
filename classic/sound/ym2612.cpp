/*
 * Wraps the shared FM core as a six-channel stereo chip with two register banks. Writes latch an
 * address and bank, then hand data to the core's mode or channel registers; the update renders the
 * channels into per-channel outputs and sums them through pan masks. Data counts only on the port
 * that matches the last address write.
 */
#include "classic/sound/ym2612.h"

#include <cstdlib>

ym2612_state* ym2612_init(int clock, int rate, opn_timer_handler timer_handler,
                          opn_irq_handler irq_handler) {
  auto* chip = static_cast<ym2612_state*>(std::calloc(1, sizeof(ym2612_state)));
  if (!chip) return nullptr;
  if (!opn_init_tables()) {
    std::free(chip);
    return nullptr;
  }
  opn_setup(&chip->opn, OPN_TYPE_YM2612, clock, rate, timer_handler, irq_handler, nullptr, chip->ch, 6);
  // Reset runs here, so the returned chip is ready for use; it needs the clocks and channels from
  // opn_setup.
  ym2612_reset(chip);
  return chip;
}

void ym2612_reset(ym2612_state* chip) {
  opn_state* opn = &chip->opn;
  opn_set_prescaler(opn, 144, 144, 0);  // FM clock / 144, no SSG
  opn_irqmask_set(&opn->st, 0x03);
  opn_reset_registers(opn, chip->ch, 6);
  chip->dacen = 0;
}

int ym2612_write(ym2612_state* chip, int port, int value) {
  opn_state* opn = &chip->opn;
  value &= 0xFF;
  switch (port & 3) {
    case 0:
      chip->addr_a1 = 0;
      opn->st.address = uint8_t(value);
      break;
    case 1: {
      if (chip->addr_a1 != 0) break;
      const int addr = opn->st.address;
      chip->registers[addr] = uint8_t(value);
      if (addr == 0x2A) {
        chip->dacout = (value - 128) << 6;
      } else if (addr == 0x2B) {
        // The two DAC registers lie inside the 0x20-0x2F range, so they must be tested before the
        // mode branch.
        chip->dacen = value & 0x80;
      } else if ((addr & 0xF0) == 0x20) {
        opn_write_mode(opn, addr, value);
      } else {
        opn_write_reg(opn, addr, value);
      }
      break;
    }
    case 2:
      chip->addr_a1 = 1;
      opn->st.address = uint8_t(value);
      break;
    case 3: {
      if (chip->addr_a1 != 1) break;
      const int addr = opn->st.address;
      chip->registers[256 + addr] = uint8_t(value);
      opn_write_reg(opn, addr | 0x100, value);
      break;
    }
  }
  return opn->st.irq;
}

// The port is ignored: every address returns the same status byte.
uint8_t ym2612_read(ym2612_state* chip, int) { return chip->opn.st.status; }

int ym2612_timer_over(ym2612_state* chip, int timer) {
  return opn_timer_over(&chip->opn, &chip->ch[2], timer);
}

void ym2612_update(ym2612_state* chip, int32_t** outputs, int count) {
  opn_state* opn = &chip->opn;
  int32_t* left = outputs[0];
  int32_t* right = outputs[1];
  opn_refresh_channels(opn, 6);
  const bool dac = chip->dacen != 0;  // sampled once per call
  const int fm_channels = dac ? 5 : 6;
  const int32_t mute = chip->mute_mask;
  for (int i = 0; i < count; ++i) {
    opn_advance_lfo(opn);
    for (int c = 0; c < 6; ++c) opn->out_fm[c] = 0;
    // Envelopes advance before the channels are computed, so each sample already reflects its own
    // envelope step.
    opn_advance_eg(opn, 6);
    for (int c = 0; c < fm_channels; ++c) opn_chan_calc(opn, &chip->ch[c], c);
    int32_t l = 0, r = 0;
    for (int c = 0; c < 6; ++c) {
      if (mute & (1 << c)) continue;
      l += int32_t(uint32_t(opn->out_fm[c]) & opn->pan[2 * c]);
      r += int32_t(uint32_t(opn->out_fm[c]) & opn->pan[2 * c + 1]);
    }
    // The sum is stored without clamping, so the caller must allow for several channels adding up.
    left[i] = l;
    right[i] = r;
  }
}

void opn_set_mute_mask(ym2612_state* chip, int32_t mask) { chip->mute_mask = mask; }
