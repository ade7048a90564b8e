// The VRC6 device: registration, registers, the pulse and saw samples.
#include "players/nesgb/vrc6/vrc6.h"

#include <algorithm>

#include "players/nesgb/cpu/nsf_cpu.h"
#include "players/nesgb/nsf_device.h"
#include "players/nesgb/nsf_player.h"

namespace nesvrc6 {
namespace {

constexpr int64_t kPulseMinStep = 0x1000;  // period 6 or less is silent
// This is the same cutoff as for the pulses: period 6 gives 7 << 16 = 0x70000 and stays silent,
// period 7 gives exactly 0x80000 and sounds.
constexpr int64_t kSawMinStep = 0x80000;
constexpr uint32_t kPulseSubSteps = 128;
constexpr uint32_t kSawSubSteps = 64;
constexpr uint32_t kSawSteps = 7;

struct Device {
  Pulse pulse[2];
  Saw saw;
  uint32_t volume_offset;
  NsfWriteHook hook;
  void* hook_user;
};

Device dev;

uint32_t period_of(const uint8_t* regs) { return (uint32_t(regs[2] & 15) << 8) | regs[1]; }

int32_t pulse_level(const Pulse& p) {
  return nsf_from_log(nsf_to_log(p.regs[0] & 15) + dev.volume_offset, 5);
}

// Low while the duty position is at most the duty value; constant mode
// holds the level.
int32_t pulse_output(const Pulse& p) {
  const bool constant = (p.regs[0] & 0x80) != 0;
  const uint32_t duty = (p.regs[0] >> 4) & 7;
  // Duty 7 is low for positions 0-7 and high for 8-15, half the cycle; duty 0 is high for 15 of
  // the 16.
  if (!constant && p.duty_position <= duty) return 0;
  return pulse_level(p);
}

int32_t render_pulse(Pulse& p) {
  if (p.pending & 6) p.period_step = int64_t(period_of(p.regs) + 1) << 9;
  p.pending = 0;
  // Phase and duty stay frozen here. The test also keeps the zero period step of a freshly reset
  // channel out of the loop below, which would never end with it.
  if (p.period_step < kPulseMinStep) return 0;
  p.phase += p.step;
  p.output = pulse_output(p);
  int64_t sum = 0;
  int32_t n = 0;
  // Phase ends at or below zero and the overshoot carries into the next sample, so the pitch does
  // not drift. At 48000 Hz and period 253 a sample adds about 37.29 cycles against sub-steps of
  // 254 / 128 = 1.98, so 18 or 19 passes.
  while (p.phase > 0) {
    p.phase -= p.period_step;
    sum += p.output;
    ++n;
    if (++p.sub_step == kPulseSubSteps) {
      p.sub_step = 0;
      p.duty_position = uint8_t((p.duty_position + 1) & 15);
      p.output = pulse_output(p);
    }
  }
  // Tested only after the loop, so a muted or disabled channel keeps its phase and duty moving.
  if (p.muted || !(p.regs[2] & 0x80)) return 0;
  return int32_t((p.output + sum) / (n + 1));
}

int32_t saw_output(const Saw& s) {
  return nsf_from_log(nsf_to_log(int((s.accumulator >> 3) & 31)) + dev.volume_offset, 5);
}

int32_t render_saw(Saw& s) {
  if (s.pending & 6) s.period_step = int64_t(period_of(s.regs) + 1) << 16;
  s.pending = 0;
  if (s.period_step < kSawMinStep) return 0;
  // The saw's phase runs down where the pulses' runs up; scaling the step by 64 makes each pass a
  // 64th of the timer period.
  s.phase -= s.step * 64;
  s.output = saw_output(s);
  int64_t sum = 0;
  int32_t n = 0;
  while (s.phase < 0) {
    s.phase += s.period_step;
    sum += s.output;
    ++n;
    if (++s.sub_step == kSawSubSteps) {
      s.sub_step = 0;
      s.accumulator = (s.accumulator + (s.regs[0] & 0x3F)) & 0xFF;
      // The seventh addition is discarded: rate 32 gives 0, 32, 64 up to 192, then 0 again. Rates
      // above 42 wrap past 255 within the six kept additions.
      if (++s.step_counter == kSawSteps) {
        s.step_counter = 0;
        s.accumulator = 0;
      }
      s.output = saw_output(s);
    }
  }
  if (s.muted || !(s.regs[2] & 0x80)) return 0;
  return int32_t((s.output + sum) / (n + 1));
}

// A channel's registers are offsets 0-2 of its page; hook index base 0, 4, 8.
template <typename Channel>
void write_channel(Channel& c, uint32_t base, uint32_t address, uint8_t value) {
  const uint32_t offset = address & 0xFFF;
  if (offset > 2) return;
  if (dev.hook) dev.hook(offset + base, value, dev.hook_user);
  c.regs[offset] = value;
  // The next render rebuilds the period from this mark, so low and high parts written between two
  // samples take effect together.
  c.pending = uint8_t(c.pending | (1u << offset));
}

// numerator / denominator with 16 fraction bits.
int64_t fixed16(uint64_t numerator, uint64_t denominator) {
  return int64_t((numerator << 16) / denominator);
}

NsfDevice device = nsf_device(NSF_SOUND_ONLY, nsf_vrc6_render, nsf_vrc6_set_volume, NSF_VOLUME_VRC6, nsf_vrc6_reset);
NsfMemoryHandler write_table[] = {
    {0x9000, 0x9002, nullptr, nsf_vrc6_write_pulse1, nullptr},
    {0xA000, 0xA002, nullptr, nsf_vrc6_write_pulse2, nullptr},
    {0xB000, 0xB002, nullptr, nsf_vrc6_write_saw, nullptr},
    {},
};

}  // namespace
}  // namespace nesvrc6

using namespace nesvrc6;

void nsf_vrc6_install() {
  nsf_init_log_tables();
  nsf_install_device(device, nullptr, write_table);
}

int32_t nsf_vrc6_render() {
  const int32_t sum = render_pulse(dev.pulse[0]) + render_pulse(dev.pulse[1]) + render_saw(dev.saw);
  return int32_t(double(sum) * 0.8);
}

void nsf_vrc6_set_volume(uint32_t value) {
  dev.volume_offset = nsf_volume_silences(value) ? NSF_LOG_SILENT : (value + 64) * 32;
}

void nsf_vrc6_write_pulse1(uint32_t address, uint8_t value) { write_channel(dev.pulse[0], 0, address, value); }
void nsf_vrc6_write_pulse2(uint32_t address, uint8_t value) { write_channel(dev.pulse[1], 4, address, value); }
void nsf_vrc6_write_saw(uint32_t address, uint8_t value) { write_channel(dev.saw, 8, address, value); }

void nsf_vrc6_reset() {
  const uint64_t rate = std::max<uint32_t>(nsf_get_frequency(), 1);
  // Clearing the records also drops mutes and pending writes, and would zero the steps, so those
  // are set afterwards; the hook stays. A new output rate reaches the channels only through this
  // reset.
  dev.pulse[0] = Pulse{};
  dev.pulse[1] = Pulse{};
  dev.saw = Saw{};
  dev.volume_offset = 0;
  dev.pulse[0].step = dev.pulse[1].step = fixed16(NSF_MASTER_CLOCK, rate * 12);
  dev.saw.step = fixed16(NSF_MASTER_CLOCK, rate * 24);
}

void nsf_vrc6_set_mute_mask(uint32_t mask) {
  dev.pulse[0].muted = (mask & NSF_VRC6_MUTE_PULSE1) != 0;
  dev.pulse[1].muted = (mask & NSF_VRC6_MUTE_PULSE2) != 0;
  dev.saw.muted = (mask & NSF_VRC6_MUTE_SAW) != 0;
}

void nsf_vrc6_set_write_hook(NsfWriteHook hook, void* user) {
  dev.hook = hook;
  dev.hook_user = user;
}

// The mask keeps the index within the two records: 2 gives the first again.
const Pulse& nsf_vrc6_pulse(int index) { return dev.pulse[index & 1]; }
const Saw& nsf_vrc6_saw() { return dev.saw; }
