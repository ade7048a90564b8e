// Private to the NES APU: the channels' state, grouped as the 2A03's own
// blocks, and the operations the channel files share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "players/nesgb/apu/nes_apu.h"

namespace nesapu {

inline constexpr int kFractionBits = 11;  // 21.11 fixed point
inline constexpr int32_t kFullDacGain = 455;
inline constexpr int32_t kDpcmLevelScale = 320;

// Quarter-frame position of one channel: its own accumulator (21.11 cycles)
// and the step of the four- or five-step sequence (0-4).
struct FrameSequencer {
  uint32_t accumulator;
  uint32_t step;
};

// Volume envelope (pulses, noise); its loop flag is the channel's halt flag.
struct Envelope {
  bool constant;             // register bit 4
  uint8_t constant_volume;   // bits 0-3, kept when bit 4 is set
  uint8_t period;            // bits 0-3
  uint8_t decay;             // 0-15
  uint8_t divider;           // counts clocks (low 5 bits)
};

struct Sweep {
  bool enable;      // register 0x4001 bit 7
  uint8_t period;   // bits 4-6
  uint8_t divider;  // reloaded from the period
  bool negate;      // bit 3
  uint8_t shift;    // bits 0-2
};

struct Pulse {
  uint32_t length;
  bool halt;  // length halt and envelope loop
  Envelope envelope;
  Sweep sweep;
  bool ones_complement;  // pulse 1 negates with one more subtracted
  uint32_t step;         // channel step, 21.11
  FrameSequencer frame;
  uint32_t period;       // timer period (11 bits; a sweep may push it past them)
  uint32_t phase;        // 21.11
  uint8_t duty_row;      // 0-7 (4-7 in the clone model)
  uint8_t duty_position; // 0-7
  uint8_t sub_step;      // 0-127
  int32_t level;
  bool enable;
};

struct Triangle {
  uint32_t length;
  bool halt;
  uint8_t linear_reload;  // 0x4008 bits 0-6
  bool reload_flag;
  uint8_t linear_counter;
  bool control;       // 0x4008 bit 7
  bool control_copy;  // taken at each linear-counter reload
  uint32_t step;
  FrameSequencer frame;
  uint32_t period;
  uint32_t latched_period;  // period + 1, taken at each sequence step
  int32_t countdown;
  uint32_t phase_fraction;  // 11 bits
  uint32_t sequence;        // position counter; bits 0-4 give the level
  uint8_t sub_step;         // 0-63
  int32_t level;
  bool enable;
};

struct Noise {
  uint32_t length;
  bool halt;  // length halt and envelope loop
  Envelope envelope;
  uint32_t step;
  FrameSequencer frame;
  uint32_t period;
  uint32_t phase;
  uint8_t sub_step;         // 0-15
  uint16_t shift_register;  // 0x8000 after reset
  bool short_mode;
  int32_t level;
  bool enable;
};

struct Dpcm {
  uint32_t step;            // always master / 12
  uint32_t period;          // processor cycles per bit
  uint32_t phase;
  uint32_t bits_remaining;
  uint32_t address;         // 0x8000-0xFFFF
  uint8_t dac_level;        // 6 bits
  uint8_t dac_low_bit;
  uint8_t address_register;
  uint8_t length_register;
  bool loop;
  bool irq_enable;
  uint8_t irq_flag;  // 0 or 0x80
  uint8_t byte;      // the sample byte being played
  bool playing;
  int32_t level;
  uint8_t sub_step;  // 0-15
};

// Settings that live for the process (model, DAC, mute, hook, gains) beside
// the channels that every reset clears.
struct Apu {
  Pulse pulse[2];
  Triangle triangle;
  Noise noise;
  Dpcm dpcm;
  uint32_t quarter_frame;  // Q, 21.11 cycles
  uint32_t frame_mode;     // 0 four-step, 1 five-step
  int32_t dac_gain;        // of the triangle and noise, set by the sample channel

  int model = NSF_APU_NORMAL;
  bool real_dac = false;
  uint32_t mute = 0;
  NsfWriteHook hook = nullptr;
  void* hook_user = nullptr;
  int32_t pulse_gain = 208;  // pulses, triangle and noise
  int32_t sample_gain = 160;
};

extern Apu apu;

// tables.cpp
extern const std::array<uint8_t, 32> length_table;     // published values
extern const std::array<std::array<uint8_t, 8>, 8> duty_rows;
extern const std::array<uint32_t, 8> sweep_limits;     // by shift
extern const std::array<uint32_t, 16> noise_periods;   // half the NTSC values
extern const std::array<uint32_t, 16> dpcm_periods;    // cycles per bit
extern const std::array<int32_t, 128> dac_table;

// frame.cpp: each channel runs its quarter frames at the start of its sample.
void clock_frame(Pulse& p);
void clock_frame(Triangle& t);
void clock_frame(Noise& n);
// A 0x4017 write: every channel restarts at step 0 and runs it at once.
void restart_frame(uint32_t value);

// pulse.cpp, triangle.cpp, noise.cpp, dpcm.cpp
int32_t render_pulse(Pulse& p, bool muted);
int32_t render_triangle(Triangle& t, bool muted);
int32_t render_noise(Noise& n, bool muted);
int32_t render_dpcm(Dpcm& d, bool muted);
int32_t triangle_level(uint32_t sequence);
void start_dpcm(Dpcm& d);

}  // namespace nesapu
