// The Sunsoft 5B device: instance 0 of the classic AY-3-8910 core behind the
// mapper's two ports.
#include "players/nesgb/sunsoft5b/sunsoft5b.h"

#include <algorithm>
#include <cstring>

#include "classic/sound/ay8910.h"
#include "classic/sound/sound_core.h"
#include "core/sound_task.h"
#include "players/nesgb/cpu/nsf_cpu.h"
#include "players/nesgb/nsf_device.h"

namespace {

constexpr int kInstance = 0;
constexpr int kSixOutputs = 3;

struct Device {
  ay8910_state* chip = nullptr;
  uint8_t latch = 0;
  double gain = 0.0;
  uint8_t image[16] = {};
  NsfWriteHook hook = nullptr;
  void* hook_user = nullptr;
};

Device dev;

NsfDevice device =
    nsf_device(0, nsf_sunsoft5b_render, nsf_sunsoft5b_set_volume, NSF_VOLUME_SUNSOFT5B, nsf_sunsoft5b_reset, nsf_sunsoft5b_release);
NsfMemoryHandler write_table[] = {
    {0xC000, 0xCFFF, nullptr, nsf_sunsoft5b_write_address, nullptr},
    {0xE000, 0xEFFF, nullptr, nsf_sunsoft5b_write_data, nullptr},
    {},
};

}  // namespace

void nsf_sunsoft5b_install() {
  nsf_sunsoft5b_release();
  dev.latch = 0;
  dev.gain = 0.0;
  std::memset(dev.image, 0, sizeof dev.image);
  chip_start_context(ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  chip_set_index(CHIP_TYPE_AY8910);
  dev.chip = ay8910_start(nullptr, kInstance, NSF_SUNSOFT5B_CLOCK, kSixOutputs, nullptr, nullptr, nullptr, nullptr);
  nsf_install_device(device, nullptr, write_table);
}

int32_t nsf_sunsoft5b_render() {
  if (!dev.chip) return 0;
  int32_t slots[6] = {};
  int32_t* outputs[6] = {&slots[0], &slots[1], &slots[2], &slots[3], &slots[4], &slots[5]};
  ay8910_update(dev.chip, 0, outputs, 1);
  const int64_t left = int64_t(slots[0]) + slots[2] + slots[4];
  return int32_t(double(left * 128) * dev.gain);
}

// Levels below 66 would turn the gain negative and the phase over: they are
// silent instead, as 0 is.
void nsf_sunsoft5b_set_volume(uint32_t value) { dev.gain = std::max(0.0, 190.0 - double(int32_t(value))) / 256.0; }

void nsf_sunsoft5b_write_address(uint32_t, uint8_t value) {
  dev.latch = value & 15;
  ay8910_write_address_0(0, value);
}

void nsf_sunsoft5b_write_data(uint32_t, uint8_t value) {
  dev.image[dev.latch] = value;
  if (dev.hook) dev.hook(dev.latch, value, dev.hook_user);
  ay8910_write_data_0(0, value);
}

// The core renders at the rate it was started with; the engine's rate may
// have been set since, so the core's step follows it before the reset
// latches every period again.
void nsf_sunsoft5b_reset() {
  if (dev.chip) {
    const int32_t rate = int32_t(nsf_get_frequency());
    if (rate > 0 && dev.chip->sample_rate != rate) {
      dev.chip->sample_rate = rate;
      ay8910_set_clock(dev.chip, NSF_SUNSOFT5B_CLOCK);
    }
  }
  ay8910_reset(kInstance);
}

void nsf_sunsoft5b_release() {
  if (!dev.chip) return;
  chip_mem_release_all(CHIP_TYPE_AY8910, dev.chip);
  dev.chip = nullptr;
}

void nsf_sunsoft5b_set_mute_mask(uint32_t mask) { ay8910_set_mute_mask(dev.chip, int32_t(mask & 7)); }

void nsf_sunsoft5b_set_write_hook(NsfWriteHook hook, void* user) {
  dev.hook = hook;
  dev.hook_user = user;
}

const uint8_t* nsf_sunsoft5b_registers() { return dev.image; }
ay8910_state* nsf_sunsoft5b_core() { return dev.chip; }
