// The FDS device: registers, envelopes, modulation, wave and output filter.
#include "players/nesgb/fds/fds.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "players/nesgb/cpu/nsf_cpu.h"
#include "players/nesgb/nsf_device.h"
#include "players/nesgb/nsf_player.h"

namespace nesfds {
namespace {

// Same as writing 0xE8 to 0x408A; with 9 fraction bits, 232 x 4096 is 232 x 8 = 1856 processor
// cycles per envelope tick.
constexpr uint32_t kEnvelopeResetPeriod = 0xE8000;
constexpr uint32_t kWavePhaseStep = 0x400000;  // 16 per table entry
constexpr uint32_t kModPhaseStep = 0x4000000;  // one per table entry
constexpr uint32_t kGainLimit = 31;            // the envelope's own ceiling
constexpr uint32_t kOutputGainLimit = 32;

// Step codes of 0x4088 bits 0-2: 0, 1, 2, 4, reset, -4, -2, -1 (8 bits).
constexpr int32_t kModSteps[8] = {0, 1, 2, 4, NSF_FDS_MOD_RESET, 0xFC, 0xFE, 0xFF};

Device dev;
int real_mode = NSF_FDS_REAL_MODE_DEFAULT;  // kept across resets

// Needs dev.real_mode set first. The linear curve rises from -239 to 202, the non-linear one falls
// from 239 to 239 - 6 x 37 - 252 = -235.
void build_output_table() {
  const bool non_linear = (dev.real_mode & 2) != 0;
  for (int i = 0; i < kTableSize; ++i) {
    dev.output_table[i] = non_linear ? 239 - std::popcount(unsigned(i)) * (i * 3 / 5) - 4 * i : 7 * i - 239;
  }
}

void set_frequency_step(Unit& u) { u.frequency_step = u.frequency * dev.cycle_unit; }

// The modulation amount applied to the wave's frequency.
void modulate() {
  // Sign-extends the 7-bit counter. The amount e then counts 64ths of the frequency: depth 32 and
  // counter 16 give t = 512 and e = 32, so the wave runs 1.5 times as fast.
  const int32_t s = int32_t(dev.mod_counter & 0x7F) - ((dev.mod_counter & 0x40) ? 0x80 : 0);
  const int32_t t = int32_t(dev.mod.gain) * s;
  int32_t e = t / 16;
  // Remainders round unevenly: t = 50 gives 3 + 2 = 5, t = -50 gives -3 - 1 = -4.
  if (t % 16 != 0) e += s < 0 ? -1 : 2;
  // Large amounts wrap downwards: depth 63 and counter 63 give 248 + 2 = 250, which becomes -8.
  if (e > 193) e -= 258;
  const int64_t f = dev.wave.frequency;
  int64_t h = f + (e * f) / 64;
  // The lowest e is -252, which leaves h near -2.94 f, so adding 4 f keeps it from being negative
  // in the unsigned cast.
  if (h < 0) h += 4 * f;
  dev.modulated_step = uint32_t(uint64_t(h) * dev.cycle_unit);
}

// Speed n moves the gain on every (n + 1)th tick; direct gain mode also freezes the counter.
void envelope_tick(Unit& u) {
  if (u.mode & 0x80) return;
  if (++u.envelope_counter <= u.envelope_speed) return;
  u.envelope_counter = 0;
  if (u.mode & 0x40) {
    // A directly written gain may reach 63; above 31 it is neither raised nor clamped here, though
    // a decrease counts down from it.
    if (u.gain < kGainLimit) ++u.gain;
  } else if (u.gain > 0) {
    --u.gain;
  }
}

void run_envelopes() {
  // With a zero period the loop below would never end. The disable flag stops both units.
  if (dev.envelope_disable || dev.envelope_period == 0) return;
  dev.envelope_accumulator += dev.envelope_step;
  while (dev.envelope_accumulator >= dev.envelope_period) {
    dev.envelope_accumulator -= dev.envelope_period;
    envelope_tick(dev.mod);
    envelope_tick(dev.wave);
  }
}

void run_modulation() {
  Unit& m = dev.mod;
  if (m.halt) return;
  m.phase += m.frequency_step;
  while (m.phase >= kModPhaseStep) {
    m.phase -= kModPhaseStep;
    const int32_t v = m.table[m.position & (kTableSize - 1)];
    // Negative steps work modulo 128: counter 2 plus 0xFC is 254, masked to 126, which reads as
    // -2.
    dev.mod_counter = v == NSF_FDS_MOD_RESET ? 0 : uint32_t(int32_t(dev.mod_counter) + v) & 0x7F;
    ++m.position;
  }
}

// Averages the levels met during one output sample: the held level counts once and each wave step
// adds another, so two steps divide by 3.
int32_t run_wave() {
  Unit& w = dev.wave;
  const int64_t g = std::min(w.gain, kOutputGainLimit);
  const int64_t m = dev.master_levels[dev.master_index & 3] >> 10;
  w.phase += dev.modulated_step;
  int64_t sum = m * dev.dac * g;
  int64_t n = 1;
  if (!w.halt && !dev.write_enable) {
    while (w.phase > kWavePhaseStep) {
      w.phase -= kWavePhaseStep;
      // The position wraps at 32 bits, exactly one waveform, and its top six bits are the table
      // index.
      w.position += kWavePhaseStep;
      dev.sample = w.table[w.position >> 26];
      dev.dac = dev.output_table[(dev.sample + 32) & (kTableSize - 1)];
      sum += m * g * dev.dac;
      ++n;
    }
  }
  if (w.frequency == 0) return 0;
  return int32_t(int64_t(double(sum) * 0.8 * 3 / 7) / n);
}

// Bit 7 chooses the field that takes the low six bits; the other keeps its value. 0xA0 sets gain
// 32 and leaves the speed alone.
void write_unit_control(Unit& u, uint8_t value) {
  u.mode = value & 0xC0;
  if (value & 0x80) u.gain = value & 0x3F;
  else u.envelope_speed = value & 0x3F;
}

void write_frequency_high(Unit& u, uint8_t value) {
  u.frequency = (u.frequency & 0xFF) | (uint32_t(value & 15) << 8);
  u.halt = (value & 0x80) != 0;
  set_frequency_step(u);
}

void write_register(uint32_t address, uint8_t value) {
  switch (address) {
    case 0x4080: write_unit_control(dev.wave, value); break;
    case 0x4084: write_unit_control(dev.mod, value); break;
    case 0x4082:
      dev.wave.frequency = (dev.wave.frequency & 0xF00) | value;
      set_frequency_step(dev.wave);
      break;
    case 0x4086:
      dev.mod.frequency = (dev.mod.frequency & 0xF00) | value;
      set_frequency_step(dev.mod);
      break;
    case 0x4083:
      dev.envelope_disable = (value & 0x40) != 0;
      // Bit 7 rewinds the waveform as well as halting it; the phase is kept.
      if (value & 0x80) dev.wave.position = 0;
      write_frequency_high(dev.wave, value);
      break;
    case 0x4087: write_frequency_high(dev.mod, value); break;
    case 0x4085:
      dev.mod_counter = value & 0x7F;
      dev.mod.phase = 0;
      dev.mod.position = 0;
      break;
    case 0x4088:
      // Steps are accepted only while the modulation is halted. Each write fills two entries, so
      // 32 writes cover the table.
      if (!dev.mod.halt) break;
      dev.mod.table[dev.mod_write_index & (kTableSize - 1)] = kModSteps[value & 7];
      dev.mod.table[(dev.mod_write_index + 1) & (kTableSize - 1)] = kModSteps[value & 7];
      dev.mod_write_index = (dev.mod_write_index + 2) & (kTableSize - 1);
      break;
    case 0x4089:
      dev.master_index = value & 3;
      dev.write_enable = (value & 0x80) != 0;
      break;
    case 0x408A: dev.envelope_period = uint32_t(value) * 4096; break;
    default: break;  // 0x4081, 0x408B-0x408F: the image only
  }
}

NsfDevice device = nsf_device(NSF_SOUND_ONLY, nsf_fds_render, nsf_fds_set_volume, NSF_VOLUME_FDS, nsf_fds_reset);
NsfMemoryHandler read_table[] = {
    {0x4040, 0x409F, nsf_fds_read, nullptr, nullptr},
    {},
};
NsfMemoryHandler write_table[] = {
    {0x4040, 0x408F, nullptr, nsf_fds_write, nullptr},
    {},
};

}  // namespace
}  // namespace nesfds

using namespace nesfds;

void nsf_fds_install() {
  nsf_init_log_tables();
  nsf_install_device(device, read_table, write_table);
}

// The modulated step uses the depth and counter left by the previous sample, because modulate()
// runs first; the wave's volume is already this sample's.
int32_t nsf_fds_render() {
  modulate();
  run_envelopes();
  run_modulation();
  const int32_t out = run_wave();
  int32_t result = out;
  // The divisor is 0 until the first reset. At 44100 Hz it is 16, so the state moves a quarter of
  // the way each sample.
  if ((dev.real_mode & 1) && dev.lowpass_divisor) {
    dev.lowpass_state += (out - dev.lowpass_state) * 4 / dev.lowpass_divisor;
    result = dev.lowpass_state;
  }
  // Muting replaces only the result; envelopes, phases and filter keep running.
  return dev.muted ? 0 : result;
}

// A level of 300 gives 600, 400, 300 and 240. A reset zeroes these, so the volume must be set
// after it, as nsf_begin_song does.
void nsf_fds_set_volume(uint32_t value) {
  const int32_t level = nsf_volume_silences(value) ? 0 : nsf_from_log((value + 244) * 64, 10);
  dev.master_levels[0] = 2 * level;
  dev.master_levels[1] = 4 * level / 3;
  dev.master_levels[2] = level;
  dev.master_levels[3] = 8 * level / 10;
}

void nsf_fds_write(uint32_t address, uint8_t value) {
  if (address >= 0x4040 && address <= 0x407F) {
    dev.wave.table[address - 0x4040] = int32_t(value & 0x3F) - 32;
    return;
  }
  if (address < 0x4080 || address > 0x408F) return;
  // The hook runs before the register changes; waveform writes have already returned and do not
  // reach it.
  if (dev.hook) dev.hook(address - 0x4080, value, dev.hook_user);
  dev.regs[address - 0x4080] = value;
  write_register(address, value);
}

uint8_t nsf_fds_read(uint32_t address) {
  if (address >= 0x4040 && address <= 0x407F) return uint8_t(dev.wave.table[address - 0x4040] + 32);
  if (address >= 0x4080 && address <= 0x408F) return dev.regs[address - 0x4080];
  if (address == 0x4090) return uint8_t(dev.wave.gain | 0x40);
  if (address == 0x4092) return uint8_t(dev.mod.gain | 0x40);
  return 0;
}

// Only the hook, its user pointer and the real mode survive; muting is cleared. The rate is read
// here, so a new frequency takes effect at the next reset.
void nsf_fds_reset() {
  const NsfWriteHook hook = dev.hook;
  void* const user = dev.hook_user;
  dev = Device{};
  dev.hook = hook;
  dev.hook_user = user;
  dev.real_mode = real_mode;
  const uint64_t rate = std::max<uint32_t>(nsf_get_frequency(), 1);
  dev.cycle_unit = uint32_t((uint64_t(NSF_MASTER_CLOCK) << 10) / (rate * 12));
  dev.envelope_step = uint32_t((uint64_t(NSF_MASTER_CLOCK) << 9) / (rate * 12));
  dev.envelope_period = kEnvelopeResetPeriod;
  dev.envelope_disable = true;
  std::fill(std::begin(dev.mod.table), std::end(dev.mod.table), NSF_FDS_MOD_RESET);
  build_output_table();
  // The floor of 4 makes the filter pass its input unchanged at 11025 Hz and below.
  dev.lowpass_divisor = std::max(4, int32_t(rate * 4 / 11025));
}

void nsf_fds_set_mute_mask(uint32_t mask) { dev.muted = (mask & 1) != 0; }

void nsf_fds_set_real_mode(int value) {
  real_mode = value;
  dev.real_mode = value;  // the table follows at the next reset
}

void nsf_fds_set_write_hook(NsfWriteHook hook, void* user) {
  dev.hook = hook;
  dev.hook_user = user;
}

const Device& nsf_fds_state() { return dev; }
