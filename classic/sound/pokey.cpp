/*
 * Turns register writes into square or noise channels and sums them into the first output buffer.
 * A write recomputes a channel's divisor, volume and audible flag through recompute_channel;
 * pokey_update then steps from event to event, letting channel_event flip outputs and adjust the
 * running sum, and emits a sample whenever its clock count runs out. The channels share the
 * polynomial positions, which catch up lazily by poly_advance. A register write is heard from the
 * next pokey_update call on, so writes have to be interleaved with rendering.
 */
#include "classic/sound/pokey.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kNever = 0x7FFFFFFF;  // counter of a channel that makes no events
constexpr int32_t kPoly12Offset = 7;     // 16-bit joined divider, full clock: N + 7
constexpr int32_t kFullClockOffset = 4;  // 8-bit divider, full clock: N + 4

// Polynomial counter of n bits: the output bit is x AND 1, then
// x = ((x << left) + (x >> right) + add) AND (2^n - 1). `rand` (optional)
// receives the byte the RANDOM register shows at each step.
void build_poly(uint8_t* poly, uint8_t* rand, int bits, int left, int right, uint32_t add, int rand_shift) {
  const uint32_t mask = (1u << bits) - 1;
  const int size = int(mask);
  // The non-zero add lifts x off its zero start: with 4 bits, shifts 3 and 1 and add 4, x runs 0,
  // 4, 6, 7, 15, 3, so poly begins 0, 0, 0, 1, 1, 1. Both arrays must hold 2^n - 1 bytes.
  uint32_t x = 0;
  for (int i = 0; i < size; ++i) {
    poly[i] = uint8_t(x & 1);
    if (rand) rand[i] = uint8_t(x >> rand_shift);
    x = ((x << left) + (x >> right) + add) & mask;
  }
}

// The sum is taken in 64 bits, so a long run of clocks cannot overflow before the modulo.
int32_t advance(int32_t pos, int64_t clocks, int32_t size) { return int32_t((pos + clocks) % size); }

// Divider of a channel by the AUDCTL joins and clock selections.
int32_t channel_divisor(const pokey_chip_state* chip, int c) {
  const uint8_t ctl = chip->AUDCTL;
  const bool low_of_pair = (c & 1) == 0;
  const bool full_clock = ctl & (c < 2 ? POKEY_CH1_FULL_CLOCK : POKEY_CH3_FULL_CLOCK);
  const bool joined = ctl & (c < 2 ? POKEY_JOIN_12 : POKEY_JOIN_34);
  if (low_of_pair)
    return full_clock ? chip->AUDF[c] + kFullClockOffset : (chip->AUDF[c] + 1) * chip->clock_divider;
  if (!joined) return (chip->AUDF[c] + 1) * chip->clock_divider;
  // The high channel's AUDF is the upper byte: with 1 there and 16 in the low channel, n is 272,
  // giving 279 at full clock or 273 * clock_divider otherwise.
  const int32_t n = chip->AUDF[c] * 256 + chip->AUDF[c - 1];
  return full_clock ? n + kPoly12Offset : (n + 1) * chip->clock_divider;
}

// Channel 3 while it clocks channel 1's filter, channel 4 while it clocks
// channel 2's, stay audible at any volume.
bool is_filter_clock(const pokey_chip_state* chip, int c) {
  return (c == 2 && (chip->AUDCTL & POKEY_HIPASS_1_BY_3)) || (c == 3 && (chip->AUDCTL & POKEY_HIPASS_2_BY_4));
}

void recompute_channel(pokey_chip_state* chip, int c) {
  const uint8_t audc = chip->AUDC[c];
  const int32_t div = channel_divisor(chip, c);
  chip->divisor[c] = div;
  chip->volume[c] = (audc & POKEY_AUDC_VOLUME) * POKEY_FULL_GAIN;
  // A shorter period cuts the current count at once, while a longer one waits for the next event.
  // This also restarts a channel parked at kNever, whose counter is above its new divisor.
  if (div < chip->counter[c]) chip->counter[c] = div;
  // A pure tone above half the output rate cannot be heard as a tone: it
  // becomes its mean level.
  bool inaudible = (audc & POKEY_AUDC_VOLUME_ONLY) || (audc & POKEY_AUDC_VOLUME) == 0 ||
                   ((audc & POKEY_AUDC_PURE) && div < (chip->sample_step >> 8));
  // A filter clock must keep producing events, since channel_event clears the filtered output on
  // them.
  if (is_filter_clock(chip, c)) inaudible = false;
  if (inaudible) {
    chip->volume[c] = (audc & POKEY_AUDC_VOLUME) * POKEY_HALF_GAIN;
    chip->audible[c] = 0;
    // Output held at 1 makes pokey_update add the reduced volume as a constant level.
    chip->output[c] = 1;
    chip->counter[c] = kNever;
  } else {
    chip->audible[c] = 1;
  }
}

bool skctl_reset(const pokey_chip_state* chip) { return (chip->SKCTL & 3) == 0; }

// One divider event of channel c; answers the change of the mix sum.
int32_t channel_event(pokey_chip_state* chip, int c) {
  chip->counter[c] = chip->audible[c] ? chip->divisor[c] : kNever;
  // Clocks gathered since the last event of whichever channel; the noise positions must catch up
  // before they are sampled below.
  const int32_t adv = chip->poly_advance;
  chip->pos4 = advance(chip->pos4, adv, POKEY_POLY4_SIZE);
  chip->pos5 = advance(chip->pos5, adv, POKEY_POLY5_SIZE);
  chip->pos9 = advance(chip->pos9, adv, POKEY_POLY9_SIZE);
  chip->pos17 = advance(chip->pos17, adv, POKEY_POLY17_SIZE);
  chip->poly_advance = 0;

  int32_t delta = 0;
  const uint8_t audc = chip->AUDC[c];
  if ((audc & POKEY_AUDC_NO_POLY5) || chip->poly5[chip->pos5]) {
    bool toggle = true;
    if (!(audc & POKEY_AUDC_PURE)) {
      const uint8_t noise = (audc & POKEY_AUDC_POLY4)        ? chip->poly4[chip->pos4]
                            : (chip->AUDCTL & POKEY_POLY9) ? chip->poly9[chip->pos9]
                                                           : chip->poly17[chip->pos17];
      // Flips only when the output differs from the noise bit, so it ends up equal to it: output 0
      // with noise 1 becomes 1, output 1 with noise 1 stays.
      toggle = chip->output[c] == (noise ^ 1);
    }
    if (toggle) {
      chip->output[c] ^= 1;
      if (chip->audible[c] && !chip->mute[c]) delta += chip->output[c] ? chip->volume[c] : -chip->volume[c];
    }
  }
  // High-pass: each event of the clocking channel resets the filtered one.
  if (is_filter_clock(chip, c)) {
    const int f = c - 2;
    if (chip->output[f]) {
      chip->output[f] = 0;
      if (!chip->mute[f]) delta -= chip->volume[f];
    }
  }
  return delta;
}

}  // namespace

pokey_chip_state* pokey_create(uint32_t clock, int32_t rate, const pokey_callbacks* callbacks) {
  auto* chip = static_cast<pokey_chip_state*>(std::calloc(1, sizeof(pokey_chip_state)));
  if (!chip) return nullptr;
  if (callbacks) chip->callbacks = *callbacks;
  build_poly(chip->poly4, nullptr, 4, 3, 1, 0x4, 0);
  build_poly(chip->poly5, nullptr, 5, 3, 2, 0x8, 0);
  build_poly(chip->poly9, chip->rand9, 9, 8, 1, 0x180, 0);
  build_poly(chip->poly17, chip->rand17, 17, 16, 1, 0x1C000, 6);
  // Clocks per sample with 8 fractional bits: 1,800,000 Hz at 48,000 gives 9600, or 37.5 clocks. A
  // rate of 0 or less gives step 0, and no clocks then pass between samples.
  chip->sample_step = rate > 0 ? int32_t(int64_t(clock) * 256 / rate) : 0;
  for (int32_t& d : chip->divisor) d = 4;
  chip->clock_divider = POKEY_DIV_64K;
  chip->KBCODE = 9;
  chip->SKCTL = 3;
  return chip;
}

void pokey_reset(pokey_chip_state* chip) {
  if (!chip) return;
  for (int c = 0; c < POKEY_CHANNELS; ++c) {
    chip->counter[c] = 0;
    chip->volume[c] = 0;
    chip->divisor[c] = 4;
    chip->output[c] = 0;
    chip->audible[c] = 0;
  }
  chip->sample_fraction = chip->sample_clocks = 0;
  chip->poly_advance = 0;
  chip->pos4 = chip->pos5 = chip->pos9 = chip->pos17 = 0;
  chip->rand_pos9 = chip->rand_pos17 = 0;
  chip->clock_divider = POKEY_DIV_64K;
}

void pokey_write(pokey_chip_state* chip, int offset, uint8_t data) {
  if (!chip) return;
  offset &= 15;
  if (offset <= POKEY_AUDC4) {
    // Even offsets address AUDF and odd ones AUDC, so offset 5 is AUDC[2].
    const int c = offset >> 1;
    uint8_t& reg = (offset & 1) ? chip->AUDC[c] : chip->AUDF[c];
    if (reg == data) return;
    reg = data;
    recompute_channel(chip, c);
    // The low divider of a joined pair is part of the high channel's.
    if (!(offset & 1) && (c & 1) == 0 && (chip->AUDCTL & (c == 0 ? POKEY_JOIN_12 : POKEY_JOIN_34)))
      recompute_channel(chip, c + 1);
    return;
  }
  switch (offset) {
    case POKEY_AUDCTL:
      if (chip->AUDCTL == data) return;
      chip->AUDCTL = data;
      chip->clock_divider = (data & POKEY_CLOCK_15K) ? POKEY_DIV_15K : POKEY_DIV_64K;
      // Joins, clock choices and filter bits span channels, so all are redone; clock_divider must
      // be set first because channel_divisor reads it.
      for (int c = 0; c < POKEY_CHANNELS; ++c) recompute_channel(chip, c);
      break;
    case POKEY_SKREST: chip->SKSTAT &= 0x1F; break;
    case POKEY_SEROUT:
      if (chip->callbacks.serout_write) chip->callbacks.serout_write(offset, data);
      chip->SKSTAT |= 0x02;
      break;
    case POKEY_IRQEN:
      chip->IRQEN = data;
      // Bits disabled in IRQEN are dropped from IRQST as well; pokey_read returns IRQST inverted.
      chip->IRQST &= data;
      break;
    case POKEY_SKCTL:
      if (chip->SKCTL == data) return;
      chip->SKCTL = data;
      if ((data & 3) == 0) {
        pokey_write(chip, POKEY_IRQEN, 0);
        pokey_write(chip, POKEY_SKREST, 0);
      }
      break;
    default: break;  // 9, 11 and 12 are ignored
  }
}

uint8_t pokey_read(pokey_chip_state* chip, int offset) {
  if (!chip) return 0;
  switch (offset & 15) {
    case POKEY_AUDCTL:
      if (skctl_reset(chip)) return 0;
      return chip->callbacks.allpot_read ? chip->callbacks.allpot_read() : chip->ALLPOT;
    case POKEY_KBCODE: return chip->KBCODE;
    case POKEY_SKREST:
      if (skctl_reset(chip)) {
        // Position 0 holds the byte build_poly took from x = 0, so the read gives 0xFF while SKCTL
        // holds the reset.
        chip->rand_pos9 = chip->rand_pos17 = 0;
      } else {
        chip->rand_pos9 %= POKEY_POLY9_SIZE;
        chip->rand_pos17 %= POKEY_POLY17_SIZE;
      }
      chip->RANDOM = (chip->AUDCTL & POKEY_POLY9) ? chip->rand9[chip->rand_pos9] : chip->rand17[chip->rand_pos17];
      return chip->RANDOM ^ 0xFF;
    case POKEY_SEROUT: return chip->SERIN;
    case POKEY_IRQEN: return chip->IRQST ^ 0xFF;
    case POKEY_SKCTL: return chip->SKSTAT ^ 0xFF;
    default: return 0;
  }
}

void pokey_set_mute_mask(pokey_chip_state* chip, uint32_t mask) {
  if (!chip) return;
  for (int c = 0; c < POKEY_CHANNELS; ++c) chip->mute[c] = (mask >> c) & 1;
}

void pokey_update(pokey_chip_state* chip, int32_t** buffers, int samples) {
  if (!chip || !buffers || !buffers[0]) return;
  int32_t* out = buffers[0];
  // Rebuilt from outputs and volumes on entry, so register and mute changes since the last call
  // count; afterwards only channel_event deltas alter it.
  int32_t sum = 0;
  for (int c = 0; c < POKEY_CHANNELS; ++c)
    if (chip->output[c] && !chip->mute[c]) sum += chip->volume[c];

  int64_t elapsed = 0;
  while (samples > 0) {
    // The next event: the smallest counter below the sample instant (the
    // lowest channel on ties), else the sample itself.
    int event = -1;
    uint32_t clocks = chip->sample_clocks;
    for (int c = 0; c < POKEY_CHANNELS; ++c) {
      // The strict comparison lets the sample go first on a tie; the event then follows with zero
      // clocks elapsed.
      if (uint32_t(chip->counter[c]) < clocks) {
        clocks = uint32_t(chip->counter[c]);
        event = c;
      }
    }
    // Subtracting the smallest count leaves no counter below zero, which the unsigned comparison
    // above relies on.
    for (int32_t& counter : chip->counter) counter -= int32_t(clocks);
    chip->sample_clocks -= clocks;
    chip->poly_advance += int32_t(clocks);
    elapsed += clocks;
    if (event >= 0) {
      sum += channel_event(chip, event);
      continue;
    }
    *out++ = sum < 0x7FFF ? sum : 0x7FFF;
    --samples;
    // The carried fraction varies the spacing: from 0, a step of 9600 yields 37 clocks, then 38,
    // then 37.
    chip->sample_fraction += uint32_t(chip->sample_step);
    if (chip->sample_fraction > 255) {
      chip->sample_clocks = chip->sample_fraction >> 8;
      chip->sample_fraction &= 0xFF;
    } else {
      chip->sample_clocks = 0;
    }
  }
  // The RANDOM positions take the whole call's clocks at once, so reads between two updates see no
  // movement.
  if (!skctl_reset(chip)) {
    chip->rand_pos9 = advance(chip->rand_pos9, elapsed, POKEY_POLY9_SIZE);
    chip->rand_pos17 = advance(chip->rand_pos17, elapsed, POKEY_POLY17_SIZE);
  }
}
