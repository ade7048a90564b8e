// The VRC7 device: the YM2413 core behind the mapper's two ports.
#include "players/nesgb/vrc7/vrc7.h"

#include "classic/sound/ym2413.h"
#include "players/nesgb/cpu/nsf_cpu.h"
#include "players/nesgb/nsf_device.h"

namespace {

struct Device {
  ym2413_state* chip = nullptr;
  uint32_t chip_rate = 0;  // the output rate the chip was made for
  uint8_t latch = 0;
  double gain = 0.0;
  NsfWriteHook hook = nullptr;
  void* hook_user = nullptr;
};

Device dev;

void release_chip() {
  if (dev.chip) ym2413_shutdown(dev.chip);
  dev.chip = nullptr;
  dev.chip_rate = 0;
}

// The chip plays at the engine's output rate: one made for another rate is
// made again.
void ensure_chip() {
  const uint32_t rate = nsf_get_frequency();
  if (dev.chip && dev.chip_rate == rate) return;
  release_chip();
  dev.chip = ym2413_init(NSF_VRC7_CLOCK, rate, YM2413_VARIANT_VRC7);
  if (dev.chip) dev.chip_rate = rate;
}

NsfDevice device =
    nsf_device(0, nsf_vrc7_render, nsf_vrc7_set_volume, NSF_VOLUME_VRC7, nsf_vrc7_reset, nsf_vrc7_release);
NsfMemoryHandler write_table[] = {
    {0x9010, 0x9010, nullptr, nsf_vrc7_write_address, nullptr},
    {0x9030, 0x9030, nullptr, nsf_vrc7_write_data, nullptr},
    {},
};

}  // namespace

void nsf_vrc7_install() {
  nsf_install_device(device, nullptr, write_table);
}

int32_t nsf_vrc7_render() {
  if (!dev.chip) return 0;
  int32_t value = 0;
  ym2413_update(dev.chip, &value, 1);
  return int32_t(double(value * 512) * dev.gain);
}

// Below 16 (a level of 0 or less) the gain would turn negative: silence.
void nsf_vrc7_set_volume(uint32_t value) {
  dev.gain = nsf_volume_silences(value) ? 0.0 : (272.0 - double(int32_t(value))) * 2.0 / 256.0;
}

void nsf_vrc7_write_address(uint32_t, uint8_t value) {
  dev.latch = value;
  ym2413_write(dev.chip, 0, value);
}

void nsf_vrc7_write_data(uint32_t, uint8_t value) {
  if (dev.hook) dev.hook(dev.latch, value, dev.hook_user);
  ym2413_write(dev.chip, 1, value);
}

void nsf_vrc7_reset() {
  ensure_chip();
  ym2413_reset(dev.chip);
  ym2413_set_mute_mask(dev.chip, NSF_VRC7_FIXED_MUTE);
}

void nsf_vrc7_release() { release_chip(); }

void nsf_vrc7_set_mute_mask(uint32_t mask) {
  if (!dev.chip) {
    ensure_chip();
    ym2413_reset(dev.chip);
  }
  ym2413_set_mute_mask(dev.chip, mask | NSF_VRC7_FIXED_MUTE);
}

void nsf_vrc7_set_write_hook(NsfWriteHook hook, void* user) {
  dev.hook = hook;
  dev.hook_user = user;
}

ym2413_state* nsf_vrc7_core() { return dev.chip; }
double nsf_vrc7_gain() { return dev.gain; }
