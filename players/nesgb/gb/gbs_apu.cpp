/*
 * Turns register writes into the state of four Game Boy sound channels and mixes that state into
 * stereo samples, one per call. gbs_apu_write updates a channel at once; gbs_apu_mix later renders
 * it, taking NR50, NR51 and NR52 straight from the register image. Each renderer first runs its
 * frame clocks, which may turn the channel off, and then finds the level for the sample.
 * gbs_apu_reset has to run between gbs_apu_create and the first audible mix, because it sets the
 * frame periods and fills the level table. The write hook and mute mask are shared by all units,
 * so a reset leaves them alone.
 */
#include "players/nesgb/gb/gbs_apu.h"

#include <cstring>
#include <new>

using namespace gbsapu;

namespace {

// Duty patterns by position 0-7 (row 4: the squares before their first
// NRx1 write).
constexpr uint8_t kDuty[5][8] = {
    {0, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 1, 1, 0, 0},
    {1, 1, 1, 1, 0, 0, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0},
};
// The number of ones in each kDuty row. The high-frequency path multiplies it by the volume and
// lowers it by 12 octaves instead of 9, which divides by the 8 positions: row 2 at volume 15 gives
// 60, worth 7.5 at the normal shift.
constexpr uint32_t kDutyAverage[5] = {1, 2, 4, 6, 0};
// The smallest shadow frequency, by shift, at which adding shadow >> shift passes 0x7FF. For shift
// 1, 0x555 + 0x2AA is 0x7FF and still fits, while 0x556 + 0x2AB is 0x801. Entry 0 is not used,
// since clock_sweep returns on a zero shift.
constexpr uint32_t kSweepLimit[8] = {0x7FF, 0x556, 0x667, 0x71D, 0x788, 0x7C2, 0x7E1, 0x7F1};
constexpr uint32_t kNoiseDivisor[8] = {1, 2, 4, 6, 8, 10, 12, 14};
constexpr uint32_t kWaveMultiplier[8] = {0, 4, 2, 1, 0, 4, 2, 1};

constexpr uint32_t kSquareShift = 9, kWaveShift = 11, kHighShift = 12;
constexpr uint32_t kSilenceLevel = 8;
// For the wave, 32 lowered by 11 octaves equals kSilenceLevel lowered by 9, as 32 / 4 = 8.
constexpr uint32_t kOffLevel = 32;
// From here up a square's cycle lasts at most 6 x 4 x 8 = 192 clocks, so the renderers use one
// constant level instead of following the positions.
constexpr uint32_t kHighFrequency = 0x7FA;
constexpr uint32_t kSubStep = 1u << 11;

// The power-up writes of the reset, in order.
struct RegisterValue {
  uint16_t address;
  uint8_t value;
};
// No NRx4 address is listed, so these writes trigger nothing and the channels start off. That also
// lets the wave RAM bytes written next land at their own addresses.
constexpr RegisterValue kPowerUp[] = {
    {0xFF10, 0x80}, {0xFF11, 0xBF}, {0xFF12, 0x00}, {0xFF13, 0xFF}, {0xFF15, 0xFF}, {0xFF16, 0x3F},
    {0xFF17, 0x00}, {0xFF18, 0xFF}, {0xFF1A, 0x00}, {0xFF1B, 0xFF}, {0xFF1C, 0x00}, {0xFF1D, 0xFF},
    {0xFF1F, 0xFF}, {0xFF20, 0xFF}, {0xFF21, 0x00}, {0xFF22, 0x00}, {0xFF24, 0x77}, {0xFF25, 0xF3},
    {0xFF26, 0x80},
};
constexpr uint8_t kPowerUpWave[16] = {0x06, 0xFE, 0x0E, 0x7F, 0x00, 0xFF, 0x58, 0xDF,
                                      0x00, 0xEC, 0x00, 0xBF, 0x0C, 0xED, 0x04, 0xF7};

NsfWriteHook hook = nullptr;
void* hook_user = nullptr;
uint32_t mute_mask = 0;

uint8_t& reg(GbsApu* apu, uint32_t address) { return apu->regs[(address - 0xFF10) % kRegisters]; }

int32_t level_from_log(const GbsApu* apu, uint32_t level, int32_t offset, uint32_t k) {
  return nsf_from_log(uint32_t(int32_t(apu->tables->log[level]) + offset), k);
}

constexpr uint32_t kLevelShifts[3] = {kSquareShift, kWaveShift, kHighShift};

// Records the offset the table was built for. level_value compares it with the channel's own and
// computes the level afresh when they differ, so a stale table costs time but does not give a
// wrong level.
void fill_levels(GbsApu* apu, int32_t offset) {
  apu->level_offset = offset;
  for (int t = 0; t < 3; ++t)
    for (uint32_t level = 0; level <= 128; ++level) apu->levels[t][level] = level_from_log(apu, level, offset, kLevelShifts[t]);
}

// `k` is one of the three shifts; a channel at the table's offset reads the
// table.
int32_t level_value(const GbsApu* apu, uint32_t level, int32_t offset, uint32_t k) {
  if (level > 128) level = 128;
  if (offset == apu->level_offset) return apu->levels[k == kSquareShift ? 0 : k == kWaveShift ? 1 : 2][level];
  return level_from_log(apu, level, offset, k);
}

// A second adds 2048 x clock / divisor to the accumulator, and the callers choose a period 1/256
// of that: for a square, 512 x clock against 2 x clock. The renderers scale the same step into
// their phase, so a changed divisor also changes the pitch. The clock must not be zero, or the
// frame loops would not end.
void set_frame(FrameClock& f, uint64_t clock, uint32_t rate, uint32_t divisor, uint64_t period) {
  f.step = uint32_t((clock << 11) / (uint64_t(divisor) * rate));
  f.period = uint32_t(period);
  f.accumulator = 0;
  f.counter = 0;
}

// ---- Register effects ----------------------------------------------------------------

// NRx2: the envelope's stored values and the volume change of a write.
void write_envelope(Envelope& e, uint8_t value, uint32_t& on) {
  // Initial volume 0 with direction down turns the channel off at the write itself, without
  // waiting for a trigger.
  if ((value & 0xF8) == 0) on = 0;
  const uint32_t direction = value & 8;
  const uint32_t period_bits = (value & 7) ? 1 : 0;
  // The current volume changes at once, while the new initial volume and direction wait for a
  // trigger. From volume 5 with a non-zero period field, keeping the direction gives 5 + 2 = 7 and
  // changing it gives (~5 - 1) & 15 = 9.
  if (direction == e.direction_copy) {
    e.volume = (e.volume + 1 + period_bits) & 15;
  } else {
    e.direction_copy = direction;
    e.volume = (~e.volume - period_bits) & 15;
  }
  e.initial_volume = value >> 4;
  e.stored_direction = direction;
  e.stored_period = value & 7;
  // A stopped envelope has period 0 and is not set going by a write; it takes a trigger to load
  // the stored period.
  if (e.period) e.period = value & 7;
}

// The envelope part of a square's or the noise's trigger; true when it
// makes the unit active.
bool trigger_envelope(Envelope& e) {
  e.volume = e.initial_volume;
  e.period = e.stored_period;
  e.counter = 0;
  e.direction = e.stored_direction;
  // An envelope that starts at its end has nowhere to go, so it is stopped.
  if ((e.direction && e.volume == 15) || (!e.direction && e.volume == 0)) e.period = 0;
  e.direction_copy = e.direction;
  // With initial volume 0, direction up and period 0 the channel is switched on but stays silent,
  // so `active` is left as it was.
  return e.initial_volume != 0 || (e.stored_direction && e.stored_period);
}

// The extra length clock of an NRx4 write while the channel is on.
template <typename Ch>
void extra_length_clock(Ch& ch) {
  if (!ch.on) return;
  // The count drops even with the length disabled; `length_enable` only decides whether zero turns
  // the channel off. Enabling it on a count already at zero therefore stops the channel at this
  // write.
  if (ch.length_counter) --ch.length_counter;
  if (ch.length_enable && ch.length_counter == 0) ch.on = 0;
}

void trigger_square(GbsApu* apu, int n) {
  Square& s = apu->square[n];
  // A square triggered while sounding keeps its duty position and restarts only the phase within
  // it. The extra length clock runs before the trigger and may turn the square off, and then the
  // position restarts too.
  if (!s.on) s.position = 0;
  s.length_counter = s.length_reload;
  const bool activates = trigger_envelope(s.env);
  s.sweep_counter = 0;
  s.phase = 0;
  s.sub_step = 0;
  s.shadow = s.frequency;
  s.on = (s.env.initial_volume || s.env.stored_direction) ? uint32_t(n + 1) : 0;
  if (activates) apu->active = 2;
}

void trigger_wave(GbsApu* apu, uint8_t value) {
  Wave& w = apu->wave;
  w.length_counter = w.length_reload;
  w.on = 4;
  w.multiplier = kWaveMultiplier[w.level_code];
  w.phase = w.sub_step = w.position = 0;
  // For the wave, gbs_apu_write sets this flag but does not clear it, so a clear bit 6 takes
  // effect only with a trigger.
  w.length_enable = (value >> 6) & 1;
  if (w.level_code) apu->active = 2;
}

void trigger_noise(GbsApu* apu) {
  Noise& n = apu->noise;
  n.length_counter = n.length_reload;
  const bool activates = trigger_envelope(n.env);
  n.lfsr = 0xFFFF;
  n.sub_step = 0;
  n.output = 1;
  n.on = (n.env.initial_volume || n.env.stored_direction) ? 8 : 0;
  if (activates) apu->active = 2;
}

void write_square(GbsApu* apu, int n, uint32_t r, uint8_t value) {
  Square& s = apu->square[n];
  switch (r) {
    case 0:
      s.sweep_period = (value >> 4) & 7;
      s.sweep_direction = value & 8;
      s.sweep_shift = value & 7;
      break;
    case 1:
      // A field of 0 gives the longest count, 64, and 63 gives 1.
      s.length_reload = s.length_counter = 64 - (value & 0x3F);
      s.duty = value >> 6;
      break;
    case 2: write_envelope(s.env, value, s.on); break;
    // The shadow is not touched here; it follows at a trigger. Until then a running sweep
    // overwrites this frequency at its next step.
    case 3: s.frequency = (s.frequency & 0x700) | value; break;
    case 4:
      s.frequency = (s.frequency & 0xFF) | ((value & 7u) << 8);
      s.length_enable = (value >> 6) & 1;
      extra_length_clock(s);
      if (value & 0x80) trigger_square(apu, n);
      break;
    default: break;
  }
}

void write_wave_ram(GbsApu* apu, uint32_t address, uint8_t value) {
  Wave& w = apu->wave;
  const uint32_t a = address & 0xF;
  if (w.on && w.level_code) {
    // The write lands in the bytes being played, or nowhere late in a step.
    if (w.phase >= 0xC80) return;
    // For phase 0x400 and address 0xFF33, (0x640 >> 9) + 6 = 9 is masked to 8, so samples 8 and 9
    // and byte 4 change instead of byte 3. The mask keeps the index even and at most 30, so i + 1
    // stays inside the 32 samples.
    const uint32_t i = (((w.phase + 0x240) >> 9) + 2 * a) & 0x1E;
    w.samples[i] = value >> 4;
    w.samples[i + 1] = value & 15;
    apu->regs[0x20 + i / 2] = value;
    return;
  }
  w.samples[2 * a] = value >> 4;
  w.samples[2 * a + 1] = value & 15;
  apu->regs[0x20 + a] = value;
}

bool still_sounds(const GbsApu* apu) {
  for (const Square& s : apu->square)
    if (s.on && s.env.volume) return true;
  // The wave also counts while its length counter has anything left, even when it is off.
  if (apu->wave.on || apu->wave.length_counter) return true;
  return apu->noise.on && apu->noise.env.volume;
}

// ---- Frame clocks --------------------------------------------------------------------

void clock_envelope(Envelope& e) {
  if (!e.period) return;
  if (++e.counter < e.period) return;
  e.counter = 0;
  if (e.direction) {
    if (e.volume < 15) ++e.volume;
  } else if (e.volume > 0) {
    if (--e.volume == 0) e.period = 0;
  }
}

template <typename Ch>
void clock_length(Ch& ch) {
  if (ch.length_counter) --ch.length_counter;
  if (ch.length_enable && ch.length_counter == 0) ch.on = 0;
}

void clock_sweep(Square& s) {
  if (!s.sweep_period || !s.sweep_shift) return;
  if (++s.sweep_counter < s.sweep_period) return;
  s.sweep_counter = 0;
  const uint32_t delta = s.shadow >> s.sweep_shift;
  if (s.sweep_direction) {
    s.shadow -= delta;
  } else if (s.shadow >= kSweepLimit[s.sweep_shift]) {
    // The frequency becomes 0x7FF as well, which is in the high-frequency range, so render_square
    // then gives kOffLevel.
    s.on = 0;
    s.shadow = 0x7FF;
  } else {
    s.shadow += delta;
  }
  s.frequency = s.shadow & 0x7FF;
}

void frame_square(Square& s, bool first) {
  s.frame.accumulator += s.frame.step;
  while (s.frame.accumulator >= s.frame.period) {
    s.frame.accumulator -= s.frame.period;
    // The counter divides the 256 Hz clock: the envelope runs at 64 Hz, the sweep at 128 Hz and
    // the length on each tick. The sweep comes first, so a square it turns off gets no length
    // clock on that tick. A trigger does not restart this counter.
    if ((s.frame.counter & 3) == 0) clock_envelope(s.env);
    if (first && (s.frame.counter & 1) == 0) clock_sweep(s);
    if (s.on) clock_length(s);
    ++s.frame.counter;
  }
}

void frame_wave(Wave& w) {
  w.frame.accumulator += w.frame.step;
  while (w.frame.accumulator >= w.frame.period) {
    w.frame.accumulator -= w.frame.period;
    if (w.on && w.dac) clock_length(w);
    ++w.frame.counter;
  }
}

void frame_noise(Noise& n) {
  n.frame.accumulator += n.frame.step;
  while (n.frame.accumulator >= n.frame.period) {
    n.frame.accumulator -= n.frame.period;
    if ((n.frame.counter & 3) == 0) clock_envelope(n.env);
    if (n.on) clock_length(n);
    ++n.frame.counter;
  }
}

// ---- Channel renders -------------------------------------------------------------------

// The whole lengths in `phase`, which keeps the rest: a few subtractions
// for the usual handful, a division beyond.
uint32_t take_steps(uint32_t& phase, uint32_t length) {
  if (phase < length) return 0;
  if (phase - length < length) {
    phase -= length;
    return 1;
  }
  // Here the phase is below 8 lengths, so the loop makes at most 7 subtractions.
  if (phase / 8 < length) {
    uint32_t steps = 0;
    while (phase >= length) {
      phase -= length;
      ++steps;
    }
    return steps;
  }
  const uint32_t steps = phase / length;
  phase -= steps * length;
  return steps;
}

// The average of the levels a channel passes within one sample: a sub-step
// every `length` of phase, the position moving (`advance`) every
// `per_position` sub-steps, `value` giving the level at the current position.
template <typename Value, typename Advance>
int32_t average_steps(uint32_t& phase, uint32_t length, uint32_t& sub_step, uint32_t per_position, Value value,
                      Advance advance) {
  int32_t v = value();
  uint32_t steps = take_steps(phase, length);
  const int64_t count = steps;
  // Within one position the average is its level.
  if (steps < (sub_step < per_position ? per_position - sub_step : 1)) {
    sub_step += steps;
    return v;
  }
  int64_t sum = 0;
  // Runs of sub-steps between the position's moves.
  while (steps > 0) {
    const uint32_t to_move = sub_step < per_position ? per_position - sub_step : 1;
    if (steps < to_move) {
      sum += int64_t(v) * steps;
      sub_step += steps;
      break;
    }
    sum += int64_t(v) * to_move;
    steps -= to_move;
    sub_step = 0;
    advance();
    v = value();
  }
  // The sum holds the level before each sub-step and v adds the level after the last, hence count
  // + 1. With sub_step 62 of 64, 5 steps and levels A then B, the result is (2A + 3B + B) / 6.
  return int32_t(nsf_divide(v + sum, count + 1));
}

uint32_t square_level(const Square& s) { return s.on ? kDuty[s.duty][s.position] * s.env.volume : kSilenceLevel; }

int32_t render_square(GbsApu* apu, int n, bool muted) {
  Square& s = apu->square[n];
  frame_square(s, n == 0);
  if (!s.on) {
    // Off: a trigger starts the phase, sub-step and position again, so only
    // the silent level shows.
    if (muted) return 0;
    return s.frequency >= kHighFrequency ? level_value(apu, kOffLevel, s.volume_offset, kHighShift)
                                         : level_value(apu, kSilenceLevel, s.volume_offset, kSquareShift);
  }
  const uint32_t length = (2048 - s.frequency) * kSubStep;
  // One clock adds 2^15 to the phase, and a position is 64 sub-steps long, so it lasts 4 x (2048 -
  // frequency) clocks. Frequency 1792 gives 1024 clocks a position and 8192 a cycle, or 512 Hz at
  // a clock of 4194304 Hz.
  s.phase += s.frame.step * 64;
  if (s.frequency >= kHighFrequency) {
    s.position = (s.position + s.phase / (length * 32)) & 7;
    s.phase %= length;
    if (muted) return 0;
    return level_value(apu, s.on ? kDutyAverage[s.duty] * s.env.volume : kOffLevel, s.volume_offset, kHighShift);
  }
  const int32_t average = average_steps(s.phase, length, s.sub_step, 64, [&] {
    return level_value(apu, square_level(s), s.volume_offset, kSquareShift);
  }, [&] { s.position = (s.position + 1) & 7; });
  return muted ? 0 : average;
}

uint32_t wave_level(const Wave& w) {
  if (!w.dac) return kOffLevel;
  // Clearing the low two bits leaves four times the shifted sample: 15 at level code 2 gives 30,
  // cut to 28 = 7 x 4. The two extra octaves of kWaveShift take the factor of 4 out again.
  return w.on ? (w.samples[w.position] * w.multiplier) & ~3u : 0;
}

int32_t render_wave(GbsApu* apu, bool muted) {
  Wave& w = apu->wave;
  frame_wave(w);
  // A muted wave still runs its length clock, but its phase and position stand, while muted
  // squares and noise move on.
  if (muted) return 0;
  // Off, the position stands and a trigger starts it and the phase again.
  if (!w.on && w.frequency < kHighFrequency) return level_value(apu, wave_level(w), w.volume_offset, kWaveShift);
  const uint32_t length = (2048 - w.frequency) * kSubStep;
  w.phase += w.frame.step * 32;
  if (w.frequency >= kHighFrequency) {
    w.position = (w.position + w.phase / (length * 64)) & 31;
    w.phase %= length;
    uint32_t level;
    if (w.dac) {
      uint32_t total = 0;
      for (uint8_t sample : w.samples) total += sample;
      level = (total >> 3) >> w.multiplier;
    } else {
      level = w.on ? 0 : kOffLevel;
    }
    return level_value(apu, level, w.volume_offset, kWaveShift);
  }
  return average_steps(w.phase, length, w.sub_step, 32, [&] {
    return level_value(apu, wave_level(w), w.volume_offset, kWaveShift);
  }, [&] {
    if (w.on) w.position = (w.position + 1) & 31;
  });
}

int32_t render_noise(GbsApu* apu, bool muted) {
  Noise& n = apu->noise;
  frame_noise(n);
  n.phase += n.frame.step;
  // A shift takes 16 sub-steps, which comes to 8 x period clocks. The period is at least 1 after a
  // reset, so the length is not zero.
  const uint32_t length = n.period * 128;
  if (!n.on) {
    // Silent: a trigger restarts the shift register, its output bit and the
    // sub-step count, so only the phase carries over.
    take_steps(n.phase, length);
    return 0;
  }
  // The two levels the output bit picks between within the sample.
  const int32_t level_of[2] = {level_value(apu, n.env.volume, n.volume_offset, kSquareShift),
                               level_value(apu, 0, n.volume_offset, kSquareShift)};
  int32_t v = level_of[n.output & 1];
  uint32_t steps = take_steps(n.phase, length);
  const int64_t count = int64_t(steps) + 1;
  // Without a step of the shift register the average is the level.
  if (steps < (n.sub_step < 16 ? 16 - n.sub_step : 1)) {
    n.sub_step += steps;
    return muted ? 0 : v;
  }
  int64_t sum = v;
  // Runs of sub-steps between the shift register's steps; each sub-step
  // adds the level after it.
  while (steps > 0) {
    const uint32_t to_shift = n.sub_step < 16 ? 16 - n.sub_step : 1;
    if (steps < to_shift) {
      sum += int64_t(v) * steps;
      n.sub_step += steps;
      break;
    }
    sum += int64_t(v) * (to_shift - 1);
    n.sub_step = 0;
    // A zero register would feed back nothing but zeros, so it is taken as 1.
    const uint32_t x = n.lfsr ? n.lfsr : 1;
    // The output flips when the two tapped bits differ. From the trigger's 0xFFFF, zeros enter at
    // the bottom and must first reach the lower tap, so the first flip comes at the 15th shift
    // with taps 14 and 13, and at the 7th with 6 and 5.
    const uint32_t bit = ((x >> n.tap1) ^ (x >> n.tap2)) & 1;
    n.lfsr = bit | (x << 1);
    n.output ^= bit;
    v = level_of[n.output & 1];
    sum += v;
    steps -= to_shift;
  }
  if (muted || !n.on) return 0;
  return int32_t(nsf_divide(sum, count));
}

}  // namespace

// ---- Interface --------------------------------------------------------------------------

GbsApu* gbs_apu_create() {
  nsf_init_log_tables();
  auto* apu = new (std::nothrow) GbsApu{};
  if (!apu) return nullptr;
  apu->tables = nsf_acquire_log_tables();
  if (!apu->tables) {
    delete apu;
    return nullptr;
  }
  apu->user = apu;
  return apu;
}

void gbs_apu_release(GbsApu* apu) {
  if (!apu) return;
  nsf_release_log_tables(apu->tables);
  delete apu;
}

void gbs_apu_reset(GbsApu* apu, uint32_t clock, uint32_t rate) {
  // The tables pointer is saved across the clearing, and fill_levels needs it back in place. The
  // volume offsets return to 0, so any other volume must be set again after a reset.
  const NsfLogTables* tables = apu->tables;
  std::memset(static_cast<void*>(apu), 0, sizeof(*apu));
  apu->user = apu;
  apu->tables = tables;
  fill_levels(apu, 0);
  if (rate == 0) rate = 1;
  for (Square& s : apu->square) {
    set_frame(s.frame, clock, rate, 4, uint64_t(clock) * 2);
    s.duty = 4;
  }
  set_frame(apu->wave.frame, clock, rate, 2, uint64_t(clock) * 4);
  set_frame(apu->noise.frame, clock, rate, 8, clock);
  apu->wave.dac = 0x80;
  apu->noise.lfsr = 1;
  apu->noise.period = 1;
  apu->noise.tap1 = 14;
  apu->noise.tap2 = 13;
  for (const RegisterValue& r : kPowerUp) gbs_apu_write(apu, r.address, r.value);
  for (uint32_t i = 0; i < 16; ++i) gbs_apu_write(apu, 0xFF30 + i, kPowerUpWave[i]);
  apu->active = 2;
}

void gbs_apu_volume(GbsApu* apu, uint32_t value) {
  const int32_t offset = int32_t(value * 32);
  for (Square& s : apu->square) s.volume_offset = offset;
  apu->wave.volume_offset = offset;
  apu->noise.volume_offset = offset;
  fill_levels(apu, offset);
}

void gbs_apu_write(GbsApu* apu, uint32_t address, uint8_t value) {
  if (address < 0xFF10 || address > 0xFF3F) return;
  // The hook gets the offset 0-47 before the write takes effect, and also hears wave RAM writes
  // that write_wave_ram then drops.
  if (hook) hook(address - 0xFF10, value, hook_user);
  if (address >= 0xFF30) {
    write_wave_ram(apu, address, value);
    return;
  }
  reg(apu, address) = value;
  Wave& w = apu->wave;
  Noise& n = apu->noise;
  switch (address) {
    case 0xFF10: case 0xFF11: case 0xFF12: case 0xFF13: case 0xFF14:
      write_square(apu, 0, address - 0xFF10, value);
      break;
    case 0xFF16: case 0xFF17: case 0xFF18: case 0xFF19:
      // Counting from 0xFF15 makes 0xFF16 case 1. Case 0 is not reached for this square, so its
      // sweep fields stay zero.
      write_square(apu, 1, address - 0xFF15, value);
      break;
    case 0xFF1A:
      w.dac = value & 0x80;
      // Setting the bit again does not bring the wave back; that needs a trigger.
      if (!w.dac) w.on = 0;
      break;
    case 0xFF1B: w.length_reload = w.length_counter = 256 - value; break;
    case 0xFF1C:
      w.level_code = (value >> 5) & 7;
      w.multiplier = kWaveMultiplier[w.level_code];
      break;
    case 0xFF1D: w.frequency = (w.frequency & 0x700) | value; break;
    case 0xFF1E:
      w.frequency = (w.frequency & 0xFF) | ((value & 7u) << 8);
      if (value & 0x40) w.length_enable = 1;
      extra_length_clock(w);
      if (value & 0x80) trigger_wave(apu, value);
      break;
    case 0xFF20: n.length_reload = n.length_counter = 64 - (value & 0x3F); break;
    case 0xFF21: write_envelope(n.env, value, n.on); break;
    case 0xFF22:
      n.shift = value > 0xEF ? 14 : uint32_t(value >> 4);
      n.tap1 = (value & 8) ? 6 : 14;
      n.tap2 = (value & 8) ? 5 : 13;
      // 0x37 gives 14 << 3 = 112, or 896 clocks a shift.
      n.period = kNoiseDivisor[value & 7] << n.shift;
      break;
    case 0xFF23:
      n.length_enable = (value >> 6) & 1;
      extra_length_clock(n);
      if (value & 0x80) trigger_noise(apu);
      break;
    case 0xFF26:
      // Clearing bit 7 silences the mix but keeps the channels' state. Once `active` is cleared
      // too, setting bit 7 again is not enough: a trigger or a reset must make the unit active.
      if (!(value & 0x80) && !still_sounds(apu)) apu->active = 0;
      break;
    default: break;
  }
}

uint8_t gbs_apu_read(GbsApu* apu, uint32_t address) {
  if (address < 0xFF10 || address > 0xFF3F) return 0xFF;
  const uint8_t stored = reg(apu, address);
  const Wave& w = apu->wave;
  switch (address) {
    case 0xFF10: return stored | 0x80;
    case 0xFF11: case 0xFF16: return stored | 0x3F;
    case 0xFF13: case 0xFF15: case 0xFF18: case 0xFF1B: case 0xFF1D: case 0xFF1F: case 0xFF20: return 0xFF;
    // The bits set here cannot be read back and show as 1, so only the length enable, bit 6, is
    // visible.
    case 0xFF14: case 0xFF19: case 0xFF1E: case 0xFF23: return stored | 0xBF;
    case 0xFF1A: return stored | 0x7F;
    case 0xFF1C: return stored | 0x9F;
    case 0xFF26:
      return uint8_t((stored & 0x80) | 0x70 | (apu->square[0].on ? 1 : 0) | (apu->square[1].on ? 2 : 0) |
                     ((w.on && w.dac) ? 4 : 0) | (apu->noise.on ? 8 : 0));
    default: break;
  }
  // While the wave plays, the address asked for does not matter: at position 9 a wave RAM read
  // gives byte 4.
  if (address >= 0xFF30 && w.on && w.level_code) return apu->regs[0x20 + w.position / 2];
  return stored;
}

void gbs_apu_mix(GbsApu* apu, int32_t acc[2]) {
  const int32_t z = level_value(apu, kSilenceLevel, apu->square[0].volume_offset, kSquareShift);
  const uint8_t nr50 = apu->regs[0x14], nr51 = apu->regs[0x15], nr52 = apu->regs[0x16];
  if (!(nr52 & 0x80) || apu->active == 0) return;
  const uint32_t m = mute_mask;
  // The channels are rendered even when muted or routed to neither side, because rendering also
  // moves their frame clocks on.
  const int32_t sample[4] = {render_square(apu, 0, m & 1), render_square(apu, 1, m & 2), render_wave(apu, m & 4),
                             render_noise(apu, m & 8)};
  int32_t left = 0, right = 0;
  for (int c = 0; c < 4; ++c) {
    // A channel not routed to a side adds the squares' silent level there. After a reset, NR51 =
    // 0xF3 sends all four channels left but only the squares right, and NR50 = 0x77 scales both
    // sides by 8.
    left += (nr51 & (0x10 << c)) ? sample[c] : z;
    right += (nr51 & (1 << c)) ? sample[c] : z;
  }
  acc[0] += left * (((nr50 >> 4) & 7) + 1);
  acc[1] += right * ((nr50 & 7) + 1);
}

void gbs_apu_set_write_hook(NsfWriteHook h, void* user) {
  hook = h;
  hook_user = user;
}

void gbs_apu_set_mute_mask(uint32_t mask) { mute_mask = mask; }
uint32_t gbs_apu_mute_mask() { return mute_mask; }
