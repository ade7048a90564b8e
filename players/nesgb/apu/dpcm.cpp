// Sample channel (DPCM): one bit per period (processor cycles per bit) moves
// the 6-bit DAC level up or down; bytes are fetched from the processor's bus
// (one cycle charged each) from 0xC000 + 64 x register, wrapping from 0xFFFF
// to 0x8000. Its level also sets the triangle's and noise's DAC gain when the
// non-linear DAC is on.
#include "players/nesgb/apu/channels.h"
#include "players/nesgb/cpu/nsf_cpu.h"

namespace nesapu {

namespace {

constexpr uint8_t kSubStepsPerBit = 16;

int32_t dpcm_level(const Dpcm& d) {
  return dac_table[size_t(d.dac_level) * 2 + d.dac_low_bit] * kDpcmLevelScale;
}

void fetch_byte(Dpcm& d) {
  d.byte = nsf_cpu_dma_read(d.address);
  d.address = d.address == 0xFFFF ? 0x8000 : d.address + 1;
}

// One bit: the level follows it; at the end the sample loops, or stops and
// raises the IRQ when enabled.
void play_bit(Dpcm& d) {
  if (d.byte & 1) {
    if (d.dac_level < 63) ++d.dac_level;
  } else if (d.dac_level > 0) {
    --d.dac_level;
  }
  d.byte >>= 1;
  if (--d.bits_remaining == 0) {
    if (d.loop) {
      start_dpcm(d);
    } else {
      if (d.irq_enable) {
        nsf_cpu_raise_irq();
        d.irq_flag = 0x80;
      }
      d.playing = false;
    }
  } else if (d.bits_remaining % 8 == 0) {
    fetch_byte(d);
  }
}

}  // namespace

// Address and length from the registers: 16 x length + 1 bytes.
void start_dpcm(Dpcm& d) {
  d.address = 0xC000 + uint32_t(d.address_register) * 64;
  d.bits_remaining = uint32_t(d.length_register) * 128 + 8;
  d.irq_flag = 0;
  d.playing = true;
  fetch_byte(d);
}

int32_t render_dpcm(Dpcm& d, bool muted) {
  d.level = dpcm_level(d);
  int32_t sum = 0;
  int32_t n = 0;
  if (d.playing && d.bits_remaining) {
    d.phase += d.step * 16;
    const uint32_t span = d.period << kFractionBits;
    while (d.phase >= span) {
      sum += d.level;
      ++n;
      d.phase -= span;
      if (++d.sub_step == kSubStepsPerBit) {
        d.sub_step = 0;
        if (d.bits_remaining) play_bit(d);
        d.level = dpcm_level(d);
      }
    }
  }
  const int32_t s = (d.level + sum) / (n + 1);
  apu.dac_gain = apu.real_dac ? kFullDacGain - s / kDpcmLevelScale : kFullDacGain;
  return muted ? 0 : s;
}

}  // namespace nesapu
