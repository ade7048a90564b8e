#include "sound/chips/psg_emu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sound/chips/chip_levels.h"

namespace {

constexpr uint32_t kTable32[32] = {0,  1,  1,  2,  2,  3,  3,   4,   5,   6,   7,
                                   9,  11, 13, 15, 18, 22, 26,  31,  37,  45,  53,
                                   63, 76, 90, 106, 127, 151, 180, 210, 235, 255};
constexpr uint32_t kTable16[32] = {0,   0,   3,   3,   5,   5,   7,   7,   11,  11,  16,
                                   16,  22,  22,  32,  32,  43,  43,  67,  67,  98,  98,
                                   115, 115, 145, 145, 175, 175, 216, 216, 255, 255};
constexpr uint8_t kRegMask[16] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0x3F,
                                  0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};
constexpr uint32_t kToneEdgeBit = 1u << 12;
constexpr uint32_t kNoiseStepBit = 1u << 6;
constexpr uint32_t kEnvelopeWrap = 0x10000;
constexpr int64_t kOutputDivisor = 32640;  // three channels at 255 x gain -> 32,767

int32_t gain_for(int half_db) {
  return int32_t(std::trunc(half_db_gain(half_db) * 5461.333333333333 * 256.0));
}

void compute_steps(emupsg* psg) {
  uint32_t psg_rate = psg->clock / 16;
  if (psg->quality) {
    psg->psg_time = 0;
    psg->real_step = uint32_t((1ull << 31) / psg->rate);
    psg->psg_step = psg_rate ? uint32_t((1ull << 31) / psg_rate) : 0xFFFFFFFFu;
    psg->base_increment = 1u << 24;
  } else {
    psg->base_increment =
        uint32_t(std::min<uint64_t>((uint64_t(psg->clock) << 24) / (uint64_t(psg->rate) * 16),
                                    0xFFFFFFFFull));
  }
}

void restart_envelope(emupsg* psg) {
  psg->env_counter = kEnvelopeWrap - psg->env_period;
}

void step_envelope(emupsg* psg, uint32_t ticks) {
  psg->env_counter += ticks;
  const uint32_t period = psg->env_period ? psg->env_period : 1;
  while (psg->env_counter >= kEnvelopeWrap) {
    if (!psg->env_paused) {
      psg->env_step = (psg->env_step + (psg->env_up ? 1 : -1)) & 0x3F;
      if (psg->env_step & 0x20) {
        if (psg->env_continue) {
          if (psg->env_hold != psg->env_alternate) psg->env_up = !psg->env_up;
          if (psg->env_hold) psg->env_paused = 1;
          psg->env_step = psg->env_up ? 0 : 31;
        } else {
          psg->env_step = 0;
          psg->env_paused = 1;
        }
      }
    }
    psg->env_counter -= period;
  }
}

}  // namespace

emupsg* emupsg_new(uint32_t clock, uint32_t rate) {
  auto* psg = static_cast<emupsg*>(std::calloc(1, sizeof(emupsg)));
  if (!psg) return nullptr;
  psg->volume_table = kTable16;
  psg->gain = gain_for(0);
  psg->clock = clock;
  psg->rate = rate ? rate : 44100;
  psg->quality = 0;
  compute_steps(psg);
  return psg;
}

void emupsg_delete(emupsg* psg) { std::free(psg); }

void emupsg_reset(emupsg* psg) {
  if (!psg) return;
  psg->mute_mask = 0;
  psg->base_counter = 0;
  for (int c = 0; c < 3; ++c) {
    psg->counter[c] = kToneEdgeBit;
    psg->period[c] = 0;
    psg->edge[c] = 0;
    psg->volume[c] = 0;
    psg->channel_output[c] = 0;
  }
  std::memset(psg->regs, 0, sizeof(psg->regs));
  psg->latch = 0;
  psg->noise_register = 0xFFFF;
  psg->noise_counter = kNoiseStepBit;
  psg->noise_period = 0;
  psg->env_step = 0;
  psg->env_period = 0;
  psg->env_counter = 0;
  psg->env_paused = 1;
  psg->output = 0;
}

void emupsg_set_quality(emupsg* psg, uint32_t on) {
  if (!psg) return;
  psg->quality = on;
  compute_steps(psg);
}

void emupsg_set_clock(emupsg* psg, uint32_t clock) {
  if (!psg) return;
  psg->clock = clock;
  compute_steps(psg);
}

void emupsg_set_rate(emupsg* psg, uint32_t rate) {
  if (!psg) return;
  psg->rate = rate ? rate : 44100;
  compute_steps(psg);
}

void emupsg_set_volume_mode(emupsg* psg, int mode) {
  if (psg) psg->volume_table = mode == 1 ? kTable32 : kTable16;
}

void emupsg_set_volume(emupsg* psg, int half_db) {
  if (psg) psg->gain = gain_for(half_db);
}

uint32_t emupsg_set_mask(emupsg* psg, uint32_t mask) {
  if (!psg) return 0;
  uint32_t previous = psg->mute_mask;
  psg->mute_mask = mask & 7;
  return previous;
}

void emupsg_write_io(emupsg* psg, uint32_t port, uint32_t data) {
  if (!psg) return;
  if (port & 1) {
    if (psg->latch < 16) emupsg_write_reg(psg, psg->latch, data);
  } else {
    psg->latch = data & 0x1F;
  }
}

uint8_t emupsg_read_reg(const emupsg* psg, uint32_t reg) {
  return psg && reg < 16 ? psg->regs[reg] : 0;
}

void emupsg_write_reg(emupsg* psg, uint32_t reg, uint32_t data) {
  if (!psg || reg >= 16) return;
  const uint32_t v = data & kRegMask[reg];
  psg->regs[reg] = uint8_t(v);
  switch (reg) {
    case 0: case 1: case 2: case 3: case 4: case 5: {
      uint32_t c = reg / 2;
      psg->period[c] = (psg->regs[2 * c + 1] & 0x0F) * 256u + psg->regs[2 * c];
      break;
    }
    case 6:
      psg->noise_period = (v & 0x1F) * 2;
      break;
    case 7:
      for (int c = 0; c < 3; ++c) {
        psg->tone_mask[c] = v & (1u << c);
        psg->noise_mask[c] = v & (8u << c);
      }
      break;
    case 8: case 9: case 10:
      psg->volume[reg - 8] = v * 2;
      break;
    case 11: case 12:
      psg->env_period = psg->regs[12] * 256u + psg->regs[11];
      restart_envelope(psg);
      break;
    case 13:
      psg->env_paused = 0;
      psg->env_continue = (v >> 3) & 1;
      psg->env_attack = (v >> 2) & 1;
      psg->env_alternate = (v >> 1) & 1;
      psg->env_hold = v & 1;
      psg->env_up = psg->env_attack;
      restart_envelope(psg);
      psg->env_step = psg->env_attack ? 0 : 31;
      break;
    default:
      break;
  }
}

void emupsg_update(emupsg* psg) {
  psg->base_counter += psg->base_increment;
  const uint32_t ticks = psg->base_counter >> 24;
  psg->base_counter &= 0xFFFFFF;

  step_envelope(psg, ticks);

  psg->noise_counter += ticks;
  if (psg->noise_counter & kNoiseStepBit) {
    if (psg->noise_register & 1) psg->noise_register ^= 0x24000;
    psg->noise_register >>= 1;
    psg->noise_counter -= psg->noise_period ? psg->noise_period : 2;
  }
  const uint32_t noise = psg->noise_register & 1;

  for (int c = 0; c < 3; ++c) {
    psg->counter[c] += ticks;
    if (psg->counter[c] & kToneEdgeBit) {
      if (psg->period[c] > 1) {
        psg->edge[c] = !psg->edge[c];
        psg->counter[c] -= psg->period[c];
      } else {
        psg->edge[c] = 1;
      }
    }
    if (psg->mute_mask & (1u << c)) continue;
    if ((psg->tone_mask[c] || psg->edge[c]) && (psg->noise_mask[c] || noise)) {
      const uint32_t vol = psg->volume[c];
      psg->channel_output[c] +=
          int32_t(psg->volume_table[(vol & 0x20) ? (psg->env_step & 31) : (vol & 31)]);
    }
    psg->channel_output[c] >>= 1;
  }
}

int32_t emupsg_calc(emupsg* psg) {
  if (psg->quality) {
    while (psg->psg_time < psg->real_step) {
      psg->psg_time += psg->psg_step;
      emupsg_update(psg);
    }
    psg->psg_time -= psg->real_step;
  } else {
    emupsg_update(psg);
  }
  const int64_t sum = int64_t(psg->channel_output[0]) + psg->channel_output[1] +
                      psg->channel_output[2];
  psg->output = int32_t(sum);
  return int32_t(sum * psg->gain / kOutputDivisor);
}
