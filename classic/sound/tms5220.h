// TI TMS5220 speech synthesiser core, speak-external mode: the host writes
// a command byte and then LPC-10 frame data into a 16-byte FIFO; the chip
// decodes frames (energy, pitch, ten reflection coefficients), interpolates
// the parameters eight times a frame, excites a ten-stage lattice filter
// with a chirp (voiced) or random signs (unvoiced) and produces 10-bit
// samples scaled to 16 bits, at clock / 80 samples per second.
//
// Each chip has its own state (tms5220_create / tms5220_destroy); the chip
// class (sound/chips/tms5220.*) pulls samples and converts the rate.
//
// After a speak-external command the generator holds back 10 samples; they
// come as silence before the speech.
#pragma once

#include <cstdint>

inline constexpr int TMS5220_FIFO_SIZE = 16;
inline constexpr int TMS5220_K_COUNT = 10;
inline constexpr int TMS5220_FRAME_SAMPLES = 200;  // 8 interpolation steps of 25 samples
inline constexpr int TMS5220_INTERP_SAMPLES = 25;
inline constexpr int TMS5220_HOLD_SAMPLES = 10;    // held back after a speak-external command
inline constexpr int TMS5220_CLOCK_DIVIDER = 80;   // chip clocks per sample
inline constexpr int16_t TMS5220_STOP_ENERGY = 511;  // energy index 15 (32704 >> 6)

struct tms5220_params {
  int16_t energy;
  int16_t pitch;
  int32_t k[TMS5220_K_COUNT];
};

struct tms5220_state {
  // FIFO: bits are taken from bit 0 of the byte at the head.
  uint8_t fifo[TMS5220_FIFO_SIZE];
  uint8_t fifo_head, fifo_tail, fifo_count;
  uint8_t fifo_bit;

  uint8_t speak_external;
  uint8_t hold_samples;
  uint8_t talking;       // status bit 7
  uint8_t buffer_low;    // status bit 6: 8 bytes or fewer
  uint8_t buffer_empty;  // status bit 5
  uint8_t irq_line;

  tms5220_params old_frame;  // previous frame
  tms5220_params new_frame;  // frame just decoded
  tms5220_params current;    // interpolated values in use
  tms5220_params target;     // values the interpolation heads for

  uint8_t interp_count;  // 0-24
  uint8_t sample_count;  // 0-199
  int32_t pitch_count;
  int8_t last_sign;
  uint16_t noise;        // 13-bit shift register of the unvoiced excitation
  int32_t u[TMS5220_K_COUNT + 1];
  int32_t x[TMS5220_K_COUNT];
};

// Coding tables.
extern const int16_t tms5220_energy_table[16];
extern const int16_t tms5220_pitch_table[64];
extern const int8_t tms5220_chirp_table[51];

tms5220_state* tms5220_create();
void tms5220_destroy(tms5220_state* chip);

void tms5220_reset(tms5220_state* chip);
void tms5220_data_write(tms5220_state* chip, uint8_t data);
// Lowers the interrupt line; talking << 7 | buffer_low << 6 | buffer_empty << 5.
uint8_t tms5220_status_read(tms5220_state* chip);
// 1 while the FIFO holds fewer than 15 bytes.
int tms5220_ready_read(const tms5220_state* chip);
int tms5220_int_read(const tms5220_state* chip);
int tms5220_buffer_empty(const tms5220_state* chip);
// Generates `count` samples (silence where nothing is spoken).
void tms5220_process(tms5220_state* chip, int32_t* buffer, int count);
// Takes n bits from the FIFO, most significant first.
int tms5220_extract_bits(tms5220_state* chip, int n);
// Decodes the next frame into new_frame; with `peek` the FIFO is left as it
// was. Answers false when the data ran out.
bool tms5220_decode_frame(tms5220_state* chip, bool peek);
