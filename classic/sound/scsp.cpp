// SCSP core: the sound-info entry, start and reset.
#include "classic/sound/scsp.h"

#include <cstring>

namespace {

// A counter of 0 would be a valid count, so the timers are stopped with the expired mark instead.
// Clearing the DMA block also drops its busy flag.
void scsp_clear_timers_and_dma(scsp_chip_state* chip) {
  for (uint32_t& c : chip->timers.counter) c = SCSP_TIMER_EXPIRED;
  std::memset(&chip->dma, 0, sizeof(chip->dma));
}

void scsp_release_all_slots(scsp_chip_state* chip) {
  for (scsp_slot_state& slot : chip->slots) {
    std::memset(&slot, 0, sizeof(slot));
    // The memset leaves state 0, which is SCSP_ATTACK, so the release stage has to be set after
    // it.
    slot.eg.state = SCSP_RELEASE;
    slot.active = 0;
  }
}

}  // namespace

void scsp_info(void*, uint32_t code, sound_info_value* out) {
  switch (code) {
    case SOUND_INFO_SET_INFO: sound_info_put_fn(out, &sound_set_info_noop); break;
    case SOUND_INFO_START: sound_info_put_fn(out, &scsp_start); break;
    case SOUND_INFO_RESET: sound_info_put_fn(out, &scsp_reset); break;
    case SOUND_INFO_NAME: sound_info_put_text(out, "SCSP"); break;
    case SOUND_INFO_FAMILY: sound_info_put_text(out, "Sega/Yamaha custom"); break;
    case SOUND_INFO_VERSION: sound_info_put_text(out, "2.1.1"); break;
    case SOUND_INFO_SOURCE_FILE: sound_info_put_text(out, "classic\\sound\\scsp"); break;
    case SOUND_INFO_CREDITS:
      sound_info_put_text(out, "SCSP slots, effect DSP, timers and DMA from the YMF292 documentation");
      break;
    default: break;
  }
}

// Returns null if the allocation fails. Without a config the chip still starts, but with no RAM,
// zero RAM sizes and no interrupt callback.
void* scsp_start(int index, uint32_t, const void* config) {
  auto* chip = static_cast<scsp_chip_state*>(chip_mem_alloc(sizeof(scsp_chip_state)));
  if (!chip) return nullptr;
  std::memset(chip, 0, sizeof(*chip));
  const auto* cfg = static_cast<const scsp_start_config*>(config);
  chip->master = index == 0;
  scsp_effect_init(&chip->dsp);

  if (cfg) {
    // The driver owns the RAM and lends it writable; the layer keeps its
    // base as a plain pointer.
    auto* base = static_cast<uint8_t*>(const_cast<void*>(chip_region_base(cfg->region)));
    const uint64_t size = chip_region_size(cfg->region);
    // A negative offset counts as 0. One at or past the region's end leaves the slots without RAM,
    // while the DSP still gets its view.
    const uint64_t offset = cfg->offset > 0 ? uint64_t(cfg->offset) : 0;
    if (base && offset < size) {
      chip->ram = reinterpret_cast<uint16_t*>(base + offset);
      // In a 0x80000-byte region with offset 0x60000, the slots may read 0x20000 bytes.
      const uint64_t bytes = size - offset;
      chip->ram_bytes = uint32_t(bytes < SCSP_ADDRESS_SPACE ? bytes : SCSP_ADDRESS_SPACE);
    }
    if (base) {
      // The DSP addresses the region from its base, without the slots' offset, and its limit
      // counts words, not bytes.
      chip->dsp.ram = reinterpret_cast<uint16_t*>(base);
      const uint64_t words = size / 2;
      chip->dsp.ram_words = uint32_t(words < SCSP_DSP_ADDRESS_LIMIT ? words : SCSP_DSP_ADDRESS_LIMIT);
    }
    chip->irq = cfg->irq;
  }

  scsp_build_tables(chip);
  scsp_release_all_slots(chip);
  chip->common[0x20 / 2] = 0;  // interrupt pending
  scsp_clear_timers_and_dma(chip);
  chip_stream_register(0, 2, SCSP_RATE, chip, &scsp_update_stream);
  chip->mute_mask = 0;
  return chip;
}

// Returns a running chip to silence without a new start: the RAM pointers, tables, interrupt
// callback, mute mask and sample byte order stay as they are. The bytes in the MIDI FIFO also
// remain; just its two positions go back to 0.
void scsp_reset_chip(scsp_chip_state* chip) {
  chip->dsp.ring_length = 0x8000;
  chip->dsp.stopped = 1;
  chip->level_timer_a = chip->level_timer_bc = chip->level_midi = 0;
  chip->midi.write_position = chip->midi.read_position = 0;
  scsp_release_all_slots(chip);
  chip->common[0x20 / 2] = 0;
  std::memset(chip->stack, 0, sizeof(chip->stack));
  chip->stack_position = 0;
  scsp_clear_timers_and_dma(chip);
}

void scsp_reset(void* state) {
  if (state) scsp_reset_chip(static_cast<scsp_chip_state*>(state));
}

// Call this after the start, which clears the setting; a reset keeps it.
void scsp_set_big_endian_ram(void* state, int big_endian) {
  if (state) static_cast<scsp_chip_state*>(state)->ram_big_endian = big_endian ? 1 : 0;
}

// A start clears the mask, but a reset does not, so muted slots stay muted across it.
void scsp_set_mute_mask(void* state, uint32_t mask) {
  if (state) static_cast<scsp_chip_state*>(state)->mute_mask = mask;
}
