/*
 * Records which heap blocks and stream callbacks belong to each chip type, plus a few
 * sample-memory regions, in one object shared by the whole process. chip_mem_alloc and
 * chip_stream_register take no type argument: they file under the index last given to
 * chip_set_index, so that call has to come first. Lookups and releases name the type themselves.
 * Types and slots out of range are turned away before they can index an array.
 */
#include "classic/sound/sound_core.h"

#include <cstdlib>
#include <vector>

namespace {

// Contexts hold a pointer to this value, so it needs static storage.
constexpr float kFramePeriod = 1.0f / 60.0f;

struct StreamSlot {
  void* param = nullptr;
  chip_stream_update_fn callback = nullptr;
};

struct Region {
  const void* base = nullptr;
  uint64_t size = 0;
};

struct Layer {
  chip_context context{44100, &kFramePeriod};
  std::vector<void*> blocks[CHIP_TYPE_COUNT];
  bool lists_valid = false;
  int32_t current_index = 0;
  StreamSlot streams[CHIP_TYPE_COUNT][CHIP_STREAM_SLOTS];
  Region regions[CHIP_REGION_SLOTS];
};

Layer& layer() {
  static Layer l;
  return l;
}

bool valid_type(int32_t type) { return type >= 0 && type < CHIP_TYPE_COUNT; }
bool valid_slot(int slot) { return slot >= 0 && slot < CHIP_STREAM_SLOTS; }
bool valid_region(int slot) { return slot >= 0 && slot < CHIP_REGION_SLOTS; }

}  // namespace

const chip_context* chip_start_context(int32_t sample_rate) {
  Layer& l = layer();
  l.context.sample_rate = sample_rate;
  l.context.frame_period = &kFramePeriod;
  if (!l.lists_valid) {
    // The records are dropped; the blocks themselves were freed by the
    // release that cleared the flag.
    for (auto& list : l.blocks) list.clear();
    l.lists_valid = true;
  }
  return &l.context;
}

const chip_context* chip_current_context() { return &layer().context; }

// The value is stored unchecked; chip_mem_alloc and chip_stream_register test its range when they
// use it.
void chip_set_index(int32_t type) { layer().current_index = type; }
int32_t chip_current_index() { return layer().current_index; }

void* chip_mem_alloc(size_t size) {
  Layer& l = layer();
  // A size of 0 still asks for one byte, so a null result means that the allocation failed.
  void* block = std::calloc(1, size ? size : 1);
  if (block && valid_type(l.current_index)) l.blocks[l.current_index].push_back(block);
  return block;
}

void chip_mem_free(void* block) {
  if (!block) return;
  for (auto& list : layer().blocks) {
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (*it != block) continue;
      list.erase(it);
      std::free(block);
      return;
    }
  }
}

void chip_stream_unregister(int32_t type, void* token) {
  if (!valid_type(type)) return;
  for (auto& slot : layer().streams[type]) {
    if (slot.param == token) slot = StreamSlot{};
  }
}

void chip_mem_release_all(int32_t type, void* token) {
  if (!valid_type(type)) return;
  Layer& l = layer();
  // The token's slots are cleared first, so none of them still holds it once the blocks are freed.
  chip_stream_unregister(type, token);
  for (void* block : l.blocks[type]) std::free(block);
  l.blocks[type].clear();
  l.lists_valid = false;
}

size_t chip_mem_block_count(int32_t type) {
  return valid_type(type) ? layer().blocks[type].size() : 0;
}

void* chip_stream_register(int, int, int, void* param, chip_stream_update_fn callback) {
  Layer& l = layer();
  if (!valid_type(l.current_index) || !param) return nullptr;
  for (auto& slot : l.streams[l.current_index]) {
    // A null parameter is what marks a slot as free, which is why null is refused above. Slots
    // fill from 0 upward, and a cleared one is taken again.
    if (!slot.param) {
      slot.param = param;
      slot.callback = callback;
      break;
    }
  }
  return nullptr;
}

void* chip_token(int32_t type, int slot) {
  if (!valid_type(type) || !valid_slot(slot)) return nullptr;
  return layer().streams[type][slot].param;
}

chip_stream_update_fn chip_stream_callback(int32_t type, int slot) {
  if (!valid_type(type) || !valid_slot(slot)) return nullptr;
  return layer().streams[type][slot].callback;
}

void chip_region_set(int slot, const void* base, uint64_t size) {
  if (!valid_region(slot)) return;
  layer().regions[slot] = Region{base, size};
}

void chip_region_set_base(int slot, const void* base) {
  // The recorded size stays as it was; chip_region_set replaces both.
  if (valid_region(slot)) layer().regions[slot].base = base;
}

const void* chip_region_base(int slot) {
  return valid_region(slot) ? layer().regions[slot].base : nullptr;
}

uint64_t chip_region_size(int slot) { return valid_region(slot) ? layer().regions[slot].size : 0; }

void sound_core_free(void* state) { std::free(state); }

void sound_set_info_noop(void*, uint32_t, sound_info_value*) {}
