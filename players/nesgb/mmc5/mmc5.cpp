// The MMC5 device: registers, squares, PCM, multiplier and extra RAM.
#include "players/nesgb/mmc5/mmc5.h"

#include <algorithm>
#include <cstring>

#include "players/nesgb/cpu/nsf_cpu.h"
#include "players/nesgb/nsf_device.h"
#include "players/nesgb/nsf_player.h"

namespace nesmmc5 {
namespace {

// Renders two square waves and a PCM level into one mono sample. Square register writes just store
// the byte and mark it pending; the next render applies them, steps the envelope and averages the
// output levels passed during the sample. The PCM level comes from writes to 0x5011 or, in read
// mode, from bytes handed in by the ROM read hook. All state sits in the static dev, and install
// must build the log tables before anything is rendered.
constexpr int64_t kMinPeriodStep = 0x100000;  // timer period 6 or less is silent
// A duty step is 128 sub-steps while the phase runs at 64 times the clock, so it lasts 2 x (period
// + 1) clock cycles.
constexpr uint32_t kSubSteps = 128;
constexpr uint32_t kFirstStepSubSteps = 48;  // the first duty step of a note is shorter

// Log-domain addend by duty and position: 1 sets the sign bit.
constexpr uint8_t kSign[4][8] = {
    {0, 0, 0, 1, 0, 0, 0, 0},
    {0, 0, 0, 1, 1, 0, 0, 0},
    {0, 0, 0, 1, 1, 1, 1, 0},
    {1, 0, 0, 1, 1, 1, 1, 1},
};

// A reset replaces the squares and the PCM state but leaves the gain, multiplier operands, RAM and
// hook as they are.
struct Device {
  Square square[2];
  int32_t pcm;          // -128..127
  int32_t pcm_gain;
  uint8_t irq_enable;   // 0x80 or 0
  uint8_t irq_flag;     // 0x80 or 0
  bool read_mode;
  bool pcm_muted;
  uint8_t operand[2];
  uint8_t ram[NSF_MMC5_RAM_SIZE];
  NsfWriteHook hook;
  void* hook_user;
};

Device dev;

void tell(uint32_t index, uint32_t value) {
  if (dev.hook) dev.hook(index, value, dev.hook_user);
}

void apply_pending(Square& s) {
  if (s.pending & 1) {
    s.duty = uint8_t(s.regs[0] >> 6);
    // The envelope phase falls by 0x2000 a clock cycle (step / 16), so the shortest period is
    // 0x4000000 / 0x2000 = 8192 cycles.
    s.envelope_period = int64_t((s.regs[0] & 15) + 1) * 0x4000000;
  }
  // Registers 2 and 3 share the 11-bit period, so a write to either recomputes it: 0xFD and 1 give
  // (0x1FD + 1) x 0x20000.
  if (s.pending & 0x0C) s.period_step = int64_t(((uint32_t(s.regs[3] & 7) << 8) | s.regs[2]) + 1) * 0x20000;
  // A note start written while the square is disabled is dropped, since pending is cleared below
  // in any case.
  if ((s.pending & 8) && s.enabled) {
    s.duty_position = 0;
    s.envelope_level = 0;
    s.sub_step = kFirstStepSubSteps;
  }
  s.pending = 0;
}

void step_envelope(Square& s) {
  s.envelope_phase -= s.step / 16;
  while (s.envelope_phase < 0) {
    // A zero period (never written) would never end the loop.
    s.envelope_phase += std::max<int64_t>(s.envelope_period, 0x4000000);
    // The level counts up and is subtracted from 15, so the volume decays. Bit 5 makes it wrap
    // from 15 to 0 and repeat; otherwise it holds at 15, which is silence.
    if (s.regs[0] & 0x20) s.envelope_level = uint8_t((s.envelope_level + 1) & 15);
    else if (s.envelope_level < 15) ++s.envelope_level;
  }
}

int32_t square_level(const Square& s) {
  const int volume = (s.regs[0] & 0x10) ? (s.regs[0] & 15) : 15 - s.envelope_level;
  // Adding logs multiplies levels. The table's values for volumes 0-15 are even, so the duty
  // table's 1 lands in the sign bit without a carry.
  const uint32_t log = nsf_to_log(volume) + kSign[s.duty & 3][s.duty_position & 7] + s.volume_offset;
  return nsf_from_log(log, 6);
}

int32_t render_square(Square& s) {
  apply_pending(s);
  if (!s.enabled) return 0;
  step_envelope(s);
  // Also keeps period_step well above zero, which the loop below needs to end.
  if (s.period_step < kMinPeriodStep) return 0;
  s.level = square_level(s);
  s.phase -= s.step * 64;
  int64_t sum = 0;
  int32_t n = 0;
  // Averages the level at entry with the level after each elapsed period: a phase of -3 periods
  // takes three additions and sums four levels.
  for (;;) {
    sum += s.level;
    ++n;
    if (s.phase >= 0) break;
    s.phase += s.period_step;
    if (++s.sub_step == kSubSteps) {
      s.sub_step = 0;
      s.duty_position = uint8_t((s.duty_position + 1) & 7);
      s.level = square_level(s);
    }
  }
  // Muting comes last, so phase and envelope keep moving and the note is in its right place when
  // unmuted.
  return s.muted ? 0 : int32_t(sum / n);
}

void write_square(int index, uint32_t address, uint8_t value) {
  const uint32_t reg = address & 3;
  tell(reg + 4 * uint32_t(index), value);
  Square& s = dev.square[index];
  s.regs[reg] = value;
  // Bits gather until the next render, so of several writes to one register within a sample the
  // last value counts.
  s.pending = uint8_t(s.pending | (1u << reg));
}

int64_t fixed17(uint64_t numerator, uint64_t denominator) { return int64_t((numerator << 17) / denominator); }

NsfDevice device = nsf_device(NSF_SOUND_ONLY, nsf_mmc5_render, nsf_mmc5_set_volume, NSF_VOLUME_MMC5, nsf_mmc5_reset);
// The sound registers, then the multiplier and the extra RAM.
NsfMemoryHandler read_table[] = {
    {0x5000, 0x5015, nsf_mmc5_read, nullptr, nullptr},
    {0x5205, 0x5206, nsf_mmc5_multiplier_read, nullptr, nullptr},
    {0x5C00, 0x5FEF, nsf_mmc5_ram_read, nullptr, nullptr},
    {},
};
NsfMemoryHandler write_table[] = {
    {0x5000, 0x5015, nullptr, nsf_mmc5_write, nullptr},
    {0x5205, 0x5206, nullptr, nsf_mmc5_multiplier_write, nullptr},
    {0x5C00, 0x5FEF, nullptr, nsf_mmc5_ram_write, nullptr},
    {},
};

}  // namespace
}  // namespace nesmmc5

using namespace nesmmc5;

void nsf_mmc5_install() {
  nsf_init_log_tables();
  nsf_install_device(device, read_table, write_table);
  nsf_memory_set_rom_read_hook(nsf_mmc5_pcm_read);
}

int32_t nsf_mmc5_render() {
  const int32_t s1 = render_square(dev.square[0]);
  const int32_t s2 = render_square(dev.square[1]);
  const int64_t pcm = dev.pcm_muted ? 0 : int64_t(dev.pcm_gain) * dev.pcm;
  return int32_t(double(s1 + s2 + pcm) * 0.8);
}

void nsf_mmc5_set_volume(uint32_t value) {
  // Offset 8192 is one octave in the log tables, so value 32 is full level and value 288 gives
  // (288 - 32) x 32 = 8192, half of it.
  const uint32_t offset = nsf_volume_silences(value) ? NSF_LOG_SILENT : (value - 32) * 32;
  dev.square[0].volume_offset = dev.square[1].volume_offset = offset;
  dev.pcm_gain = nsf_from_log(offset, 14);
}

void nsf_mmc5_write(uint32_t address, uint8_t value) {
  switch (address) {
    case 0x5000: case 0x5002: case 0x5003: write_square(0, address, value); break;
    case 0x5004: case 0x5006: case 0x5007: write_square(1, address, value); break;
    case 0x5010:
      dev.irq_enable = value & 0x80;
      dev.read_mode = (value & 1) != 0;
      tell(8, dev.read_mode ? 1 : 0);
      break;
    case 0x5011:
      // A zero is ignored and the last level stays; in read mode the ROM bytes own the level
      // instead.
      if (!dev.read_mode && value != 0) {
        dev.pcm = int32_t(value) - 128;
        tell(9, value);
      }
      break;
    case 0x5015:
      dev.square[0].enabled = (value & 1) != 0;
      dev.square[1].enabled = (value & 2) != 0;
      break;
    default: break;  // 0x5001, 0x5005 and the rest
  }
}

uint8_t nsf_mmc5_read(uint32_t address) {
  switch (address) {
    case 0x5000: case 0x5002: case 0x5003: return dev.square[0].regs[address & 3];
    case 0x5004: case 0x5006: case 0x5007: return dev.square[1].regs[address & 3];
    case 0x5010: {
      // Reading acknowledges the interrupt: the flag is cleared even when it is not enabled and 0
      // is returned.
      const uint8_t v = dev.irq_enable & dev.irq_flag;
      dev.irq_flag = 0;
      return v;
    }
    case 0x5015: return uint8_t((dev.square[0].enabled ? 1 : 0) | (dev.square[1].enabled ? 2 : 0));
    default: return 0;
  }
}

void nsf_mmc5_pcm_read(uint8_t byte) {
  if (!dev.read_mode) return;
  if (byte != 0) {
    dev.pcm = int32_t(byte) - 128;
    return;
  }
  // A zero byte marks the end of the data: it leaves the level alone, raises the flag if enabled
  // and ends read mode.
  if (dev.irq_enable) dev.irq_flag = 0x80;
  dev.read_mode = false;
  tell(8, 0);
}

void nsf_mmc5_reset() {
  const int64_t step = fixed17(NSF_MASTER_CLOCK, uint64_t(std::max<uint32_t>(nsf_get_frequency(), 1)) * 12);
  for (Square& s : dev.square) {
    s = Square{};
    s.step = step;
    s.pending = 0x0D;  // registers 0, 2 and 3 written with 0
  }
  dev.pcm = 0;
  dev.irq_enable = dev.irq_flag = 0;
  dev.read_mode = false;
  dev.pcm_muted = false;
  // The hook hears the reset values as if they had been written; 128 is the PCM centre, stored as
  // 0.
  for (uint32_t index : {0u, 2u, 3u, 4u, 6u, 7u, 8u}) tell(index, 0);
  tell(9, 128);
}

void nsf_mmc5_set_mute_mask(uint32_t mask) {
  dev.square[0].muted = (mask & NSF_MMC5_MUTE_SQUARE1) != 0;
  dev.square[1].muted = (mask & NSF_MMC5_MUTE_SQUARE2) != 0;
  dev.pcm_muted = (mask & NSF_MMC5_MUTE_PCM) != 0;
}

void nsf_mmc5_set_write_hook(NsfWriteHook hook, void* user) {
  dev.hook = hook;
  dev.hook_user = user;
}

void nsf_mmc5_multiplier_write(uint32_t address, uint8_t value) { dev.operand[address & 1 ? 0 : 1] = value; }

uint8_t nsf_mmc5_multiplier_read(uint32_t address) {
  // 0x12 x 0x34 = 0x03A8, so 0x5205 reads 0xA8 and 0x5206 reads 0x03.
  const uint32_t product = uint32_t(dev.operand[0]) * dev.operand[1];
  return uint8_t(address == 0x5205 ? product : product >> 8);
}

// The mask works as a wrap just while the RAM size is a power of two.
void nsf_mmc5_ram_write(uint32_t address, uint8_t value) { dev.ram[address & (NSF_MMC5_RAM_SIZE - 1)] = value; }
uint8_t nsf_mmc5_ram_read(uint32_t address) { return dev.ram[address & (NSF_MMC5_RAM_SIZE - 1)]; }

const Square& nsf_mmc5_square(int index) { return dev.square[index & 1]; }
int32_t nsf_mmc5_pcm_value() { return dev.pcm; }
bool nsf_mmc5_read_mode() { return dev.read_mode; }
