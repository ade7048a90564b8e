// The APU device: registration with the engine, the register file at
// 0x4000-0x4017, the status register, reset, the mix and the settings.
#include <algorithm>

#include "players/nesgb/apu/channels.h"
#include "players/nesgb/cpu/nsf_cpu.h"
#include "players/nesgb/nsf_device.h"
#include "players/nesgb/nsf_player.h"

namespace nesapu {

// Holds the sound chip's shared state and turns register writes into changes of it. The engine
// reaches it through the handlers that nsf_apu_install registers; nsf_apu_write passes a byte
// first to the optional hook, then to the writer for its register range. nsf_apu_render takes one
// value from each of the five channel renderers, scales them by two gains and returns a signed
// sample. nsf_apu_reset rebuilds the channels for the engine's region bit and output rate, then
// sets the registers through that same write path.
Apu apu;

namespace {

// 7457 + 1110/2880 processor cycles per quarter frame.
constexpr uint64_t kQuarterFrameNumerator = 7457ull * 2880 + 1110;
constexpr uint64_t kQuarterFrameDenominator = 2880;
constexpr uint32_t kSilentOffset = 0x60000;  // the mix of five silent channels

// numerator / denominator in 21.11.
uint32_t fixed_21_11(uint64_t numerator, uint64_t denominator) {
  // Shifting before dividing keeps the fraction, and the rest is cut off: 3 / 2 gives 6144 / 2 =
  // 3072, which is 1.5 * 2048.
  return static_cast<uint32_t>((numerator << kFractionBits) / denominator);
}

void write_envelope(Envelope& e, bool& halt, uint8_t value) {
  halt = (value & 0x20) != 0;
  e.constant = (value & 0x10) != 0;
  e.period = value & 15;
  // Without the constant bit the old fixed volume stays in place. 0x3A sets halt and constant,
  // with period and volume both 10.
  if (e.constant) e.constant_volume = value & 15;
}

void start_note(Envelope& e, uint32_t& length, uint8_t value) {
  e.decay = 15;
  e.divider = static_cast<uint8_t>(e.period + 1);
  length = length_table[value >> 3];
}

void write_pulse(Pulse& p, uint32_t reg, uint8_t value) {
  switch (reg) {
    case 0:
      // The clone model takes its duty from rows 4 to 7: 0x80 selects row 2 on other models, row 6
      // there.
      p.duty_row = static_cast<uint8_t>((value >> 6) + (apu.model == NSF_APU_CLONE ? 4 : 0));
      write_envelope(p.envelope, p.halt, value);
      break;
    case 1:
      p.sweep.enable = (value & 0x80) != 0;
      p.sweep.period = p.sweep.divider = (value >> 4) & 7;
      p.sweep.negate = (value & 0x08) != 0;
      p.sweep.shift = value & 7;
      break;
    case 2:
      p.period = (p.period & ~0xFFu) | value;
      break;
    case 3:
      // Replaces only the upper three of the 11 period bits: after 0xFD in register 2, 0x01 here
      // gives 0x1FD, or 509. The value's top five bits pick the length entry.
      p.period = (p.period & 0xFF) | (uint32_t(value & 7) << 8);
      // The first duty step of a note is 80 sub-steps instead of 128.
      p.duty_position = 0;
      p.sub_step = 48;
      start_note(p.envelope, p.length, value);
      break;
  }
}

void write_triangle(Triangle& t, uint32_t reg, uint8_t value) {
  switch (reg) {
    case 0:
      t.linear_reload = value & 0x7F;
      t.control = t.control_copy = t.halt = (value & 0x80) != 0;
      break;
    case 2:
      t.period = (t.period & ~0xFFu) | value;
      break;
    case 3:
      t.period = (t.period & 0xFF) | (uint32_t(value & 7) << 8);
      t.reload_flag = true;
      t.length = length_table[value >> 3];
      t.halt = t.control;
      break;
  }
}

void write_noise(Noise& n, uint32_t reg, uint8_t value) {
  switch (reg) {
    case 0:
      write_envelope(n.envelope, n.halt, value);
      break;
    case 2: {
      // The early model has no short mode, and its slowest rate is the
      // next-slowest one.
      uint32_t index = value & 15;
      n.short_mode = (value & 0x80) != 0;
      if (apu.model == NSF_APU_EARLY) {
        n.short_mode = false;
        if (index == 15) index = 14;
      }
      n.period = noise_periods[index];
      break;
    }
    case 3:
      start_note(n.envelope, n.length, value);
      break;
  }
}

void write_dpcm(Dpcm& d, uint32_t reg, uint8_t value) {
  switch (reg) {
    case 0:
      d.period = dpcm_periods[value & 15];
      d.loop = (value & 0x40) != 0;
      d.irq_enable = (value & 0x80) != 0;
      // Turning the interrupt off also drops one already pending, so a later status read doesn't
      // report it.
      if (!d.irq_enable) d.irq_flag = 0;
      break;
    case 1:
      // The seven-bit level is split into its upper six bits and its low bit: 0x41 (65) becomes 32
      // and 1.
      d.dac_level = (value >> 1) & 0x3F;
      d.dac_low_bit = value & 1;
      break;
    case 2:
      d.address_register = value;
      break;
    case 3:
      d.length_register = value;
      break;
  }
}

// A cleared enable bit ends the channel's note at once.
void write_enable(uint8_t value) {
  apu.pulse[0].enable = (value & 1) != 0;
  apu.pulse[1].enable = (value & 2) != 0;
  apu.triangle.enable = (value & 4) != 0;
  apu.noise.enable = (value & 8) != 0;
  if (!apu.pulse[0].enable) apu.pulse[0].length = 0;
  if (!apu.pulse[1].enable) apu.pulse[1].length = 0;
  if (!apu.triangle.enable) {
    apu.triangle.length = 0;
    apu.triangle.linear_counter = 0;
    apu.triangle.reload_flag = false;
  }
  if (!apu.noise.enable) apu.noise.length = 0;
  if (value & 0x10) {
    // A sample already playing is not restarted, so a write that only switches other channels
    // leaves it alone.
    if (!apu.dpcm.playing) start_dpcm(apu.dpcm);
  } else {
    apu.dpcm.playing = false;
  }
}

uint8_t register_read(uint32_t address) { return nsf_apu_read(address); }
void register_write(uint32_t address, uint8_t value) { nsf_apu_write(address, value); }

NsfDevice device = nsf_device(NSF_SOUND_ONLY, nsf_apu_render, nsf_apu_set_volume, NSF_VOLUME_APU, nsf_apu_reset);
NsfMemoryHandler read_table[] = {
    {0x4000, 0x4017, register_read, nullptr, nullptr},
    {},
};
NsfMemoryHandler write_table[] = {
    {0x4000, 0x4017, nullptr, register_write, nullptr},
    {},
};

}  // namespace

}  // namespace nesapu

using namespace nesapu;

void nsf_apu_install() {
  nsf_init_log_tables();
  nsf_install_device(device, read_table, write_table);
}

// ---- Registers ------------------------------------------------------------------------

void nsf_apu_write(uint32_t address, uint8_t value) {
  if (address < 0x4000 || address > 0x4017) return;
  const uint32_t index = address - 0x4000;
  // The hook gets the offset from 0x4000, before the state changes, and also hears writes that no
  // branch below handles, such as 0x14.
  if (apu.hook) apu.hook(index, value, apu.hook_user);
  if (index < 0x08) {
    write_pulse(apu.pulse[index >> 2], index & 3, value);
  } else if (index < 0x0C) {
    write_triangle(apu.triangle, index & 3, value);
  } else if (index < 0x10) {
    write_noise(apu.noise, index & 3, value);
  } else if (index < 0x14) {
    write_dpcm(apu.dpcm, index & 3, value);
  } else if (index == 0x15) {
    write_enable(value);
  } else if (index == 0x17) {
    restart_frame(value);
  }
}

uint8_t nsf_apu_read(uint32_t address) {
  if (address != 0x4015) return 0x40;
  // This read has side effects: it takes the frame flag and clears the sample interrupt, so the
  // byte must be built first. nsf_apu_read_status changes nothing.
  const uint8_t status = static_cast<uint8_t>(nsf_apu_read_status() | nsf_take_frame_flag());
  apu.dpcm.irq_flag = 0;
  return status;
}

uint32_t nsf_apu_read_status() {
  uint32_t status = 0;
  if (apu.pulse[0].enable && apu.pulse[0].length) status |= 1;
  if (apu.pulse[1].enable && apu.pulse[1].length) status |= 2;
  if (apu.triangle.enable && apu.triangle.length) status |= 4;
  if (apu.noise.enable && apu.noise.length) status |= 8;
  if (apu.dpcm.bits_remaining) status |= 0x10;
  return status | apu.dpcm.irq_flag;
}

// ---- Reset --------------------------------------------------------------------------------

void nsf_apu_reset() {
  const uint32_t divisor = (nsf_get_header()[NSF_HEADER_REGION] & 1) ? 13 : 12;
  // At least 1, so that a frequency of zero cannot cause a division by zero in the steps below.
  const uint64_t rate = std::max<uint32_t>(nsf_get_frequency(), 1);
  const uint32_t step = fixed_21_11(NSF_MASTER_CLOCK, rate * divisor);

  apu.pulse[0] = Pulse{};
  apu.pulse[1] = Pulse{};
  apu.triangle = Triangle{};
  apu.noise = Noise{};
  apu.dpcm = Dpcm{};
  apu.pulse[0].step = apu.pulse[1].step = apu.triangle.step = apu.noise.step = step;
  apu.triangle.sequence = 8;
  apu.noise.shift_register = 0x8000;
  apu.dpcm.step = fixed_21_11(NSF_MASTER_CLOCK, rate * 12);
  apu.dac_gain = kFullDacGain;

  apu.quarter_frame = static_cast<uint32_t>((kQuarterFrameNumerator << kFractionBits) / kQuarterFrameDenominator);
  apu.frame_mode = 0;
  // Must follow the Pulse{} assignments, which would undo it. On this chip only the first pulse
  // negates its sweep in ones' complement.
  apu.pulse[0].ones_complement = true;

  for (uint32_t address = 0x4000; address <= 0x4017; ++address) {
    // In write_dpcm 0x10 decodes just like 0x00, so only the hook can tell them apart. The zero
    // written to 0x4015 switches the channels off, which is why they are enabled after the loop.
    nsf_apu_write(address, address == 0x4010 ? 0x10 : 0x00);
  }
  // The hook hears the four tone channels switched on, which is done directly.
  if (apu.hook) apu.hook(0x15, 0x0F, apu.hook_user);
  apu.pulse[0].enable = apu.pulse[1].enable = apu.triangle.enable = apu.noise.enable = true;
  apu.dpcm.playing = false;
}

// ---- Mix and settings -----------------------------------------------------------------------

int32_t nsf_apu_render() {
  const uint32_t m = apu.mute;
  const int32_t p1 = render_pulse(apu.pulse[0], m & NSF_APU_MUTE_PULSE1);
  const int32_t p2 = render_pulse(apu.pulse[1], m & NSF_APU_MUTE_PULSE2);
  const int32_t dpcm = render_dpcm(apu.dpcm, m & NSF_APU_MUTE_DPCM);
  const int32_t tri = render_triangle(apu.triangle, m & NSF_APU_MUTE_TRIANGLE);
  const int32_t noise = render_noise(apu.noise, m & NSF_APU_MUTE_NOISE);

  const uint32_t pg = static_cast<uint32_t>(apu.pulse_gain);
  const uint32_t sg = static_cast<uint32_t>(apu.sample_gain);
  // The sums must not be negative, as they are cast to unsigned. With gains 208 and 160, a pulse
  // sum of 2000, a dpcm of 1200 and a triangle and noise sum of 600 give 10400 + 8000 + 5200 =
  // 23600, and the sample is (23600 - 393216) * 8 = -2956928.
  const uint32_t out = uint32_t((p1 + p2) >> 1) * pg / 20 + uint32_t(dpcm >> 1) * sg / 12 +
                       uint32_t((tri + noise) >> 1) * pg / 12;
  const int64_t sample = (int64_t(out) - kSilentOffset) * 8;
  return static_cast<int32_t>(std::clamp<int64_t>(sample, INT32_MIN, INT32_MAX));
}

// Mixing levels below 48 (pulses) or 96 (samples) would make the gains
// negative: they are silent instead.
void nsf_apu_set_volume(uint32_t value) {
  // Each half of the value is a signed amount taken off the gain: 0x00100020 gives 208 - 16 = 192
  // and 160 - 32 = 128. The first gain also scales triangle and noise.
  apu.pulse_gain = std::max(0, 208 - int32_t(int16_t(value >> 16)));
  apu.sample_gain = std::max(0, 160 - int32_t(int16_t(value & 0xFFFF)));
}

void nsf_apu_set_mute_mask(uint32_t mask) { apu.mute = mask; }
// Duty row and noise period are worked out when their registers are written, so a new model
// affects them from the next write or reset.
void nsf_apu_set_type(int value) { apu.model = value & 3; }
void nsf_apu_set_write_hook(NsfWriteHook hook, void* user) {
  apu.hook = hook;
  apu.hook_user = user;
}
void nsf_apu_set_real_dac(int flag) { apu.real_dac = flag != 0; }
