// The N163 device: sound RAM, channel registers and the three render modes.
#include "players/nesgb/n163/n163.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "players/nesgb/cpu/nsf_cpu.h"
#include "players/nesgb/nsf_device.h"
#include "players/nesgb/nsf_player.h"

namespace nesn163 {
namespace {

constexpr uint32_t kChannelBase = 0x40;
constexpr uint32_t kPositionShift = 18;
constexpr uint32_t kResetWaveLength = 16u << kPositionShift;
constexpr uint32_t kSlotsPerUpdate = 64;
constexpr uint64_t kChannelTime = 0x10000;  // one channel's share of an update, per active channel

// Reset clears the whole record, so a field that must outlive it needs saving there, as the hook
// is. samples mirrors ram and must follow each change to it.
struct Device {
  uint8_t ram[kRamSize];
  uint32_t address;
  bool auto_increment;
  uint32_t samples[2 * kRamSize];  // log value of each nibble
  Channel channels[kChannels];
  int active;                      // 1-8
  uint64_t rate_step;
  uint64_t slot_unit;
  uint32_t volume_offset;
  NsfWriteHook hook;
  void* hook_user;
};

Device dev;
int real_mode = NSF_N163_REAL_MODE_DEFAULT;  // kept across resets

bool old_lengths() { return (real_mode & NSF_N163_OLD_LENGTHS) != 0; }

void compute_slot_unit() {
  const uint64_t per_channel = (uint64_t(NSF_MASTER_CLOCK) / uint64_t(dev.active)) / 4;
  dev.slot_unit = (uint64_t(NSF_MASTER_CLOCK) << 16) / std::max<uint64_t>(per_channel, 1);
}

// The low nibble plays first. Nibbles are centred on 8: 0 becomes -32, 8 becomes 0 and 15 becomes
// 28.
void store_samples(uint32_t address, uint8_t value) {
  dev.samples[2 * address] = nsf_to_log((value & 15) * 4 - 32);
  dev.samples[2 * address + 1] = nsf_to_log((value >> 4) * 4 - 32);
}

// Register writes wait here until the channel is next rendered. Byte 4 holds the top two frequency
// bits as well as the length, so its pending bit refreshes both.
void apply_pending(Channel& c) {
  if (c.pending & 3) {
    c.frequency = ((uint32_t(c.regs[4]) << 16) | (uint32_t(c.regs[2]) << 8) | c.regs[0]) & 0x3FFFF;
  }
  if (c.pending & 2) {
    // Lengths are multiples of four samples: byte 4 = 0xC0 gives 256 - 192 = 64, or 32 by the old
    // rule, which ignores bits 5-7.
    const uint32_t length = old_lengths() ? (32u - (c.regs[4] & 0x1C)) << kPositionShift
                                          : (256u - (c.regs[4] & 0xFC)) << kPositionShift;
    // Rewriting the same length keeps the phase; a new one restarts the wave, so position stays
    // below it.
    if (length != c.wave_length) {
      c.wave_length = length;
      c.position = 0;
    }
  }
  if (c.pending & 4) c.volume_log = nsf_to_log((c.regs[7] & 15) * 4);
  c.pending = 0;
}

// Adding log values multiplies sample, volume and device gain. The index wraps at the 256 nibbles
// of RAM; byte 6 is read live and needs no pending bit.
int32_t level_of(const Channel& c, uint32_t octaves) {
  const uint32_t sample = dev.samples[((c.position >> kPositionShift) + c.regs[6]) & 0xFF];
  return nsf_from_log(sample + c.volume_log + dev.volume_offset, octaves);
}

// One update of a channel in the slot modes: the time it was given, in whole
// channel turns, moves its wave on.
void update_slotted(Channel& c) {
  const uint64_t turn = uint64_t(dev.active) * kChannelTime;
  c.time_accumulator += dev.slot_unit;
  // slot_unit is about 4n x 65536 and a turn n x 65536, so u is about 4; the remainder is carried
  // so no time is lost.
  const uint64_t u = c.time_accumulator / turn;
  c.time_accumulator %= turn;
  c.position = uint32_t((u * c.frequency + c.position) % c.wave_length);
}

int32_t render_independent(Channel& c) {
  const uint64_t turn = uint64_t(dev.active) * kChannelTime;
  // Time runs 16 times as fast here, and each turn moves the wave by a sixteenth of the frequency,
  // for smoother averaging.
  c.time_accumulator += dev.rate_step * 16;
  int32_t level = level_of(c, 5);
  int64_t sum = 0;
  int64_t count = 0;
  while (c.time_accumulator >= turn) {
    sum += level;
    ++count;
    c.time_accumulator -= turn;
    c.slot_counter = 0;
    // At most 0x3FFFF >> 4 = 16383 is added, far below the shortest wave of 4 x 2^18, so one
    // subtraction wraps it.
    c.position += c.frequency >> 4;
    while (c.position >= c.wave_length) c.position -= c.wave_length;
    level = level_of(c, 5);
  }
  // The level in force counts too, so a sample in which no turn ends returns it and the divisor is
  // at least 1.
  return int32_t((sum + level) / (count + 1));
}

// The slot modes: the channel updates once per 64 slots. With every channel
// heard (mode 2) each slot counts; multiplexed (mode 3) only the slots the
// chip gives record i, and the current level once more from slot 16 on.
// The level holds between updates, so the slots up to the next update are
// counted at once.
int32_t render_slotted(Channel& c, int i, bool multiplexed) {
  // Multiplexed levels are lowered by two octaves less, making them four times as large, as a
  // record then sums only its own share of the slots.
  const uint32_t octaves = multiplexed ? 3 : 5;
  // Record i owns the slots whose counter / (64 / n) is i + n - 8.
  const uint32_t per_channel = kSlotsPerUpdate / uint32_t(dev.active);
  // With n = 8, record 2 has turn 2 and slots 16-23. With n = 3, records 5-7 have 21 slots each
  // and slot 63 belongs to none.
  const int turn = i + dev.active - kChannels;
  const uint32_t owned_first = multiplexed ? uint32_t(std::max(turn, 0)) * per_channel : 0;
  const uint32_t owned_end = multiplexed ? (turn >= 0 ? owned_first + per_channel : 0) : kSlotsPerUpdate;

  c.slot_accumulator += dev.rate_step * 64;
  uint64_t passed = c.slot_accumulator / dev.slot_unit;
  c.slot_accumulator -= passed * dev.slot_unit;
  int32_t level = level_of(c, octaves);
  int64_t sum = 0;
  const int64_t count = int64_t(passed);
  while (passed > 0) {
    // A run ends at slot 64 at the latest, so its level is constant. With slots 0-7 owned, counter
    // 4 and 10 slots passed, four slots add the level.
    const uint32_t run = uint32_t(std::min<uint64_t>(passed, kSlotsPerUpdate - c.slot_counter));
    const uint32_t first = std::max(c.slot_counter, owned_first);
    const uint32_t end = std::min(c.slot_counter + run, owned_end);
    if (end > first) sum += int64_t(level) * (end - first);
    c.slot_counter += run;
    passed -= run;
    if (c.slot_counter == kSlotsPerUpdate) {
      c.slot_counter = 0;
      update_slotted(c);
      level = level_of(c, octaves);
    }
  }
  if (!multiplexed || c.slot_counter >= 16) sum += level;
  return int32_t(sum / (count + 1));
}

NsfDevice device = nsf_device(NSF_SOUND_ONLY, nsf_n163_render, nsf_n163_set_volume, NSF_VOLUME_N163, nsf_n163_reset);
NsfMemoryHandler write_table[] = {
    {0x4800, 0x4800, nullptr, nsf_n163_write_data, nullptr},
    {0xF800, 0xF800, nullptr, nsf_n163_write_address, nullptr},
    {},
};
NsfMemoryHandler read_table[] = {
    {0x4800, 0x4800, nsf_n163_read_data, nullptr, nullptr},
    {},
};

}  // namespace
}  // namespace nesn163

using namespace nesn163;

// The log tables come first because reset and data writes look levels up in them. Before the first
// reset the active count is 0 and render returns 0.
void nsf_n163_install() {
  nsf_init_log_tables();
  nsf_install_device(device, read_table, write_table);
}

int nsf_n163_render_mode() {
  switch (real_mode & 3) {
    case 0: return 0;
    case 1: return dev.active < kChannels ? 2 : 3;
    default: return real_mode & 3;
  }
}

int32_t nsf_n163_render() {
  const int mode = nsf_n163_render_mode();
  int64_t total = 0;
  for (int i = kChannels - dev.active; i < kChannels; ++i) {
    Channel& c = dev.channels[i];
    // Rendering leaves a muted channel as it is: its wave does not advance and its pending writes
    // wait until it is unmuted.
    if (c.muted) continue;
    apply_pending(c);
    if (mode == 0) total += render_independent(c);
    else total += render_slotted(c, i, mode == 3);
  }
  return int32_t(double(total) * 0.8 * 3 * 0.5);
}

// 32 units are 1/256 octave, so value 32 gives 8192, one octave down.
void nsf_n163_set_volume(uint32_t value) {
  dev.volume_offset = nsf_volume_silences(value) ? NSF_LOG_SILENT : (value + 224) * 32;
}

void nsf_n163_write_address(uint32_t, uint8_t value) {
  dev.auto_increment = (value & 0x80) != 0;
  dev.address = value & 0x7F;
}

void nsf_n163_write_data(uint32_t, uint8_t value) {
  const uint32_t a = dev.address & (kRamSize - 1);
  if (dev.hook) dev.hook(a, value, dev.hook_user);
  dev.ram[a] = value;
  store_samples(a, value);
  if (a >= kChannelBase) {
    Channel& c = dev.channels[(a - kChannelBase) / 8];
    const uint32_t k = a & 7;
    switch (k) {
      case 0: case 2: c.regs[k] = value; c.pending |= 1; break;
      case 4: c.regs[4] = value; c.pending |= 2; break;
      case 6: c.regs[6] = value; break;
      case 7:
        c.regs[7] = value;
        c.pending |= 4;
        if (a == kChannelBase + 8 * (kChannels - 1) + 7) {
          // Bits 4-6 hold the count less one: 0x3F means four active channels, and volume 15 for
          // this one.
          dev.active = ((value >> 4) & 7) + 1;
          compute_slot_unit();
        }
        break;
      default:
        // Phase bytes 1, 3 and 5 set the position (bits 2-9, 10-17, all).
        if (old_lengths()) break;
        if (k == 1) c.position = (c.position & ~(0xFFu << 2)) | (uint32_t(value) << 2);
        else if (k == 3) c.position = (c.position & ~(0xFFu << 10)) | (uint32_t(value) << 10);
        else c.position = uint32_t(value) << kPositionShift;
        // The length is 0 until the first reset, and a modulo by it would be undefined.
        if (c.wave_length) c.position %= c.wave_length;
        break;
    }
  }
  if (dev.auto_increment) dev.address = (dev.address + 1) & (kRamSize - 1);
}

// Gives bytes as last written; playing does not update the phase bytes in RAM.
uint8_t nsf_n163_read_data(uint32_t) {
  const uint8_t value = dev.ram[dev.address & (kRamSize - 1)];
  if (dev.auto_increment) dev.address = (dev.address + 1) & (kRamSize - 1);
  return value;
}

// Mutes and the volume offset are cleared too, so set them again afterwards. The output rate is
// read here, so a new rate takes effect only at a reset.
void nsf_n163_reset() {
  const NsfWriteHook hook = dev.hook;
  void* const user = dev.hook_user;
  dev = Device{};
  dev.hook = hook;
  dev.hook_user = user;
  std::fill(std::begin(dev.samples), std::end(dev.samples), nsf_to_log(-32));
  for (Channel& c : dev.channels) {
    c.volume_log = nsf_to_log(0);
    c.wave_length = kResetWaveLength;
  }
  dev.auto_increment = true;
  dev.active = kChannels;
  const uint64_t rate = std::max<uint32_t>(nsf_get_frequency(), 1);
  dev.rate_step = (uint64_t(NSF_MASTER_CLOCK) << 16) / (rate * 45);
  compute_slot_unit();
}

void nsf_n163_set_mute_mask(uint32_t mask) {
  for (int c = 0; c < kChannels; ++c) dev.channels[c].muted = ((mask >> c) & 1) != 0;
}

// A change of bit 7 reaches a channel's length only after its next write to byte 4.
void nsf_n163_set_real_mode(int value) { real_mode = value; }

void nsf_n163_set_write_hook(NsfWriteHook hook, void* user) {
  dev.hook = hook;
  dev.hook_user = user;
}

const Channel& nsf_n163_channel(int index) { return dev.channels[index & (kChannels - 1)]; }
const uint8_t* nsf_n163_ram() { return dev.ram; }
int nsf_n163_active_channels() { return dev.active; }
