/*
 * Runs a microprogram over one sample's slot input and turns it into effect returns. Slot
 * contributions are summed into the mixer inputs first; the run then steps through the program,
 * handing values on in a few working registers, the temp ring and sound RAM, and clears the sums
 * when it reaches the end. scsp_effect_init has to come first and leaves processing stopped until
 * scsp_effect_start has measured the program. Temp and delay ring addresses are relative to a step
 * counter that falls by one per completed run, so stored values age without being moved.
 */
#include "classic/sound/scsp_dsp.h"

#include <algorithm>
#include <iterator>
#include <cstring>

namespace {

constexpr int32_t kMax24 = 0x7FFFFF;
constexpr int32_t kMin24 = -0x800000;

template <int Bits>
inline int32_t sign_extend(int64_t v) {
  // Bits above the field drop out, so a wider value wraps: 0x800000 with 24 bits becomes
  // 0x80000000, then -0x800000.
  return int32_t(uint32_t(v) << (32 - Bits)) >> (32 - Bits);
}

// Decodes a step when its words have changed since the last time.
const scsp_effect_step& decoded_step(scsp_effect_state* dsp, int n) {
  scsp_effect_step& s = dsp->decoded[n];
  const uint16_t* w = dsp->program[n];
  // Comparing the words here means program writes need no invalidation. Zeroed state is already
  // consistent, since four zero words decode to zero fields.
  if (std::memcmp(s.words, w, sizeof(s.words)) == 0) return s;
  std::memcpy(s.words, w, sizeof(s.words));
  s.temp_read = (w[0] >> 8) & 0x7F;
  s.temp_write = (w[0] >> 7) & 1;
  s.temp_write_address = w[0] & 0x7F;
  s.x_from_input = (w[1] >> 15) & 1;
  s.y_select = (w[1] >> 13) & 3;
  s.input_read = (w[1] >> 6) & 0x3F;
  s.input_write = (w[1] >> 5) & 1;
  s.input_write_address = w[1] & 0x1F;
  s.table = (w[2] >> 15) & 1;
  s.memory_write = (w[2] >> 14) & 1;
  s.memory_read = (w[2] >> 13) & 1;
  s.effect_write = (w[2] >> 12) & 1;
  s.effect_address = (w[2] >> 8) & 0xF;
  s.address_latch = (w[2] >> 7) & 1;
  s.fraction_latch = (w[2] >> 6) & 1;
  s.shift_mode = (w[2] >> 4) & 3;
  s.y_latch = (w[2] >> 3) & 1;
  s.negate_b = (w[2] >> 2) & 1;
  s.b_zero = (w[2] >> 1) & 1;
  s.b_from_accumulator = w[2] & 1;
  s.no_float = (w[3] >> 15) & 1;
  s.coefficient = (w[3] >> 9) & 0x3F;
  s.address_number = (w[3] >> 2) & 0x1F;
  s.add_address_register = (w[3] >> 1) & 1;
  s.next_address = w[3] & 1;
  return s;
}

// The accumulator as the shifter passes it on: modes 0 and 1 saturate to 24
// bits, 2 and 3 wrap; 1 and 2 double it.
int32_t shift_accumulator(int32_t acc, unsigned mode) {
  // With an accumulator of 0x500000, mode 1 doubles to 0xA00000 and clamps to 0x7FFFFF, while mode
  // 2 wraps the same value to -0x600000.
  const int64_t v = (mode == 1 || mode == 2) ? int64_t(acc) * 2 : int64_t(acc);
  if (mode <= 1) return int32_t(std::clamp<int64_t>(v, kMin24, kMax24));
  return sign_extend<24>(v);
}

// Input read address: 0-31 memory registers, 32-47 mixer inputs, 48-49
// (the external inputs) nothing; 50 and above end the sample's program.
constexpr unsigned kInputMixer = 32;
constexpr unsigned kInputExternal = 48;
constexpr unsigned kInputEnd = 50;

}  // namespace

void scsp_effect_init(scsp_effect_state* dsp) {
  std::memset(dsp, 0, sizeof(*dsp));
  dsp->ring_length = 0x8000;
  dsp->stopped = 1;
}

void scsp_effect_start(scsp_effect_state* dsp) {
  dsp->stopped = 0;
  int length = 0;
  // Searching from the end keeps empty steps inside the program; just the trailing ones are cut
  // off.
  for (int s = SCSP_DSP_STEPS - 1; s >= 0 && length == 0; --s) {
    const uint16_t* w = dsp->program[s];
    if (w[0] | w[1] | w[2] | w[3]) length = s + 1;
  }
  dsp->program_length = length;
}

void scsp_effect_input_add(scsp_effect_state* dsp, int32_t value, int input) {
  int32_t& sum = dsp->mixer_inputs[input & (SCSP_DSP_MIXER_INPUTS - 1)];
  sum = int32_t(uint32_t(sum) + uint32_t(value));
}

int32_t scsp_effect_unpack(uint16_t word) {
  const uint32_t sign = (word >> 15) & 1;
  uint32_t exponent = (word >> 11) & 0xF;
  uint32_t u = uint32_t(word & 0x7FF) << 11;
  // Exponents 12 to 15 mark small values: bit 22 repeats the sign instead of opposing it, and the
  // shift stays at 11. This is how 0x6000 unpacks to 0.
  if (exponent > 11) {
    exponent = 11;
    u |= sign << 22;
  } else {
    u |= (sign ^ 1) << 22;
  }
  u |= sign << 23;
  return sign_extend<24>(u) >> exponent;
}

uint16_t scsp_effect_pack(int32_t value) {
  const uint32_t v = uint32_t(value);
  const uint32_t sign = (v >> 23) & 1;
  // A set bit marks a bit that differs from the one below it, so the loop counts redundant sign
  // bits. 0x100000 gives t = 0x300000 and exponent 2, packs to 0x1000 and unpacks to 0x100000
  // again.
  const uint32_t t = (v ^ (v << 1)) & 0xFFFFFF;
  uint32_t exponent = 0;
  while (exponent < 12 && !((t << exponent) & 0x800000)) ++exponent;
  const uint32_t normalised = exponent < 12 ? (v << exponent) & 0x3FFFFF : v << 11;
  return uint16_t((sign << 15) | (exponent << 11) | ((normalised >> 11) & 0x7FF));
}

void scsp_effect_run(scsp_effect_state* dsp) {
  if (dsp->stopped) return;
  std::fill(std::begin(dsp->effect_returns), std::end(dsp->effect_returns), int16_t(0));

  // Working registers start at 0 for every sample.
  int32_t acc = 0;        // 26 bits
  int32_t y_reg = 0;      // 24 bits
  int32_t fraction = 0;   // 13 bits
  int32_t address = 0;    // 12 bits
  int32_t memory_value = 0;
  // An entry written at temp address k is found at k + 1 one sample later, because the counter has
  // dropped by one.
  const uint32_t dec = dsp->step_counter;

  for (int n = 0; n < dsp->program_length; ++n) {
    const scsp_effect_step& s = decoded_step(dsp, n);

    int32_t input;
    if (s.input_read < kInputMixer)
      input = dsp->memory_registers[s.input_read];
    else if (s.input_read < kInputExternal)
      input = int32_t(uint32_t(dsp->mixer_inputs[s.input_read - kInputMixer]) << 4);
    else if (s.input_read < kInputEnd)
      input = 0;
    else
      return;  // the rest of the sample is skipped; the step counter and the inputs stay
    input = sign_extend<24>(input);

    // memory_value still holds what an earlier step fetched, as the memory access comes further
    // down. A step that reads the register it is loading gets the new value.
    if (s.input_write) {
      dsp->memory_registers[s.input_write_address] = memory_value;
      if (s.input_read == s.input_write_address) input = memory_value;
    }

    const int32_t temp = sign_extend<24>(dsp->temp[(s.temp_read + dec) & (SCSP_DSP_TEMPS - 1)]);
    int32_t b = 0;
    if (!s.b_zero) {
      b = s.b_from_accumulator ? acc : temp;
      if (s.negate_b) b = -b;
    }
    const int32_t x = s.x_from_input ? input : temp;

    int32_t y;
    switch (s.y_select) {
      case 0: y = fraction; break;
      case 1: y = dsp->coefficients[s.coefficient] >> 3; break;
      case 2: y = (y_reg >> 11) & 0x1FFF; break;
      default: y = (y_reg >> 4) & 0xFFF; break;
    }

    // The accumulator is still the previous step's result, so this step's product can be stored by
    // the next step at the earliest.
    const int32_t shifted = shift_accumulator(acc, s.shift_mode);

    if (s.temp_write) dsp->temp[(s.temp_write_address + dec) & (SCSP_DSP_TEMPS - 1)] = shifted;

    if (s.fraction_latch)
      fraction = s.shift_mode == 3 ? (shifted & 0xFFF) : ((shifted >> 11) & 0x1FFF);

    if (s.memory_read || s.memory_write) {
      uint32_t a = dsp->memory_addresses[s.address_number];
      if (!s.table) a += dec;
      if (s.add_address_register) a += uint32_t(address) & 0xFFF;
      if (s.next_address) a += 1;
      // The mask relies on ring lengths being powers of two. The base is added afterwards so that
      // wrapping stays inside the ring.
      a &= s.table ? 0xFFFFu : (dsp->ring_length - 1);
      a += dsp->ring_base * 4096;
      if (a >= SCSP_DSP_ADDRESS_LIMIT) a = 0;
      // The memory bus is busy on even steps: the address is formed but
      // nothing moves.
      if (n & 1) {
        const bool inside = dsp->ram && a < dsp->ram_words;
        if (s.memory_read) {
          if (!inside)
            memory_value = 0;
          else if (s.no_float)
            memory_value = int32_t(int16_t(dsp->ram[a])) * 256;
          else
            memory_value = scsp_effect_unpack(dsp->ram[a]);
        }
        if (s.memory_write && inside)
          dsp->ram[a] = s.no_float ? uint16_t(shifted >> 8) : scsp_effect_pack(shifted);
      }
    }

    if (s.address_latch) address = s.shift_mode == 3 ? ((shifted >> 12) & 0xFFF) : (input >> 16);

    if (s.effect_write) {
      int16_t& ret = dsp->effect_returns[s.effect_address];
      ret = int16_t(uint16_t(ret) + uint16_t(shifted >> 8));
    }

    if (s.y_latch) y_reg = input;

    // y has 12 fractional bits: x = 0x400000 with y = 0x800 contributes 0x200000. The product can
    // exceed 32 bits, hence the 64-bit arithmetic.
    acc = sign_extend<26>(int64_t(b) + ((int64_t(x) * sign_extend<13>(y)) >> 12));
  }

  --dsp->step_counter;
  std::fill(std::begin(dsp->mixer_inputs), std::end(dsp->mixer_inputs), 0);
}
