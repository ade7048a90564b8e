/*
 * Plays 4-bit ADPCM data, read from memory or fed by the CPU, and adds one interpolated value to
 * the selected output at each synthesis call. Register writes keep the raw bytes and derive
 * addresses, step and level from them, and the synthesis functions then run on those derived
 * values. The position now_addr counts nibbles, so it is twice a byte address. The top three bits
 * of portstate choose between playback from memory, playback from the CPU, and host reads or
 * writes of the memory. Optional status callbacks report readiness and the end of a sample.
 */
#include "classic/sound/deltat.h"

namespace {

constexpr int32_t kDecodeMin = -32768;
constexpr int32_t kDecodeMax = 32767;
constexpr int32_t kDeltaMin = 127;
constexpr int32_t kDeltaMax = 24576;
constexpr uint32_t kPlaneSize = 0x8000;  // bit-plane layout: 8 planes of 32 KB

// Indexed by the whole nibble: bit 3 is the sign, and bits 2-0 give an odd magnitude in eighths of
// the current step size.
constexpr int32_t decode_tab1[16] = {1, 3, 5, 7, 9, 11, 13, 15, -1, -3, -5, -7, -9, -11, -13, -15};
constexpr int32_t decode_tab2[16] = {57, 57, 57, 57, 77, 102, 128, 153,
                                     57, 57, 57, 57, 77, 102, 128, 153};
// Address shift removed by the memory type (control 2 bits 1-0): ROM/8-bit
// addressing counts in 4-byte units, the DRAM types in 32-byte units.
constexpr uint8_t dram_rightshift[4] = {3, 0, 0, 0};

inline bool planar(const deltat_state* dt) { return (dt->control2 & 0x02) != 0; }

inline void call_set(deltat_state* dt, uint8_t bits) {
  if (dt->status_set && bits) dt->status_set(dt->status_chip, bits);
}
inline void call_reset(deltat_state* dt, uint8_t bits) {
  if (dt->status_reset && bits) dt->status_reset(dt->status_chip, bits);
}

// Memory accesses stay inside the memory the host gave; beyond it writes are
// dropped and reads give 0.
inline uint8_t mem_get(const deltat_state* dt, uint32_t a) {
  return (dt->memory && a < dt->memory_size) ? dt->memory[a] : 0;
}
inline void mem_put(deltat_state* dt, uint32_t a, uint8_t v) {
  if (dt->memory && a < dt->memory_size) dt->memory[a] = v;
}

// Bit k of data byte B lives in bit (B & 7) of plane k at (B >> 3).
uint8_t plane_read(const deltat_state* dt, uint32_t byte_addr, int first_plane, int planes) {
  // The mask wraps the offset inside one plane, so byte addresses repeat every 256 KB. Byte 10,
  // for example, sits in bit 2 at offset 1 of each plane.
  const uint32_t offset = (byte_addr >> 3) & (kPlaneSize - 1);
  const int bit = int(byte_addr & 7);
  uint8_t v = 0;
  for (int k = 0; k < planes; ++k) {
    const int plane = first_plane + k;
    // Bits are packed from bit 0 whatever the first plane is, so planes 4-7 return the high nibble
    // already as 0-15.
    if ((mem_get(dt, uint32_t(plane) * kPlaneSize + offset) >> bit) & 1) v = uint8_t(v | (1 << k));
  }
  return v;
}

void plane_write(deltat_state* dt, uint32_t byte_addr, uint8_t value) {
  const uint32_t offset = (byte_addr >> 3) & (kPlaneSize - 1);
  const int bit = int(byte_addr & 7);
  for (int k = 0; k < 8; ++k) {
    const uint32_t a = uint32_t(k) * kPlaneSize + offset;
    // Each memory cell holds one bit of eight neighbouring data bytes, so the other seven bits
    // have to be read and put back.
    uint8_t m = mem_get(dt, a);
    m = uint8_t((value >> k) & 1 ? m | (1 << bit) : m & ~(1 << bit));
    mem_put(dt, a, m);
  }
}

inline uint8_t read_byte(const deltat_state* dt, uint32_t byte_addr) {
  return planar(dt) ? plane_read(dt, byte_addr, 0, 8) : mem_get(dt, byte_addr);
}
inline void write_byte(deltat_state* dt, uint32_t byte_addr, uint8_t v) {
  if (planar(dt)) plane_write(dt, byte_addr, v);
  else mem_put(dt, byte_addr, v);
}

inline int shift_in_force(const deltat_state* dt) { return dt->portshift - dt->dram_shift; }

inline uint32_t reg_pair(const deltat_state* dt, int lo) {
  return (uint32_t(dt->reg[lo + 1]) << 8) | dt->reg[lo];
}

// Works from the raw registers, so a new memory type moves all three addresses without the host
// rewriting them. End and limit point at the last byte of their unit: with a shift of 5, register
// value 0x10 gives 0x200 + 31 = 0x21F.
void compute_addresses(deltat_state* dt) {
  const int s = shift_in_force(dt);
  dt->start = reg_pair(dt, 2) << s;
  dt->end = (reg_pair(dt, 4) << s) + (1u << s) - 1;
  dt->limit = (reg_pair(dt, 12) << s) + (1u << s) - 1;
}

// The accumulator moves by the old step size before that size is scaled, so the order matters.
// From acc 0 and adpcmd 127, nibble 7 gives acc 15 * 127 / 8 = 238 and then adpcmd 127 * 153 / 64
// = 303.
inline void decode_nibble(deltat_state* dt, int d) {
  dt->prev_acc = dt->acc;
  int32_t acc = dt->acc + decode_tab1[d] * dt->adpcmd / 8;
  dt->acc = acc < kDecodeMin ? kDecodeMin : acc > kDecodeMax ? kDecodeMax : acc;
  int32_t delta = dt->adpcmd * decode_tab2[d] / 64;
  dt->adpcmd = delta < kDeltaMin ? kDeltaMin : delta > kDeltaMax ? kDeltaMax : delta;
}

// Interpolates linearly between the last two decoded values. The callers leave now_step below
// 0x10000, so the weights stay in range: halfway (0x8000) between 0 and 238 gives 119, before the
// volume is applied.
inline void emit(deltat_state* dt) {
  const int64_t mixed = int64_t(dt->prev_acc) * int64_t(0x10000 - dt->now_step) +
                        int64_t(dt->acc) * int64_t(dt->now_step);
  dt->adpcml = int32_t(mixed >> 16) * dt->volume;
  *dt->pan += dt->adpcml;
}

}  // namespace

void deltat_adpcm_reset(deltat_state* dt, int pan_index, int emulation_mode) {
  dt->now_addr = 0;
  dt->now_step = 0;
  dt->step = 0;
  dt->start = 0;
  dt->end = 0;
  // Doubled, this exceeds the 25-bit nibble counter, so playback does not wrap at the limit until
  // the limit is recomputed. The two registers are set to 0xFF so that a change of memory type
  // also computes the highest limit.
  dt->limit = ~0u;
  dt->reg[0x0C] = 0xFF;
  dt->reg[0x0D] = 0xFF;
  dt->volume = 0;
  dt->acc = 0;
  dt->adpcmd = kDeltaMin;
  dt->adpcml = 0;
  dt->prev_acc = 0;
  // The address is taken here, so output_pointer must already be set when reset is called.
  dt->pan = &dt->output_pointer[pan_index & 3];
  dt->emulation_mode = uint8_t(emulation_mode);
  dt->portstate = emulation_mode == DELTAT_EMULATION_MODE_YM2610 ? 0x20 : 0;
  dt->control2 = emulation_mode == DELTAT_EMULATION_MODE_YM2610 ? 0x01 : 0;
  dt->dram_shift = dram_rightshift[dt->control2 & 3];
  call_set(dt, dt->brdy_bit);
}

void deltat_adpcm_write(deltat_state* dt, int r, int v) {
  if (r < 0 || r >= 16) return;
  // Stored before the switch because the 16-bit values below are assembled from both register
  // halves.
  dt->reg[r] = uint8_t(v);
  switch (r) {
    case 0x00: {  // control 1: start, record, memory, repeat, reset
      if (dt->emulation_mode == DELTAT_EMULATION_MODE_YM2610) v |= 0x20;
      dt->portstate = uint8_t(v & 0xF1);
      // A start clears the predictor and the phase, so the first nibble is decoded only once the
      // step has added up to 0x10000.
      if (dt->portstate & 0x80) {
        dt->busy = 1;
        dt->now_step = 0;
        dt->acc = 0;
        dt->adpcml = dt->prev_acc = 0;
        dt->adpcmd = kDeltaMin;
        dt->now_data = 0;
      }
      if (dt->portstate & 0x20) {
        // Arms the two dummy reads, and also makes the first memory write rewind to the start
        // address.
        dt->memread = 2;
        dt->now_addr = dt->start << 1;
        if (!dt->memory) {
          dt->portstate = 0;
          dt->busy = 0;
        } else if (!planar(dt)) {
          // The clamp lasts until the end address is next computed from its registers. The planar
          // layout is left out because its byte addresses are not direct memory offsets.
          if (dt->end >= dt->memory_size) dt->end = dt->memory_size - 1;
          if (dt->start >= dt->memory_size) {
            dt->portstate = 0;
            dt->busy = 0;
          }
        }
      } else {
        dt->now_addr = 0;
      }
      // Tested last, so a reset bit overrides a start bit in the same write.
      if (dt->portstate & 0x01) {
        dt->portstate = 0;
        dt->busy = 0;
        call_set(dt, dt->brdy_bit);
      }
      break;
    }
    case 0x01: {  // control 2: L, R, memory type
      if (dt->emulation_mode == DELTAT_EMULATION_MODE_YM2610) v |= 0x01;
      dt->pan = &dt->output_pointer[(v >> 6) & 3];
      if (((v ^ dt->control2) & 3) && dram_rightshift[v & 3] != dt->dram_shift) {
        dt->dram_shift = dram_rightshift[v & 3];
        dt->control2 = uint8_t(v);  // the layout below follows the new type
        compute_addresses(dt);
      }
      dt->control2 = uint8_t(v);
      break;
    }
    case 0x02:
    case 0x03:
      dt->start = reg_pair(dt, 2) << shift_in_force(dt);
      break;
    case 0x04:
    case 0x05: {
      const int s = shift_in_force(dt);
      dt->end = (reg_pair(dt, 4) << s) + (1u << s) - 1;
      break;
    }
    case 0x06:
    case 0x07:  // prescale: stored only
      break;
    case 0x08:  // data
      // The mask covers start, record and memory; 0x60 is record plus memory without start.
      if ((dt->portstate & 0xE0) == 0x60) {  // memory write
        if (dt->memread) {
          dt->now_addr = dt->start << 1;
          dt->memread = 0;
        }
        write_byte(dt, dt->now_addr >> 1, uint8_t(v));
        dt->now_addr += 2;
        call_reset(dt, dt->brdy_bit);
        call_set(dt, dt->brdy_bit);
        if (dt->now_addr == (dt->end << 1)) call_set(dt, dt->eos_bit);
      } else if ((dt->portstate & 0xE0) == 0x80) {  // CPU-fed playback
        dt->cpu_data = uint8_t(v);
        // Ready stays down until the synthesis has taken this byte over.
        call_reset(dt, dt->brdy_bit);
      }
      break;
    case 0x09:
    case 0x0A:
      dt->delta = reg_pair(dt, 9);
      // A step of 0x10000 is one nibble per synthesis call. With a freqbase of 1.0, a delta of
      // 0x8000 decodes a new nibble on every second call.
      dt->step = uint32_t(double(dt->delta) * dt->freqbase);
      break;
    case 0x0B: {  // level
      const int32_t old = dt->volume;
      dt->volume = (dt->output_range / 256) * v / 32768;
      // adpcml already contains the old volume as a factor, so it is rescaled to the new one; an
      // old volume of 0 would divide by zero.
      if (old != 0) dt->adpcml = int32_t(double(dt->adpcml) / double(old) * double(dt->volume));
      break;
    }
    case 0x0C:
    case 0x0D: {
      const int s = shift_in_force(dt);
      dt->limit = (reg_pair(dt, 12) << s) + (1u << s) - 1;
      break;
    }
    default: break;
  }
}

uint8_t deltat_adpcm_read(deltat_state* dt) {
  if ((dt->portstate & 0xE0) != 0x20) return 0;
  // Each dummy read sets the address back to the start, so the third read returns the first byte.
  if (dt->memread) {  // two dummy reads after a start
    dt->now_addr = dt->start << 1;
    dt->memread--;
    return 0;
  }
  const uint8_t v = read_byte(dt, dt->now_addr >> 1);
  dt->now_addr += 2;
  call_reset(dt, dt->brdy_bit);
  call_set(dt, dt->brdy_bit);
  if (dt->now_addr == (dt->end << 1)) call_set(dt, dt->eos_bit);
  return v;
}

void deltat_synth_from_memory(deltat_state* dt) {
  dt->now_step += dt->step;
  if (dt->now_step >= 0x10000) {
    // Whole nibbles due in this call. With a step of 0x18000 the calls alternate between one and
    // two, the remainder going from 0x8000 to 0. None may be skipped, since each one changes the
    // predictor and the step size.
    uint32_t k = dt->now_step >> 16;
    dt->now_step &= 0xFFFF;
    do {
      if (dt->now_addr == (dt->end << 1)) {
        if (dt->portstate & 0x10) {  // repeat: restart with the predictor reset
          dt->now_addr = dt->start << 1;
          dt->acc = 0;
          dt->adpcmd = kDeltaMin;
          dt->prev_acc = 0;
        } else {
          // Without repeat the sample ends here, and the return skips emit, so this call adds
          // nothing to the output.
          call_set(dt, dt->eos_bit);
          dt->busy = 0;
          dt->portstate = 0;
          dt->adpcml = dt->prev_acc = 0;
          return;
        }
      }
      if (dt->now_addr == (dt->limit << 1)) dt->now_addr = 0;
      int nibble;
      const uint32_t byte_addr = dt->now_addr >> 1;
      // The high nibble plays first, at even addresses. The linear layout fetches a byte there and
      // keeps it in now_data for the odd address; the planar layout reads four planes each time.
      if (planar(dt)) {
        nibble = (dt->now_addr & 1) ? plane_read(dt, byte_addr, 0, 4) : plane_read(dt, byte_addr, 4, 4);
      } else if (dt->now_addr & 1) {
        nibble = dt->now_data & 0x0F;
      } else {
        dt->now_data = mem_get(dt, byte_addr);
        nibble = dt->now_data >> 4;
      }
      dt->now_addr = (dt->now_addr + 1) & 0x1FFFFFF;
      decode_nibble(dt, nibble);
    } while (--k);
  }
  emit(dt);
}

// Stepping works as in playback from memory, but bytes come through cpu_data. A start clears
// now_data, so the first two nibbles are zeros before the first CPU byte is heard. If the CPU
// delivers nothing new in time, the last byte is played again.
void deltat_synth_from_cpu(deltat_state* dt) {
  dt->now_step += dt->step;
  if (dt->now_step >= 0x10000) {
    uint32_t k = dt->now_step >> 16;
    dt->now_step &= 0xFFFF;
    do {
      int nibble;
      if (dt->now_addr & 1) {
        nibble = dt->now_data & 0x0F;
        dt->now_data = dt->cpu_data;
        call_set(dt, dt->brdy_bit);  // ready for the next byte
      } else {
        nibble = dt->now_data >> 4;
      }
      dt->now_addr++;
      decode_nibble(dt, nibble);
    } while (--k);
  }
  emit(dt);
}

void deltat_adpcm_calc(deltat_state* dt) {
  // The repeat bit is masked out, so it does not affect which source is chosen.
  const uint8_t mode = dt->portstate & 0xE0;
  if (mode == 0xA0) deltat_synth_from_memory(dt);
  else if (mode == 0x80) deltat_synth_from_cpu(dt);
  // recording modes are not emulated
}
