// Host layer for the classic C-style sound cores: output-rate context,
// per-chip-type allocation lists, sample-memory region slots, stream
// registration and the sound-info entry through which a core hands out its
// start, stop and reset functions and its descriptive texts.
//
// Everything here is process-wide and serves one driver at a time: a
// driver's chip front ends start their cores, the sound thread renders them
// and the driver's deletion releases them. No locks; starts and releases run
// under the sound task's mixing lock.
#pragma once

#include <cstddef>
#include <cstdint>

// Chip-type indices under which a core's memory and streams are recorded.
enum chip_type : int32_t {
  CHIP_TYPE_NONE = 0,
  CHIP_TYPE_ES5505 = 1,
  CHIP_TYPE_ES5506 = 2,
  CHIP_TYPE_AY8910 = 3,
  CHIP_TYPE_SCSP = 4,
  CHIP_TYPE_RF5C400 = 5,
  CHIP_TYPE_YMZ280B = 6,
  CHIP_TYPE_YMF278B = 7,
};
constexpr int CHIP_TYPE_COUNT = 8;
constexpr int CHIP_STREAM_SLOTS = 8;
constexpr int CHIP_REGION_SLOTS = 4;

struct chip_context {
  int32_t sample_rate;        // output samples per second
  const float* frame_period;  // 1/60 s; kept for cores that take a frame time
};

// Render callback a core registers: (chip state, stream number, output
// buffers of signed 32-bit samples, sample count).
using chip_stream_update_fn = void (*)(void* state, int stream, int32_t** outputs, int samples);

// Takes sample_rate, the output rate (Hz) the cores render at, and, after a
// release (or at the first use), empties all allocation lists. Returns the
// context.
const chip_context* chip_start_context(int32_t sample_rate);
// The context without touching the lists (what a core's start reads).
const chip_context* chip_current_context();

void chip_set_index(int32_t type);
int32_t chip_current_index();

// Heap block recorded in the list of the current chip index. Zero-filled.
void* chip_mem_alloc(size_t size);
// Clears the stream slots of `type` whose parameter is `token`, frees every
// block recorded for `type` and clears the lists-valid flag.
void chip_mem_release_all(int32_t type, void* token);
// Frees one block taken with chip_mem_alloc and drops its record, so that a
// later release of its type does not free it again. Nothing for null or a
// block the lists do not hold.
void chip_mem_free(void* block);
// Number of blocks currently recorded for a type (diagnostics and tests).
size_t chip_mem_block_count(int32_t type);

// Stores (parameter, callback) in the first free slot of the current index;
// nothing when all eight are taken. Always answers a null handle.
void* chip_stream_register(int inputs, int outputs, int sample_rate, void* param,
                           chip_stream_update_fn callback);
// Clears the stream slots of `type` whose parameter is `token`, leaving the
// type's blocks allocated (for an owner that keeps other instances of the
// type running).
void chip_stream_unregister(int32_t type, void* token);
void* chip_token(int32_t type, int slot);
chip_stream_update_fn chip_stream_callback(int32_t type, int slot);

void chip_region_set(int slot, const void* base, uint64_t size);
void chip_region_set_base(int slot, const void* base);
const void* chip_region_base(int slot);
uint64_t chip_region_size(int slot);

// Frees a state that a core took from the C heap directly.
void sound_core_free(void* state);

// Sound-info protocol. The caller zeroes the cell, calls the entry with a
// null token and a code, and uses what the cell received.
enum : uint32_t {
  SOUND_INFO_SET_INFO = 0x10000,
  SOUND_INFO_START = 0x10001,
  SOUND_INFO_STOP = 0x10002,
  SOUND_INFO_RESET = 0x10003,
  SOUND_INFO_NAME = 0x20000,
  SOUND_INFO_FAMILY = 0x20001,
  SOUND_INFO_VERSION = 0x20002,
  SOUND_INFO_SOURCE_FILE = 0x20003,
  SOUND_INFO_CREDITS = 0x20004,
};

union sound_info_value {
  uint64_t raw;
  void* ptr;
  const char* text;
  void (*fn)();
};
using sound_info_fn = void (*)(void* token, uint32_t code, sound_info_value* out);
using sound_start_fn = void* (*)(int instance, uint32_t clock, const void* config);
using sound_stop_fn = void (*)(void* token);
using sound_reset_fn = void (*)(void* token);
using sound_set_info_fn = void (*)(void* token, uint32_t code, sound_info_value* value);

// A set-info function that does nothing, shared by the cores' info entries.
void sound_set_info_noop(void* token, uint32_t code, sound_info_value* value);

// Helpers for a core's info entry: store a function or a text in the cell.
template <typename F>
inline void sound_info_put_fn(sound_info_value* out, F fn) {
  out->fn = reinterpret_cast<void (*)()>(fn);
}
inline void sound_info_put_text(sound_info_value* out, const char* text) { out->text = text; }
// And for the caller: read a function of the expected type back.
template <typename F>
inline F sound_info_get_fn(const sound_info_value& v) {
  return reinterpret_cast<F>(v.fn);
}
