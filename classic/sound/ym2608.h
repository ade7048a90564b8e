// YM2608 (OPNA) core: six FM channels with LFO and stereo panning, the
// six-voice ADPCM-A rhythm section playing the 8 KB internal sample ROM, and
// the delta-T ADPCM unit on the second port. After reset the chip runs in
// 3-channel (OPN-compatible) mode until register 0x29 bit 7 is set. The SSG
// is left to the front end through the optional SSG callbacks.
#pragma once

#include <cstdint>

#include "classic/sound/deltat.h"
#include "classic/sound/opn.h"

constexpr uint32_t YM2608_RHYTHM_ROM_SIZE = 0x2000;

// One rhythm (ADPCM-A) voice.
struct adpcma_channel {
  uint8_t playing;
  uint8_t end_flag_mask;  // 0 on this chip
  uint8_t now_data;
  uint32_t now_addr;  // nibble address
  uint32_t now_step;  // 16.16
  uint32_t step;
  uint32_t start, end;  // byte addresses
  uint8_t IL;
  int32_t acc;        // 12-bit signed
  int32_t adpcmx;     // step index 0-768 in steps of 16
  int32_t adpcml;     // output
  int8_t vol_mul;
  uint8_t vol_shift;
  int32_t* pan;
  float clock_divisor;
};

struct ym2608_state {
  uint8_t registers[512];
  opn_state opn;
  // bits 0-5 FM channels, bit 9 delta-T, bits 10-15 rhythm BD SD TOP HH TOM RIM
  int32_t mute_mask;
  uint16_t volume[3];  // FM, rhythm, delta-T; 256 = unity
  opn_channel ch[6];
  uint8_t addr_a1;
  const uint8_t* rhythm_rom;
  uint32_t rhythm_rom_size;
  uint8_t adpcm_tl;
  adpcma_channel adpcm[6];
  uint32_t adpcmreg[0x30];
  uint8_t adpcm_arrived;
  deltat_state deltat;
  uint8_t flagmask;
  uint8_t irqmask;
};

enum { YM2608_VOLUME_FM = 0, YM2608_VOLUME_RHYTHM = 1, YM2608_VOLUME_ADPCM = 2 };

ym2608_state* ym2608_init(int clock, int rate, const uint8_t* rhythm_rom, uint8_t* deltat_memory,
                          uint32_t deltat_memory_size, opn_timer_handler timer_handler,
                          opn_irq_handler irq_handler, const ssg_callbacks* ssg);
void ym2608_reset(ym2608_state* chip);
int ym2608_write(ym2608_state* chip, int port, int value);
uint8_t ym2608_read(ym2608_state* chip, int port);
int ym2608_timer_over(ym2608_state* chip, int timer);
// outputs[0] left, outputs[1] right.
void ym2608_update(ym2608_state* chip, int32_t** outputs, int count);
void opn_set_mute_mask(ym2608_state* chip, int32_t mask);
void ym2608_set_volume(ym2608_state* chip, int part, int level);

void ym2608_deltat_status_set(void* chip, uint8_t bits);
void ym2608_deltat_status_reset(void* chip, uint8_t bits);
