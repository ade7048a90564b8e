/*
 * Turns register writes into FM, rhythm and delta-T sound and mixes the three into stereo. An
 * address write latches a register number and its bank, and the following data write is passed to
 * the unit that owns the register. Each update clears the accumulators in the shared opn state,
 * lets the units add to them, then scales and sums them; rhythm voices reach theirs through a pan
 * pointer. ym2608_reset must follow ym2608_init before any sound, since it sets the rhythm clock
 * divisors and sample addresses. Interrupts depend on two masks, irqmask and flagmask, which are
 * combined whenever either is written.
 */
#include "classic/sound/ym2608.h"

#include <cstdlib>
#include <mutex>

namespace {

// Rhythm ROM layout (byte addresses, inclusive): BD, SD, TOP, HH, TOM, RIM.
constexpr uint32_t kRhythmStart[6] = {0x0000, 0x01C0, 0x0440, 0x1B80, 0x1D00, 0x1F80};
constexpr uint32_t kRhythmEnd[6] = {0x01BF, 0x043F, 0x1B7F, 0x1CFF, 0x1F7F, 0x1FFF};

constexpr int kAdpcmaSteps[49] = {16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,  50,
                                  55,  60,  66,  73,  80,  88,  97,  107, 118, 130, 143, 157, 173,
                                  190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598,
                                  658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
// Changes are already multiplied by 16 to match the table's row width, so they mean -1, +2, +5, +7
// and +9 steps.
constexpr int32_t kAdpcmaStepChange[8] = {-16, -16, -16, -16, 32, 80, 112, 144};

int32_t adpcma_jedi_table[49 * 16];

void build_adpcma_table() {
  for (int step = 0; step < 49; ++step) {
    for (int nib = 0; nib < 16; ++nib) {
      // The low three bits give an odd multiple of an eighth of the step and bit 3 the sign: at
      // step 16, nibble 7 yields 15 * 16 / 8 = 30 and nibble 15 yields -30.
      const int value = (2 * (nib & 0x07) + 1) * kAdpcmaSteps[step] / 8;
      adpcma_jedi_table[step * 16 + nib] = (nib & 0x08) ? -value : value;
    }
  }
}

void adpcma_init_table() {
  // The table is shared by all chips, so call_once keeps initialisations on several threads from
  // building it at the same time.
  static std::once_flag once;
  std::call_once(once, build_adpcma_table);
}

// Source nibbles per output sample in 16.16. clock_divisor must already be set, as it is the
// divisor here.
inline uint32_t rhythm_step(const ym2608_state* chip, const adpcma_channel* v) {
  return uint32_t(float(chip->opn.st.freqbase) * 65536.0f / v->clock_divisor);
}

// Total and instrument level add as attenuation. The low three bits pick a multiplier from 15 down
// to 8 and the rest a shift, so eight steps halve the volume: a total of 10 gives 13 >> 2. From 63
// up the voice is silent.
void adpcma_calc_volume(ym2608_state* chip, adpcma_channel* v) {
  const int total = chip->adpcm_tl + v->IL;
  if (total >= 63) {
    v->vol_mul = 0;
    v->vol_shift = 0;
  } else {
    v->vol_mul = int8_t(15 - (total & 7));
    v->vol_shift = uint8_t(1 + (total >> 3));
  }
  // The output is refreshed here because adpcma_calc_voice recomputes it only when it decodes a
  // nibble; a volume change would otherwise wait for that.
  v->adpcml = ((v->acc * v->vol_mul) >> v->vol_shift) & ~3;
}

void ym2608_adpcma_write(ym2608_state* chip, int r, int v) {
  chip->adpcmreg[r] = uint32_t(v);
  switch (r) {
    case 0x00:  // dump (bit 7) / key on of the voices whose bits are set
      if (v & 0x80) {
        for (int c = 0; c < 6; ++c)
          if ((v >> c) & 1) chip->adpcm[c].playing = 0;
      } else {
        for (int c = 0; c < 6; ++c) {
          if (!((v >> c) & 1)) continue;
          adpcma_channel* a = &chip->adpcm[c];
          // Worked out again at key on, since freqbase can have changed; a voice already playing
          // keeps its old step.
          a->step = rhythm_step(chip, a);
          // Byte address to nibble address, always even, so that the first decode fetches a byte.
          a->now_addr = a->start << 1;
          a->now_step = 0;
          a->acc = 0;
          a->adpcmx = 0;
          a->adpcml = 0;
          a->playing = 1;
          // Without a ROM, or with a start beyond it, the key on is cancelled.
          if (!chip->rhythm_rom || a->start >= chip->rhythm_rom_size) a->playing = 0;
        }
      }
      break;
    case 0x01:  // rhythm total level
      // The register holds loudness, the field attenuation: 0x3F becomes 0, and 0 becomes 63,
      // which silences all six voices.
      chip->adpcm_tl = uint8_t((v & 0x3F) ^ 0x3F);
      for (adpcma_channel& a : chip->adpcm) adpcma_calc_volume(chip, &a);
      break;
    default:
      if (r >= 0x08 && r <= 0x0D) {  // per-voice pan and instrument level
        adpcma_channel* a = &chip->adpcm[r & 7];
        a->IL = uint8_t((v & 0x1F) ^ 0x1F);
        // The top two bits choose the accumulator: 1 is right, 2 left and 3 both. A value of 0x9F
        // therefore means left only at full instrument level.
        a->pan = &chip->opn.out_adpcm[(v >> 6) & 3];
        adpcma_calc_volume(chip, a);
      }
      break;
  }
}

void ym2608_irq_mask_write(ym2608_state* chip, int v) {
  if (v & 0x80) chip->opn.type |= OPN_TYPE_6CH;
  else chip->opn.type &= uint8_t(~OPN_TYPE_6CH);
  chip->irqmask = uint8_t(v & 0x1F);
  // A flag must pass both masks, so this write and the one to the flag register each recompute the
  // combination.
  opn_irqmask_set(&chip->opn.st, chip->irqmask & chip->flagmask);
}

void ym2608_irq_flag_write(ym2608_state* chip, int v) {
  if (v & 0x80) {
    opn_status_reset(&chip->opn.st, 0xF7);  // every flag but BRDY
  } else {
    // Set bits block their flags, and bits 5-7 stay open whatever is written. Writing 0x1C gives
    // 0xE3, the value set at reset.
    chip->flagmask = uint8_t(~(v & 0x1F));
    opn_irqmask_set(&chip->opn.st, chip->irqmask & chip->flagmask);
  }
}

// One sample of a rhythm voice.
inline void adpcma_calc_voice(ym2608_state* chip, adpcma_channel* a, int voice) {
  a->now_step += a->step;
  if (a->now_step >= 0x10000) {
    // At steps above 0x10000 several nibbles are due in one sample. Each must be decoded, as every
    // one depends on the accumulator and step index left by the last.
    uint32_t k = a->now_step >> 16;
    a->now_step &= 0xFFFF;
    do {
      // Playback stops on reaching the first nibble of the end byte: the bass drum, from 0 to
      // 0x01BF, ends at nibble 0x37E after 894 nibbles. The voice adds nothing to that sample.
      if ((a->now_addr & 0x1FFFFF) == ((a->end << 1) & 0x1FFFFF)) {
        a->playing = 0;
        chip->adpcm_arrived |= a->end_flag_mask;
        return;
      }
      int nibble;
      // The high nibble comes first; the byte is kept in now_data for the odd address that
      // follows.
      if (a->now_addr & 1) {
        nibble = a->now_data & 0x0F;
      } else {
        const uint32_t byte_addr = a->now_addr >> 1;
        if (byte_addr >= chip->rhythm_rom_size) {  // nothing to play beyond the ROM
          a->playing = 0;
          return;
        }
        a->now_data = chip->rhythm_rom[byte_addr];
        nibble = a->now_data >> 4;
      }
      a->now_addr++;
      a->acc += adpcma_jedi_table[a->adpcmx + nibble];
      if (a->acc & ~0x7FF) a->acc |= ~0xFFF;  // 12-bit wrap
      else a->acc &= 0xFFF;
      // Applied after decoding, so it affects the next nibble. The clamp to 0-768 keeps the index
      // within the table, whose last entry is 768 + 15.
      a->adpcmx += kAdpcmaStepChange[nibble & 7];
      if (a->adpcmx > 48 * 16) a->adpcmx = 48 * 16;
      else if (a->adpcmx < 0) a->adpcmx = 0;
    } while (--k);
    a->adpcml = ((a->acc * a->vol_mul) >> a->vol_shift) & ~3;
  }
  // With no nibble due, the previous output is added again. Muting skips only the mixing, so an
  // unmuted voice resumes where it would have been.
  if (!(chip->mute_mask & (1 << (10 + voice)))) *a->pan += a->adpcml;
}

}  // namespace

void ym2608_deltat_status_set(void* chip, uint8_t bits) {
  opn_status_set(&static_cast<ym2608_state*>(chip)->opn.st, bits);
}

void ym2608_deltat_status_reset(void* chip, uint8_t bits) {
  opn_status_reset(&static_cast<ym2608_state*>(chip)->opn.st, bits);
}

// Returns null if allocation or the table setup fails. The ROM and delta-T memory are kept by
// pointer, not copied, so they must outlive the chip.
ym2608_state* ym2608_init(int clock, int rate, const uint8_t* rhythm_rom, uint8_t* deltat_memory,
                          uint32_t deltat_memory_size, opn_timer_handler timer_handler,
                          opn_irq_handler irq_handler, const ssg_callbacks* ssg) {
  auto* chip = static_cast<ym2608_state*>(std::calloc(1, sizeof(ym2608_state)));
  if (!chip) return nullptr;
  if (!opn_init_tables()) {
    std::free(chip);
    return nullptr;
  }
  opn_setup(&chip->opn, OPN_TYPE_YM2608, clock, rate, timer_handler, irq_handler, ssg, chip->ch, 6);
  opn_state* opn = &chip->opn;
  chip->rhythm_rom = rhythm_rom;
  // The size is assumed, not passed in: a non-null ROM must hold at least 0x2000 bytes.
  chip->rhythm_rom_size = YM2608_RHYTHM_ROM_SIZE;
  deltat_state* dt = &chip->deltat;
  dt->memory = deltat_memory;
  dt->memory_size = deltat_memory ? deltat_memory_size : 0;
  dt->output_pointer = opn->out_delta;
  dt->pan = &opn->out_delta[3];
  dt->status_set = ym2608_deltat_status_set;
  dt->status_reset = ym2608_deltat_status_reset;
  dt->status_chip = chip;
  dt->eos_bit = 0x04;
  dt->brdy_bit = 0x08;
  dt->zero_bit = 0x10;
  for (adpcma_channel& a : chip->adpcm) a.pan = &opn->out_adpcm[3];
  adpcma_init_table();
  chip->volume[0] = chip->volume[1] = chip->volume[2] = 256;
  return chip;
}

void ym2608_reset(ym2608_state* chip) {
  opn_state* opn = &chip->opn;
  opn->st.prescaler_sel = 2;
  // The prescaler comes first because the delta-T unit and the rhythm steps below are derived from
  // freqbase.
  opn_set_prescaler(opn, 144, 144, 8);  // FM clock / 144, SSG clock / 8
  chip->deltat.freqbase = opn->st.freqbase;
  opn->type &= uint8_t(~OPN_TYPE_6CH);  // 3-channel mode until 0x29 bit 7
  chip->irqmask = 0x1F;
  chip->flagmask = 0xE3;
  opn_irqmask_set(&opn->st, chip->irqmask & chip->flagmask);
  opn_reset_registers(opn, chip->ch, 6);
  for (int c = 0; c < 6; ++c) {
    adpcma_channel* a = &chip->adpcm[c];
    // Twice the divisor makes TOM and RIM advance at half the speed of the other four voices.
    a->clock_divisor = c <= 3 ? 3.0f : 6.0f;
    a->step = rhythm_step(chip, a);
    a->start = kRhythmStart[c];
    a->end = kRhythmEnd[c];
    a->now_addr = 0;
    a->now_step = 0;
    a->vol_mul = 0;
    a->vol_shift = 0;
    a->playing = 0;
    a->end_flag_mask = 0;
    a->acc = 0;
    a->adpcmx = 0;
    a->adpcml = 0;
    a->pan = &opn->out_adpcm[3];
  }
  chip->adpcm_tl = 0x3F;
  chip->adpcm_arrived = 0;
  deltat_state* dt = &chip->deltat;
  dt->freqbase = opn->st.freqbase;
  dt->output_pointer = opn->out_delta;
  dt->portshift = 5;
  dt->output_range = 1 << 23;
  deltat_adpcm_reset(dt, 3, DELTAT_EMULATION_MODE_NORMAL);
}

int ym2608_write(ym2608_state* chip, int port, int value) {
  opn_state* opn = &chip->opn;
  value &= 0xFF;
  switch (port & 3) {
    case 0:  // address, bank 0
      opn->st.address = uint8_t(value);
      chip->addr_a1 = 0;
      // These three registers act on the address write alone, without any data write.
      if (value >= 0x2D && value <= 0x2F) {
        opn_prescaler_write(opn, value, 2);
        chip->deltat.freqbase = opn->st.freqbase;
      }
      break;
    case 1: {  // data, bank 0
      // Both banks share one address latch, so data is dropped unless it arrives on the port
      // matching the last address write.
      if (chip->addr_a1 != 0) break;
      const int addr = opn->st.address;
      chip->registers[addr] = uint8_t(value);
      if (addr < 0x10) {
        // SSG registers belong to the front end
      } else if (addr < 0x20) {
        ym2608_adpcma_write(chip, addr - 0x10, value);
      } else if (addr == 0x29) {
        ym2608_irq_mask_write(chip, value);
      } else if (addr < 0x30) {
        opn_write_mode(opn, addr, value);
      } else {
        opn_write_reg(opn, addr, value);
      }
      break;
    }
    case 2:  // address, bank 1
      opn->st.address = uint8_t(value);
      chip->addr_a1 = 1;
      break;
    case 3: {  // data, bank 1
      if (chip->addr_a1 != 1) break;
      const int addr = opn->st.address;
      chip->registers[256 + addr] = uint8_t(value);
      if (addr < 0x10) {
        if (addr != 0x0E) deltat_adpcm_write(&chip->deltat, addr, value);  // 0x0E: DAC data, unused
      } else if (addr == 0x10) {
        // Addresses 0x11 to 0x1F of this bank match no branch and are only recorded in registers.
        ym2608_irq_flag_write(chip, value);
      } else if (addr >= 0x20) {
        opn_write_reg(opn, addr | 0x100, value);
      }
      break;
    }
  }
  return opn->st.irq;
}

uint8_t ym2608_read(ym2608_state* chip, int port) {
  opn_state* opn = &chip->opn;
  const int addr = opn->st.address;
  switch (port & 3) {
    case 0:
      return opn->st.status & 0x83;
    case 1:
      if (addr < 16)
        return (opn->st.ssg && opn->st.ssg->read) ? uint8_t(opn->st.ssg->read(opn->st.param)) : 0;
      if (addr == 0xFF) return 1;  // chip identification
      return 0;
    case 2:
      // Flags pass through flagmask, except bit 7, which is always visible; bit 5 reports the
      // delta-T unit as busy.
      return uint8_t((opn->st.status & (chip->flagmask | 0x80)) | ((chip->deltat.busy & 1) << 5));
    default:
      if (addr == 0x08) return deltat_adpcm_read(&chip->deltat);
      if (addr == 0x0F) return 0x80;
      return 0;
  }
}

int ym2608_timer_over(ym2608_state* chip, int timer) {
  return opn_timer_over(&chip->opn, &chip->ch[2], timer);
}

void ym2608_update(ym2608_state* chip, int32_t** outputs, int count) {
  opn_state* opn = &chip->opn;
  int32_t* left = outputs[0];
  int32_t* right = outputs[1];
  opn_refresh_channels(opn, 6);
  const int32_t mute = chip->mute_mask;
  const int64_t vol_fm = chip->volume[YM2608_VOLUME_FM];
  const int64_t vol_rhythm = chip->volume[YM2608_VOLUME_RHYTHM];
  const int64_t vol_adpcm = chip->volume[YM2608_VOLUME_ADPCM];
  deltat_state* dt = &chip->deltat;
  for (int i = 0; i < count; ++i) {
    opn_advance_lfo(opn);
    // Cleared for every sample because the voices add to these entries.
    opn->out_adpcm[1] = opn->out_adpcm[2] = opn->out_adpcm[3] = 0;
    opn->out_delta[1] = opn->out_delta[2] = opn->out_delta[3] = 0;
    for (int c = 0; c < 6; ++c) opn->out_fm[c] = 0;
    for (int c = 0; c < 6; ++c) opn_chan_calc(opn, &chip->ch[c], c);
    if (dt->portstate & 0x80) deltat_adpcm_calc(dt);
    for (int v = 0; v < 6; ++v)
      if (chip->adpcm[v].playing) adpcma_calc_voice(chip, &chip->adpcm[v], v);
    opn_advance_eg(opn, 6);

    int64_t fm_l = 0, fm_r = 0;
    for (int c = 0; c < 6; ++c) {
      if (mute & (1 << c)) continue;
      // The pan entries are used as bit masks on the sample, the even one for left and the odd one
      // for right.
      fm_l += int32_t(uint32_t(opn->out_fm[c]) & opn->pan[2 * c]);
      fm_r += int32_t(uint32_t(opn->out_fm[c]) & opn->pan[2 * c + 1]);
    }
    // Entry 3 goes to both sides. The 64-bit product leaves room for large volumes, and 256 leaves
    // the level unchanged.
    int64_t l = int64_t(opn->out_adpcm[2] + opn->out_adpcm[3]) * vol_rhythm / 256 + fm_l * vol_fm / 256;
    int64_t r = int64_t(opn->out_adpcm[1] + opn->out_adpcm[3]) * vol_rhythm / 256 + fm_r * vol_fm / 256;
    if (!(mute & (1 << 9))) {
      l += int64_t((opn->out_delta[2] + opn->out_delta[3]) >> 9) * vol_adpcm / 256;
      r += int64_t((opn->out_delta[1] + opn->out_delta[3]) >> 9) * vol_adpcm / 256;
    }
    left[i] = int32_t(l);
    right[i] = int32_t(r);
  }
  opn_status_set(&opn->st, 0);  // delta-T flags may have been raised
}

void opn_set_mute_mask(ym2608_state* chip, int32_t mask) { chip->mute_mask = mask; }

void ym2608_set_volume(ym2608_state* chip, int part, int level) {
  // Unknown parts are ignored, and the level is cut to 16 bits, so 65536 would mean silence.
  if (part >= 0 && part < 3) chip->volume[part] = uint16_t(level);
}
