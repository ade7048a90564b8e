/*
 * Turns a stream of command and speech bytes into samples by linear prediction synthesis.
 * tms5220_data_write queues bytes in a FIFO; tms5220_process takes commands from it until one
 * starts external speech, then reads what follows bit by bit as frames. A decoded frame is first
 * the interpolation target and comes into use one frame later, so what is heard runs one frame
 * behind the decoder. An excitation of noise or chirp pulses passes through a lattice filter to
 * give each sample. All progress lives in tms5220_state, so a frame may span several process
 * calls.
 */
#include "classic/sound/tms5220.h"

#include <algorithm>
#include <cstring>
#include <new>

const int16_t tms5220_energy_table[16] = {0,    192,  320,  448,  640,   896,   1280,  1856,
                                          2560, 3648, 5184, 7296, 10304, 14528, 20544, 32704};

const int16_t tms5220_pitch_table[64] = {
    0,  16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,  28,  29,  30,  31,  32,  33,  34,  35,  36,
    37, 38, 39, 40, 41, 42, 43, 45, 47, 49, 51, 53, 54,  57,  59,  61,  63,  66,  69,  71,  73,  77,
    79, 81, 85, 87, 92, 95, 99, 102, 106, 110, 115, 119, 123, 128, 133, 138, 143, 149, 154, 160};

const int8_t tms5220_chirp_table[51] = {0,   42,  -44, 50,  -78, 18,  37,  20,  2,   -31, -59, 2,  95,
                                        90,  5,   15,  38,  -4,  -91, -91, -42, -35, -36, -4,  37, 43,
                                        34,  33,  15,  -1,  -8,  -18, -19, -17, -9,  -10, -6,  0,  3,
                                        2,   1,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0};

namespace {

// Reflection coefficients scaled by 32768, so -16384 stands for -0.5. Every entry in these ten
// tables stays below 1 in magnitude, which the lattice filter needs to remain stable.
constexpr int16_t k1_table[32] = {-32064, -31872, -31808, -31680, -31552, -31424, -31232, -30848,
                                  -30592, -30336, -30016, -29696, -29376, -28928, -28480, -27968,
                                  -26368, -24256, -21632, -18368, -14528, -10048, -5184,  0,
                                  5184,   10048,  14528,  18368,  21632,  24256,  26368,  27968};
constexpr int16_t k2_table[32] = {-20992, -19328, -17536, -15552, -13440, -11200, -8768, -6272,
                                  -3712,  -1088,  1536,   4160,   6720,   9216,   11584, 13824,
                                  15936,  17856,  19648,  21248,  22656,  24000,  25152, 26176,
                                  27072,  27840,  28544,  29120,  29632,  30080,  30464, 32384};
constexpr int16_t k3_table[16] = {-28160, -24832, -21248, -17920, -14336, -11008, -7424, -4096,
                                  -512,   2816,   6400,   9728,   13312,  16640,  20224, 23552};
constexpr int16_t k4_table[16] = {-20992, -17408, -13824, -10240, -6656, -3072, 256,   3840,
                                  7424,   11008,  14592,  18176,  21760, 25344, 28928, 32256};
constexpr int16_t k5_table[16] = {-20992, -17920, -15104, -12032, -8960, -6144, -3072, -256,
                                  2816,   5888,   8704,   11776,  14592, 17664, 20736, 23552};
constexpr int16_t k6_table[16] = {-16384, -13568, -10752, -7936, -5120, -2304, 768,   3584,
                                  6400,   9216,   12032,  14848, 17664, 20480, 23296, 26112};
constexpr int16_t k7_table[16] = {-19712, -16640, -13568, -10496, -7424, -4352, -1280, 1792,
                                  4864,   7936,   11008,  14080,  17152,  20224, 23040, 26112};
constexpr int16_t k8_table[8] = {-16384, -10240, -4096, 1792, 7936, 14080, 20224, 26112};
constexpr int16_t k9_table[8] = {-16384, -11264, -6144, -1024, 4096, 9472, 14592, 19712};
constexpr int16_t k10_table[8] = {-13056, -8448, -3840, 1024, 5632, 8192, 15104, 19712};

struct KCoding {
  const int16_t* table;
  int bits;
};
// Each table must hold 2 to the power of its bits entries. The widths add up to 18 bits for K1-K4
// and 21 for K5-K10, which kUnvoicedEnd and kVoicedEnd depend on.
constexpr KCoding k_coding[TMS5220_K_COUNT] = {{k1_table, 5}, {k2_table, 5}, {k3_table, 4}, {k4_table, 4},
                                               {k5_table, 4}, {k6_table, 4}, {k7_table, 4}, {k8_table, 3},
                                               {k9_table, 3}, {k10_table, 3}};

// Divides the remaining distance at each step; the final 1 lands exactly on the target despite
// integer rounding. Going from 0 to 80 through entries 1 to 7 gives 10, 18, 33, 44, 62, 71 and 80.
constexpr int interp_divisor[8] = {8, 8, 8, 4, 4, 2, 2, 1};

// Frame sizes in bits up to each field.
constexpr int kEnergyBits = 4;
constexpr int kRepeatEnd = 5;
constexpr int kPitchEnd = 11;
constexpr int kUnvoicedEnd = 29;  // K1-K4
constexpr int kVoicedEnd = 50;    // K1-K10
constexpr int kUnvoicedKs = 4;
constexpr uint8_t kSpeakExternal = 0x60;  // command bits 4-6 = 6
constexpr int kBufferLowBytes = 8;
constexpr int kStartBytes = 9;  // bytes a speak-external needs before talking starts

// Must not be 0: the feedback of an all-zero register is 0, so it would never leave that state.
constexpr uint16_t kNoiseSeed = 0x1FFF;

void empty_fifo(tms5220_state* chip) {
  chip->fifo_head = chip->fifo_tail = chip->fifo_count = 0;
  chip->fifo_bit = 0;
}

void update_buffer_low(tms5220_state* chip) {
  if (chip->fifo_count <= kBufferLowBytes) {
    // Only the change to low raises the interrupt here, so once a status read has cleared it, a
    // FIFO that stays low does not raise it again.
    if (!chip->buffer_low) chip->irq_line = 1;
    chip->buffer_low = 1;
  } else {
    chip->buffer_low = 0;
  }
}

bool run_out(tms5220_state* chip) {
  chip->buffer_empty = 1;
  chip->speak_external = 0;
  chip->talking = 0;
  empty_fifo(chip);
  chip->irq_line = 1;
  return false;
}

// Random sign of the unvoiced excitation from a 13-bit shift register.
int random_sign(tms5220_state* chip) {
  const uint16_t r = chip->noise;
  const uint16_t bit = ((r >> 12) ^ (r >> 3) ^ (r >> 2) ^ r) & 1;
  chip->noise = uint16_t(((r << 1) | bit) & 0x1FFF);
  chip->last_sign = int8_t(bit ? 1 : -1);
  return chip->last_sign;
}

// Command phase: bytes are taken until a speak-external command.
void take_commands(tms5220_state* chip) {
  while (!chip->speak_external && chip->fifo_count > 0) {
    if (chip->fifo_bit) {  // a partly read byte is dropped
      chip->fifo_bit = 0;
      chip->fifo_head = (chip->fifo_head + 1) % TMS5220_FIFO_SIZE;
      --chip->fifo_count;
    }
    if (chip->fifo_count > 0) {
      const uint8_t byte = chip->fifo[chip->fifo_head];
      chip->fifo_head = (chip->fifo_head + 1) % TMS5220_FIFO_SIZE;
      --chip->fifo_count;
      // Other commands are consumed without effect. Bits 0-3 and 7 are masked out, so 0x6F and
      // 0xE0 start speech as well as 0x60.
      if ((byte & 0x70) == kSpeakExternal) {
        chip->speak_external = 1;
        chip->hold_samples = TMS5220_HOLD_SAMPLES;
        if (!chip->buffer_empty) {
          chip->buffer_empty = 1;
          chip->irq_line = 1;
        }
      }
    }
    update_buffer_low(chip);
  }
}

enum class FrameStart { kSpeaking, kStopped, kRanOut };

// Start of a frame: the decoded frame's predecessor becomes the values in
// use and the new one the interpolation target.
FrameStart start_frame(tms5220_state* chip) {
  if (!tms5220_decode_frame(chip, false)) return FrameStart::kRanOut;
  chip->current = chip->old_frame;
  tms5220_params& t = chip->target;
  const tms5220_params& n = chip->new_frame;
  if (chip->old_frame.energy == TMS5220_STOP_ENERGY) {
    chip->current.energy = t.energy = 0;
    chip->talking = chip->speak_external = 0;
    chip->pitch_count = 0;
    chip->sample_count = chip->interp_count = 0;
    chip->irq_line = 1;
    return FrameStart::kStopped;
  }
  if (chip->old_frame.energy == 0 || n.energy == TMS5220_STOP_ENERGY) {
    // Silence holds; before the stop code the energy ramps down.
    t = chip->current;
    t.energy = 0;
    return FrameStart::kSpeaking;
  }
  t.energy = n.energy;
  t.pitch = n.pitch;
  for (int j = 0; j < kUnvoicedKs; ++j) t.k[j] = n.k[j];
  for (int j = kUnvoicedKs; j < TMS5220_K_COUNT; ++j) {
    // An unvoiced frame uses K1-K4 only, so K5-K10 stay 0 throughout it, and a voiced successor's
    // values start when that frame comes into use.
    if (chip->current.pitch != 0) {
      t.k[j] = n.k[j];
    } else {
      t.k[j] = 0;
      chip->current.k[j] = 0;
    }
  }
  return FrameStart::kSpeaking;
}

void interpolate(tms5220_state* chip) {
  const int d = interp_divisor[chip->sample_count / TMS5220_INTERP_SAMPLES];
  tms5220_params& c = chip->current;
  const tms5220_params& t = chip->target;
  c.energy = int16_t(c.energy + (t.energy - c.energy) / d);
  // After an unvoiced frame the pitch would otherwise climb from 0 through very short periods.
  // Held at 0, it keeps pitch_count at 0, so a following voiced frame begins at the start of the
  // chirp.
  if (chip->old_frame.pitch != 0) c.pitch = int16_t(c.pitch + (t.pitch - c.pitch) / d);
  for (int j = 0; j < TMS5220_K_COUNT; ++j) c.k[j] += (t.k[j] - c.k[j]) / d;
}

int32_t excitation(tms5220_state* chip) {
  const int32_t energy = chip->current.energy;
  // old_frame is the frame being heard and picks the source, while the level comes from the
  // interpolated energy. At energy 511 noise is 127 or -127, and the largest chirp value, 95,
  // gives 189.
  if (chip->old_frame.energy == 0) return 0;
  if (chip->old_frame.pitch == 0) return energy * random_sign(chip) / 4;
  return chip->pitch_count <= 50 ? energy * tms5220_chirp_table[chip->pitch_count] / 256 : 0;
}

// Ten-stage lattice filter; answers the 10-bit output in 16-bit scale.
int32_t lattice(tms5220_state* chip, int32_t e) {
  int32_t* u = chip->u;
  int32_t* x = chip->x;
  const int32_t* k = chip->current.k;
  u[TMS5220_K_COUNT] = e;
  // u is computed from the input end down, each stage using the u above it and the x left by the
  // previous sample. The 64-bit product prevents overflow before the division.
  for (int j = TMS5220_K_COUNT - 1; j >= 0; --j) u[j] = int32_t(u[j + 1] - int64_t(k[j]) * x[j] / 32768);
  // Going downward reads x[j - 1] before it is overwritten; x[0] is set last for the same reason.
  for (int j = TMS5220_K_COUNT - 1; j >= 1; --j) x[j] = int32_t(x[j - 1] + int64_t(k[j - 1]) * u[j - 1] / 32768);
  x[0] = u[0];
  if (u[0] > 511) return 0x7F00;
  if (u[0] < -512) return -0x8000;
  return u[0] * 64;
}

}  // namespace

tms5220_state* tms5220_create() {
  auto* chip = new (std::nothrow) tms5220_state{};
  if (chip) tms5220_reset(chip);
  return chip;
}

void tms5220_destroy(tms5220_state* chip) { delete chip; }

void tms5220_reset(tms5220_state* chip) {
  if (!chip) return;
  *chip = tms5220_state{};
  chip->buffer_low = 1;
  chip->buffer_empty = 1;
  chip->noise = kNoiseSeed;
}

void tms5220_data_write(tms5220_state* chip, uint8_t data) {
  if (!chip) return;
  if (chip->fifo_count < TMS5220_FIFO_SIZE) {
    chip->fifo[chip->fifo_tail] = data;
    chip->fifo_tail = (chip->fifo_tail + 1) % TMS5220_FIFO_SIZE;
    ++chip->fifo_count;
    // Command bytes leave buffer_empty as it is; only data written during external speech clears
    // it here.
    if (chip->speak_external) chip->buffer_empty = 0;
  }
  update_buffer_low(chip);
}

uint8_t tms5220_status_read(tms5220_state* chip) {
  if (!chip) return 0;
  // Reading acknowledges the interrupt. With both buffer flags set and no speech, the result is
  // 0x60.
  chip->irq_line = 0;
  return uint8_t(chip->talking << 7 | chip->buffer_low << 6 | chip->buffer_empty << 5);
}

int tms5220_ready_read(const tms5220_state* chip) { return chip && chip->fifo_count < 15 ? 1 : 0; }
int tms5220_int_read(const tms5220_state* chip) { return chip ? chip->irq_line : 0; }
int tms5220_buffer_empty(const tms5220_state* chip) { return chip ? chip->buffer_empty : 1; }

// Bits leave each byte lowest first but build the value highest first: 0x0A at the head reads as 5
// for n = 4. Callers must make sure that n bits are present, since nothing is checked here.
int tms5220_extract_bits(tms5220_state* chip, int n) {
  int value = 0;
  for (int i = 0; i < n; ++i) {
    value = (value << 1) | ((chip->fifo[chip->fifo_head] >> chip->fifo_bit) & 1);
    if (++chip->fifo_bit == 8) {
      chip->fifo_bit = 0;
      chip->fifo_head = (chip->fifo_head + 1) % TMS5220_FIFO_SIZE;
      --chip->fifo_count;
    }
  }
  return value;
}

// Shifts new_frame into old_frame and reads the next one. False means that the FIFO was too short
// and run_out has ended speech. A peek puts back only the FIFO position; the frame shift remains.
bool tms5220_decode_frame(tms5220_state* chip, bool peek) {
  chip->old_frame = chip->new_frame;
  chip->new_frame = tms5220_params{};
  if (chip->old_frame.energy == TMS5220_STOP_ENERGY) {
    chip->buffer_empty = 1;
    return true;
  }
  const int bits = chip->fifo_count * 8 - chip->fifo_bit;
  const uint8_t head = chip->fifo_head, count = chip->fifo_count, bit = chip->fifo_bit;
  tms5220_params& n = chip->new_frame;

  if (bits < kEnergyBits) return run_out(chip);
  const int energy = tms5220_extract_bits(chip, kEnergyBits);
  n.energy = int16_t(tms5220_energy_table[energy] >> 6);
  if (energy == 15) {  // stop code: the rest of the FIFO is dropped
    empty_fifo(chip);
    update_buffer_low(chip);
    return true;
  }
  // A zero-energy frame is just the four energy bits; its pitch and Ks stay 0.
  if (energy != 0) {
    if (bits < kRepeatEnd) return run_out(chip);
    const int repeat = tms5220_extract_bits(chip, 1);
    if (bits < kPitchEnd) return run_out(chip);
    n.pitch = tms5220_pitch_table[tms5220_extract_bits(chip, 6)];
    // A repeat frame carries its own energy and pitch but takes the Ks of its predecessor, so it
    // ends after 11 bits.
    if (repeat) {
      std::memcpy(n.k, chip->old_frame.k, sizeof(n.k));
    } else {
      const int ks = n.pitch == 0 ? kUnvoicedKs : TMS5220_K_COUNT;
      if (bits < (n.pitch == 0 ? kUnvoicedEnd : kVoicedEnd)) return run_out(chip);
      for (int j = 0; j < ks; ++j) n.k[j] = k_coding[j].table[tms5220_extract_bits(chip, k_coding[j].bits)];
    }
  }
  if (peek) {
    chip->fifo_head = head;
    chip->fifo_count = count;
    chip->fifo_bit = bit;
  }
  update_buffer_low(chip);
  return true;
}

void tms5220_process(tms5220_state* chip, int32_t* buffer, int count) {
  if (!chip || !buffer) return;
  int i = 0;
  for (;;) {
    take_commands(chip);
    if (!chip->speak_external) break;
    if (!chip->talking) {
      if (chip->fifo_count < kStartBytes) break;
      // Nine bytes are 72 bits, more than the 50 of the longest frame, so this peek cannot run
      // out.
      tms5220_decode_frame(chip, true);  // the first frame becomes old and new
      chip->talking = 1;
      chip->buffer_empty = 0;
    }
    // A hold longer than the buffer carries over: with 30 samples to hold and room for 20, 20
    // zeros are written now and 10 remain for the next call.
    const int held = std::min<int>(chip->hold_samples, count - i);
    std::fill(buffer + i, buffer + i + held, 0);
    i += held;
    chip->hold_samples = uint8_t(chip->hold_samples - held);

    bool stopped = false;
    while (i < count && chip->speak_external) {
      if (chip->interp_count == 0) {
        if (chip->sample_count == 0) {
          const FrameStart s = start_frame(chip);
          if (s == FrameStart::kRanOut) break;
          if (s == FrameStart::kStopped) {
            stopped = true;
            break;
          }
        } else {
          interpolate(chip);
        }
      }
      buffer[i++] = lattice(chip, excitation(chip));
      chip->sample_count = uint8_t((chip->sample_count + 1) % TMS5220_FRAME_SAMPLES);
      // Wraps at the interpolated pitch, so the period can change in mid-frame.
      chip->pitch_count = chip->current.pitch ? (chip->pitch_count + 1) % chip->current.pitch : 0;
      chip->interp_count = uint8_t((chip->interp_count + 1) % TMS5220_INTERP_SAMPLES);
    }
    if (i >= count || !stopped) break;
    // After the stop code a new command may already wait in the FIFO.
  }
  // Covers the wait for a command or for nine bytes as well as speech that ran out.
  std::fill(buffer + i, buffer + count, 0);
}
