// Inside of the x68opm engine: the instance, its operators and channels, and
// the tables. Shared by the engine's source files (and its tests).
#pragma once

#include <atomic>
#include <cstdint>

#include "sound/fm/engines/x68opm.h"

namespace x68opm {

constexpr int kChannels = 8;
constexpr int kSlots = 4;  // per channel, in processing order M1, C1, M2, C2
enum Slot : int { kM1 = 0, kC1 = 1, kM2 = 2, kC2 = 3 };
constexpr int kOut = 4;  // sink index of the channel output

constexpr int kQueueSize = 65536;
constexpr uint32_t kQueueLimit = 65535;  // pending writes beyond this are dropped

constexpr int kSineSize = 1024;
constexpr int kEnvMax = 1024;  // envelope level of silence
constexpr int kAmpLow = -3072, kAmpHigh = 1024;
constexpr int kOctaveSteps = 768;  // 12 semitones x 64
constexpr int kPhaseRows = 11;
constexpr int kPhaseTableSize = kPhaseRows * kOctaveSteps;
constexpr int kMaxNoteIndex = 6912;
constexpr int kDetuneRows = 33;
constexpr int kRateIndices = 96;
constexpr int kLfoPhases = 512;

enum EnvState : int { kAttack, kDecay, kSustain, kSustainMax, kRelease, kReleaseMax, kEnvStates };

// One envelope state's pace: a step is taken when (counter & mask) == match;
// the level moves by step / 8; the state ends at level >> 4 == target.
struct EnvRate {
  uint32_t mask = 4097, match = 2048;
  int step = 0;
  int target = 64;
};

struct Operator {
  bool key_on = false;
  int state = kReleaseMax;
  int level = kEnvMax;
  int fraction = 0;
  EnvRate rate[kEnvStates];
  EnvRate cur;

  uint32_t phase = 0, phase_step = 0;
  bool step_dirty = true;
  int cached_pm = 0;

  int note = 68, kf = 5, key_row = 89;
  int note_index = 0;
  int dt1 = 0;             // register bits 4-6
  int64_t dt1_value = 0;   // scaled detune, signed
  int mul_factor = 2;      // 2 x MUL, 1 for MUL 0
  int dt2_offset = 0;
  int tl_value = 8;        // (128 - TL) x 8
  int ks = 1, ar = 10, d1r = 10, d2r = 5, d1l_target = 0, rr = 12;
  int32_t ams_enable = 0;  // all ones or zero

  // M1 only: last output and the feedback input it makes.
  int32_t last_out = 0, feedback = 0;
};

struct Channel {
  Operator op[kSlots];
  int32_t left_mask = 0, right_mask = 0;
  int fb_shift = 31;
  int32_t fb_mask = 0;
  int connection = 0;
  // target[slot]: sink indices fed by the slot (-1 ends the list).
  int8_t target[kSlots][3] = {};
  int pms_mult = 0, pms_shift = 0, ams = 0;
  int pm = 0, am = 0;
  int32_t sink[kOut + 1] = {};  // inputs of C1, M2, C2 (M1 unused) and the output
};

struct QueuedWrite {
  uint8_t reg, data;
};

}  // namespace x68opm

struct x68opm_engine {
  // Rates.
  int out_rate = 44100;
  int table_rate = 44100;
  int wait = 240;
  int64_t opm_rate = 62500;
  int volume = 256;
  int opm_flag = 1;
  int run_state = 0;  // 0 stopped, 2 running

  // Write queue.
  x68opm::QueuedWrite queue[x68opm::kQueueSize] = {};
  uint32_t write_index = 0, read_index = 0;
  std::atomic<uint32_t> pending{0};
  uint8_t latch = 0;

  // Pacing and step accumulators.
  int32_t pace_decrement = 1, pace_counter = 0;
  int64_t step_acc = 0;
  uint32_t env_counter = 0;
  int env_divider = 3;

  // Timers.
  int ta = 0, tb = 0;
  int ta_count = 1024, tb_count = 256 * 16;
  int ta_counter = 0, tb_counter = 0;
  int control = 0, status = 0;
  x68opm_irq_fn irq = nullptr;
  void* irq_context = nullptr;

  // LFO.
  bool lfo_running = true;
  int64_t lfo_acc = 0, lfo_step = 0, lfo_period = 0x40000000;
  int lfo_sub = 0, lfo_increment = 16, lfo_phase = 0;
  int pmd = 0, amd = 0, lfo_wave = 0;

  // Noise (channel 8's C2) and the shared random generator.
  bool noise_on = false;
  int nfrq = 0;
  int64_t noise_step = 0, noise_period = 0, noise_count = 0;
  int32_t noise_sign = 1;
  uint32_t seed = 1;

  uint32_t mute = 0;
  x68opm::Channel ch[x68opm::kChannels];

  // Rate-dependent tables.
  int64_t phase_table[x68opm::kPhaseTableSize] = {};
  int64_t detune[x68opm::kDetuneRows][4] = {};
};

namespace x68opm {

// Parameter-free tables, built once per process.
struct Tables {
  int32_t sine[kSineSize];
  int32_t amp[kAmpHigh - kAmpLow + 1];    // index - kAmpLow
  int32_t noise_amp[kAmpHigh - kAmpLow + 1];
  int32_t base[kOctaveSteps];             // phase increments of one octave
  EnvRate env[kRateIndices];
  int16_t lfo_pm[4][kLfoPhases];
  int16_t lfo_am[4][kLfoPhases];
};
const Tables& tables();

constexpr int kDetune[kDetuneRows][4] = {
    {0, 0, 1, 2},   {0, 0, 1, 2},   {0, 0, 1, 2},   {0, 0, 1, 2},   {0, 1, 2, 2},
    {0, 1, 2, 3},   {0, 1, 2, 3},   {0, 1, 2, 3},   {0, 1, 2, 4},   {0, 1, 3, 4},
    {0, 1, 3, 4},   {0, 1, 3, 5},   {0, 2, 4, 5},   {0, 2, 4, 6},   {0, 2, 4, 6},
    {0, 2, 5, 7},   {0, 2, 5, 8},   {0, 3, 6, 8},   {0, 3, 6, 9},   {0, 3, 7, 10},
    {0, 4, 8, 11},  {0, 4, 8, 12},  {0, 4, 9, 13},  {0, 5, 10, 14}, {0, 5, 11, 16},
    {0, 6, 12, 17}, {0, 6, 13, 19}, {0, 7, 14, 20}, {0, 8, 16, 22}, {0, 8, 16, 22},
    {0, 8, 16, 22}, {0, 8, 16, 22}, {0, 0, 0, 0}};
constexpr int kDt2Offset[4] = {0, 384, 500, 608};

// Rate tables of the instance from its OPM and output rates.
void build_rate_tables(x68opm_engine& e);
// Recomputes what depends on the rates in every operator and the LFO.
void refresh_rate_values(x68opm_engine& e);
void reset_engine(x68opm_engine& e);

// Register side.
void execute_write(x68opm_engine& e, int reg, int data);
void update_note(x68opm_engine& e, Operator& op);
void update_detune(x68opm_engine& e, Operator& op);
void update_env_rates(Operator& op);
void set_connection(Channel& c, int connection);
void key_on(Operator& op);
void key_off(Operator& op);
void load_state(Operator& op, int state);
void set_noise(x68opm_engine& e, int data);

// Render side.
uint32_t next_random(x68opm_engine& e);
void opm_step(x68opm_engine& e);
void render_frames(x68opm_engine& e, int16_t* out, int frames);

}  // namespace x68opm
