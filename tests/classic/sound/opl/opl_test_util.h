// A small driver for the OPL family core in tests: port writes, recorded
// timer and interrupt calls, voice recipes and rendering into vectors.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "classic/sound/opl.h"

namespace opltest {

constexpr uint32_t kClock = 3579545;
constexpr uint32_t kRate = 44100;
// A clock and rate with rate_scale 1: one envelope tick per rendered sample.
constexpr uint32_t kUnitClock = 3600000;
constexpr uint32_t kUnitRate = 50000;

// Register offset of channel c's modulator; its carrier is 3 above.
constexpr int ModOffset(int c) { return (c / 3) * 8 + c % 3; }

struct TimerCall {
  int timer;
  double period;
  bool operator==(const TimerCall&) const = default;
};

class Core {
 public:
  explicit Core(uint8_t type = OPL_TYPE_YM3812, uint32_t clock = kClock, uint32_t rate = kRate) {
    if (type & OPL_TYPE_ADPCM) chip = y8950_init(clock, rate);
    else if (type & OPL_TYPE_WAVESEL) chip = ym3812_init(clock, rate);
    else chip = ym3526_init(clock, rate);
    opl_set_timer_handler(chip, &Core::OnTimer, this);
    opl_set_irq_handler(chip, &Core::OnIrq, this);
  }
  ~Core() { opl_destroy(chip); }
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  void W(int reg, int value) {
    opl_write(chip, 0, reg);
    opl_write(chip, 1, value);
  }
  opl_slot_state& Slot(int channel, int k) { return chip->channels[channel].slots[k]; }

  std::vector<int32_t> Render(int frames) {
    std::vector<int32_t> out(size_t(std::max(frames, 0)), 0x12345678);
    if (chip->type & OPL_TYPE_ADPCM) y8950_update(chip, out.data(), frames);
    else ym3526_update(chip, out.data(), frames);
    return out;
  }

  // Channel c as one sine: the modulator never sounds (AR 0), the carrier
  // at total level tl attacks at once and holds (EG-TYP, no decay).
  void Sine(int c, int block, int fnum, int tl = 0, int carrier_mode = 0x21) {
    const int m = ModOffset(c);
    W(0x20 + m, 0x21);
    W(0x40 + m, 0x3F);
    W(0x60 + m, 0x00);
    W(0x80 + m, 0x0F);
    W(0x20 + m + 3, carrier_mode);
    W(0x40 + m + 3, tl);
    W(0x60 + m + 3, 0xF0);
    W(0x80 + m + 3, 0x0F);
    W(0xC0 + c, 0x00);
    SetFrequency(c, block, fnum, true);
  }
  void SetFrequency(int c, int block, int fnum, bool key) {
    W(0xA0 + c, fnum & 0xFF);
    W(0xB0 + c, (key ? 0x20 : 0) | (block << 2) | (fnum >> 8));
  }
  void KeyOff(int c) { W(0xB0 + c, chip->channels[c].freq_word >> 8); }

  opl_chip_state* chip = nullptr;
  std::vector<TimerCall> timer_calls;
  std::vector<int> irq_calls;

 private:
  static void OnTimer(void* p, int timer, double period) {
    static_cast<Core*>(p)->timer_calls.push_back({timer, period});
  }
  static void OnIrq(void* p, int state) { static_cast<Core*>(p)->irq_calls.push_back(state); }
};

inline std::pair<int32_t, int32_t> Extremes(const std::vector<int32_t>& x) {
  const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
  return {*lo, *hi};
}

}  // namespace opltest
