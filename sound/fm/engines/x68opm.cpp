// x68opm engine: tables, instance life and the entry points.
#include "sound/fm/engines/x68opm.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "classic/sound/ym2151.h"
#include "sound/fm/engines/x68opm_engine.h"

namespace x68opm {
namespace {

// Pace for rate index k. From 1 to 44, every four indices halve the wait while the step runs 5 to
// 8: k = 10 gives mask 511 and step 6, so the level moves 6/8 once in 512 counts. From 45 on the
// mask is 0, each count matches, and only the step sets the speed.
EnvRate env_rate(int k) {
  static constexpr int kFast[12] = {10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56, 64};
  EnvRate r;
  if (k == 0) {
    r.mask = 4095, r.step = 8;
  } else if (k <= 44) {
    r.mask = (1u << (11 - (k - 1) / 4)) - 1, r.step = 5 + (k - 1) % 4;
  } else if (k <= 48) {
    r.mask = 0, r.step = 5 + (k - 45);
  } else if (k <= 60) {
    r.mask = 0, r.step = kFast[k - 49];
  } else {
    r.mask = 0, r.step = 64;
  }
  r.match = r.mask >> 1;
  return r;
}

void build_lfo_waves(Tables& t) {
  for (int i = 0; i < kLfoPhases; ++i) {
    const int s = i & 255;
    // Saw, twice per cycle: PM 0..127 then -127..0, AM 255 down to 0.
    t.lfo_pm[0][i] = int16_t(s < 128 ? s : s - 255);
    t.lfo_am[0][i] = int16_t(255 - s);
    // Square: bit 7 clear +128 / AM 256, set -128 / AM 0.
    t.lfo_pm[1][i] = int16_t(i & 128 ? -128 : 128);
    t.lfo_am[1][i] = int16_t(i & 128 ? 0 : 256);
    // Triangle: PM 0 up to 127, down through 0 to -127, back to 0.
    const int q = i & 127;
    static constexpr int kSign[4] = {1, 1, -1, -1};
    const int tri = (i >> 7) & 1 ? 127 - q : q;
    t.lfo_pm[2][i] = int16_t(kSign[i >> 7] * tri);
    t.lfo_am[2][i] = int16_t(i < 256 ? 255 - i : i - 256);
    // Noise: the phase is random; it reads as a value spread over the range.
    t.lfo_pm[3][i] = int16_t((i >> 1) - 128);
    t.lfo_am[3][i] = int16_t(i >> 1);
  }
}

Tables make_tables() {
  Tables t{};
  for (int i = 0; i < kSineSize; ++i)
    t.sine[i] = int32_t(std::floor(std::sin(2.0 * M_PI * i / kSineSize) * 4096.0 + 0.5));
  // Exponent table: 64 units per octave of level, 8 per TL step (0.75 dB).
  for (int i = kAmpLow; i <= kAmpHigh; ++i) {
    // The cut keeps i / 4 from going negative in noise_amp, which is linear; amp is exponential,
    // 1024 at the top and 512 at i = 960.
    const bool audible = i > 16;
    t.amp[i - kAmpLow] = audible ? int32_t(std::floor(std::exp2((i - 1024) / 64.0) * 1024.0)) : 0;
    t.noise_amp[i - kAmpLow] = audible ? i / 4 : 0;
  }
  for (int k = 0; k < kOctaveSteps; ++k) t.base[k] = ym2151_freq_rom[k];
  for (int k = 0; k < kRateIndices; ++k) t.env[k] = env_rate(k);
  build_lfo_waves(t);
  return t;
}

// Multiply by OPM rate / output rate, rounded.
int64_t scale_rate(const x68opm_engine& e, int64_t v) {
  // Multiplies first, in 64 bits, to keep the fraction; half the divisor added rounds to nearest
  // as long as v is not negative.
  return (v * e.opm_rate + e.table_rate / 2) / e.table_rate;
}

x68opm_engine* instance(x68opm_holder* holder) { return holder ? holder->engine : nullptr; }

}  // namespace

const Tables& tables() {
  static const Tables t = make_tables();
  return t;
}

void build_rate_tables(x68opm_engine& e) {
  const Tables& t = tables();
  for (int o = 0; o < kPhaseRows; ++o)
    for (int k = 0; k < kOctaveSteps; ++k) {
      const int64_t b = t.base[k];
      // Row 3 is the base octave. Lower rows drop bits before the scaling by 64: a base of 1301 in
      // row 0 becomes 162 x 64 = 10368, not 10408.
      const int64_t v = o < 3 ? (b >> (3 - o)) << 6 : (b << (o - 3)) << 6;
      e.phase_table[o * kOctaveSteps + k] = scale_rate(e, v);
    }
  for (int row = 0; row < kDetuneRows; ++row)
    for (int d = 0; d < 4; ++d) e.detune[row][d] = scale_rate(e, int64_t(kDetune[row][d]) << 6);
  e.lfo_step = e.opm_rate * 4096 / e.table_rate;
  // Noise: a new sign every (32 - NFRQ) / 2 OPM samples, at most one a frame.
  e.noise_step = std::max<int64_t>(1, scale_rate(e, int64_t(1) << 26));
}

void refresh_rate_values(x68opm_engine& e) {
  for (Channel& c : e.ch)
    for (Operator& op : c.op) {
      update_detune(e, op);
      op.step_dirty = true;
    }
  // build_rate_tables must have run first, as noise_step is the floor of the period. A count left
  // from a longer period is then cut to the new one.
  e.noise_period = std::max(int64_t(32 - e.nfrq) << 25, e.noise_step);
  e.noise_count = std::min(e.noise_count, e.noise_period);
}

// Puts the playing state back to its defaults but keeps the rates, their tables, the mute mask and
// the random seed. Writes still queued are dropped, and the interrupt callback is cleared, so it
// has to be installed again after a reset.
void reset_engine(x68opm_engine& e) {
  // The default wait of 240 gives 655360 / 240 = 2730. A wait of 0 cannot be divided by and takes
  // a large fixed value; a very long one still gives 1.
  e.pace_decrement = e.wait == 0 ? 0xFFFF000 : std::max(1, 0xA0000 / e.wait);
  e.pace_counter = 0;
  e.step_acc = 0;
  e.env_counter = 0;
  e.env_divider = 3;
  e.write_index = e.read_index = 0;
  e.pending.store(0);

  for (Channel& c : e.ch) {
    c = Channel{};
    // A blank Channel has zeros in its target lists and no -1 to end them, so the connection has
    // to be set.
    set_connection(c, 0);
    for (Operator& op : c.op) {
      op = Operator{};
      update_note(e, op);
      update_env_rates(op);
      load_state(op, kReleaseMax);
    }
  }

  e.lfo_running = true;
  e.lfo_acc = 0;
  e.lfo_period = 0x40000000;
  e.lfo_sub = 0;
  e.lfo_increment = 16;
  e.lfo_phase = 0;
  e.pmd = e.amd = e.lfo_wave = 0;

  e.noise_on = false;
  e.nfrq = 0;
  e.noise_sign = 1;
  e.noise_period = std::max(int64_t(32) << 25, e.noise_step);
  e.noise_count = e.noise_period;

  e.ta = e.tb = 0;
  e.ta_count = 1024;
  e.tb_count = 256 * 16;
  e.ta_counter = e.tb_counter = 0;
  e.control = e.status = 0;
  e.irq = nullptr;
  e.irq_context = nullptr;
  e.latch = 0;
  e.volume = 256;
}

}  // namespace x68opm

using namespace x68opm;

int x68opm_start(x68opm_holder* holder, int rate, int opm_flag, int, int) {
  if (!holder) return X68OPM_NO_INSTANCE;
  if (holder->engine) return holder->engine->run_state == 2 ? X68OPM_RUNNING : X68OPM_NO_INSTANCE;
  auto* e = new (std::nothrow) x68opm_engine;
  if (!e) return X68OPM_NO_INSTANCE;
  holder->engine = e;
  // A rate of zero or below would divide by zero in every step table.
  if (rate > 0) e->out_rate = e->table_rate = rate;
  e->opm_flag = opm_flag;
  // The tables come first because reset_engine takes the noise period from noise_step.
  build_rate_tables(*e);
  reset_engine(*e);
  e->run_state = 2;
  return X68OPM_OK;
}

int x68opm_free(x68opm_holder* holder) {
  if (!holder || !holder->engine) return X68OPM_OK;
  holder->engine->run_state = 0;
  delete holder->engine;
  holder->engine = nullptr;
  return X68OPM_OK;
}

// Needs an instance, and a new one starts at 62500, so a clock is set after x68opm_start. A clock
// below 64 would make the rate 0; 4000000 gives 62500.
int x68opm_opm_clock(x68opm_holder* holder, uint32_t clock) {
  if (clock < 64) return X68OPM_BAD_CLOCK;
  x68opm_engine* e = instance(holder);
  if (!e) return X68OPM_NOT_RUNNING;
  e->opm_rate = clock >> 6;
  if (e->run_state == 2) {
    build_rate_tables(*e);
    refresh_rate_values(*e);
  }
  return X68OPM_OK;
}

int x68opm_reset(x68opm_holder* holder) {
  x68opm_engine* e = instance(holder);
  if (!e) return X68OPM_NOT_RUNNING;
  reset_engine(*e);
  return X68OPM_OK;
}

int x68opm_opm_int(x68opm_holder* holder, x68opm_irq_fn callback, void* context) {
  x68opm_engine* e = instance(holder);
  if (!e) return X68OPM_NOT_RUNNING;
  e->irq = callback;
  e->irq_context = context;
  return X68OPM_OK;
}

int x68opm_opm_reg(x68opm_holder* holder, int reg) {
  x68opm_engine* e = instance(holder);
  if (!e) return X68OPM_NOT_RUNNING;
  e->latch = uint8_t(reg);
  return X68OPM_OK;
}

int x68opm_opm_poke(x68opm_holder* holder, int data) {
  x68opm_engine* e = instance(holder);
  if (!e) return X68OPM_NOT_RUNNING;
  const uint8_t reg = e->latch, d = uint8_t(data);
  // A full queue drops the write without an error, yet the timer part below still acts on it. The
  // pair is stored before pending is raised, so the count covers filled slots only.
  if (e->pending.load() < kQueueLimit) {
    e->queue[e->write_index] = {reg, d};
    e->write_index = (e->write_index + 1) & (kQueueSize - 1);
    e->pending.fetch_add(1);
  }
  // The timers take their registers at once, queued or not.
  switch (reg) {
    // Each half of TA keeps the other's bits: 0xC8 here and 1 in register 0x11 make 801, a count
    // of 1024 - 801 = 223.
    case 0x10:  // TA bits 9-2
      e->ta = (e->ta & 3) | (d << 2);
      e->ta_count = 1024 - e->ta;
      break;
    case 0x11:  // TA bits 1-0
      e->ta = (e->ta & ~3) | (d & 3);
      e->ta_count = 1024 - e->ta;
      break;
    case 0x12:  // timer B: 16 OPM samples per count
      e->tb = d;
      e->tb_count = (256 - e->tb) * 16;
      break;
    case 0x14:  // load/enable bits; bits 4-5 clear the flags (CSM unused)
      e->control = d & 0x0F;
      // Bits 4 and 5 land on status bits 0 and 1: 0x15 sets control to 5 and clears timer A's flag
      // only.
      e->status &= ~((d >> 4) & 3);
      break;
    default: break;
  }
  return X68OPM_OK;
}

int x68opm_opm_peek(x68opm_holder* holder) {
  x68opm_engine* e = instance(holder);
  return e ? e->status : 0;
}

int x68opm_set_mask(x68opm_holder* holder, uint32_t mask) {
  x68opm_engine* e = instance(holder);
  if (!e) return X68OPM_NOT_RUNNING;
  e->mute = mask & 0xFF;
  return X68OPM_OK;
}

// The buffer must hold 2 x frames values. Without a running instance it is left as it was.
int x68opm_get_pcm(x68opm_holder* holder, int16_t* buffer, int frames) {
  x68opm_engine* e = instance(holder);
  if (!e || e->run_state != 2) return X68OPM_NOT_RUNNING;
  if (!buffer || frames <= 0) return X68OPM_OK;
  render_frames(*e, buffer, frames);
  return X68OPM_OK;
}
