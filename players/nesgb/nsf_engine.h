// The NES and Game Boy music engine: one process-wide module (no object, no
// lock of its own) that runs an NSF, GBS or GBR image's own music program on
// an emulated processor and renders the emulated sound devices sample by
// sample.
//
// This header is the engine's frame: the handler records through which the
// processor runner and the sound devices hook themselves in, the render loop
// with its DC-cut stage, the volume dispatch, reset and terminate sequencing,
// the shared song information, the log/linear level tables and `nsf_load`,
// which empties the engine and hands an image to the NSF or Game Boy loader.
//
// Callers serialise every call (the chip classes take their own lock). The
// calling order the chip classes follow:
//   1. nsf_load, nsf_set_frequency, then the devices' write hooks and options;
//   2. song start: nsf_set_song (n + 1), nsf_reset, nsf_set_volumes,
//      nsf_set_channels, mute masks;
//   3. each render: nsf_set_clock (player speed), nsf_render;
//   4. stop: nsf_reset;
//   5. destruction: nsf_terminate, write hooks set to null.
//
// Samples inside the engine are signed 32-bit with full scale at +-2^23.
#pragma once

#include <cstdint>

// ---- Handler records (static tables owned by the module that registers them;
// each table ends with a record whose operation in force is null; the engine
// links records through their own link field and never copies or frees them).

// Flags of a sound handler.
inline constexpr uint32_t NSF_SOUND_ONLY = 1;  // skipped when rendering without a buffer
inline constexpr uint32_t NSF_STEREO = 2;      // stereo operation used at 2 channels

struct NsfSoundHandler {
  uint32_t flags;
  int32_t (*mono)();                  // the device's next sample
  void (*stereo)(int32_t acc[2]);     // adds the next left and right samples
  NsfSoundHandler* link;
};

// Volume kinds: the index into NsfVolumes that a handler receives.
enum NsfVolumeKind : int {
  NSF_VOLUME_APU = 0,
  NSF_VOLUME_VRC6 = 1,
  NSF_VOLUME_VRC7 = 2,
  NSF_VOLUME_FDS = 3,
  NSF_VOLUME_MMC5 = 4,
  NSF_VOLUME_N163 = 5,
  NSF_VOLUME_SUNSOFT5B = 6,
  NSF_VOLUME_DMG = 10,  // outside 0-6: always receives 0
};

struct NsfVolumeHandler {
  void (*operation)(uint32_t value);
  int kind;
  NsfVolumeHandler* link;
};

// Reset priorities in use: 4 bank set-up, 8 sound devices, 12 song start.
inline constexpr int NSF_RESET_PRIORITIES = 16;
inline constexpr int NSF_PRIORITY_BANKS = 4;
inline constexpr int NSF_PRIORITY_DEVICES = 8;
inline constexpr int NSF_PRIORITY_SONG = 12;

struct NsfResetHandler {
  int priority;  // below 0 or 16 and above run as 15
  void (*operation)();
  NsfResetHandler* link;
};

// Registered one record at a time.
struct NsfTerminateHandler {
  void (*operation)();
  NsfTerminateHandler* link;
};

// Per-device volume values, indexed by NsfVolumeKind 0-6; what a value means
// belongs to the device that receives it.
struct NsfVolumes {
  uint32_t value[7];
};

// Told of every register write of a device: (register index, value, user).
using NsfWriteHook = void (*)(uint32_t index, uint32_t value, void* user);

// Expansion-sound bits of an NSF image (device flags); 0 for Game Boy images.
inline constexpr int NSF_DEVICE_VRC6 = 1;
inline constexpr int NSF_DEVICE_VRC7 = 2;
inline constexpr int NSF_DEVICE_FDS = 4;
inline constexpr int NSF_DEVICE_MMC5 = 8;
inline constexpr int NSF_DEVICE_N163 = 16;
inline constexpr int NSF_DEVICE_SUNSOFT5B = 32;

// Results of the loaders.
inline constexpr int NSF_LOAD_OK = 0;
inline constexpr int NSF_LOAD_NO_MEMORY = 1;
inline constexpr int NSF_LOAD_BAD_FORMAT = 2;

// ---- load.cpp

// Empties the engine and loads the image: "NESM" 0x1A goes to the NSF loader,
// "GBS" or "GBRF" to the Game Boy loader. 0 success, 1 out of memory, 2 bad
// format (under 8 bytes, an unknown signature, or the loader's own verdict).
// After a failure the engine is empty: no handler of any kind is left.
int nsf_load(const uint8_t* image, uint32_t size);

// ---- engine.cpp: output, registries, render, volumes, reset, terminate, song

// Output rate in Hz; also sets the DC-cut constant K = max(1, rate / 3000).
void nsf_set_frequency(uint32_t rate);
uint32_t nsf_get_frequency();
// 1 (mono) or 2 (interleaved stereo).
void nsf_set_channels(int count);
int nsf_get_channels();

// Renders `frames` frames into `buffer` (16-bit, interleaved when stereo), or
// runs the handlers without writing anything when `buffer` is null.
void nsf_render(int16_t* buffer, uint32_t frames);
// The DC-cut stage's estimate lives for the process. A song start
// (nsf_begin_song) sets it from the first frame rendered into a buffer, so
// the song's first sample is 0 and its resting level never steps out; this
// sets it to 0 and drops a pending seed.
void nsf_clear_dc_cut();

void nsf_set_volumes(const NsfVolumes* volumes);
// Every reset handler, priorities 0 to 15, each list in registration order.
void nsf_reset();
// Step 2 of the calling order above for song `song` (1-based): the song, the
// reset, the volumes (copied) and the channel count; the DC cut is seeded
// from the song's first frame.
void nsf_begin_song(int song, const NsfVolumes& volumes, int channels);
// Every terminate handler (newest first), then empties the terminate list
// and the reset lists; the sound and volume lists stay until the next load.
void nsf_terminate();

void nsf_add_sound_handlers(NsfSoundHandler* table);
void nsf_clear_sound_handlers();  // also empties the volume handler list
void nsf_add_volume_handlers(NsfVolumeHandler* table);
void nsf_add_reset_handlers(NsfResetHandler* table);
void nsf_clear_reset_handlers();  // also empties the terminate list; calls nothing
void nsf_add_terminate_handler(NsfTerminateHandler* record);

// Song information (1-based songs).
void nsf_set_song(int song);  // clamped to the song count when non-zero; 0 becomes 1
int nsf_get_song();
void nsf_set_song_count(int count);
int nsf_get_song_count();
void nsf_set_start_song(int song);
int nsf_get_start_song();
void nsf_set_device_flags(int flags);
int nsf_get_device_flags();
void nsf_set_init_address(int address);
int nsf_get_init_address();
void nsf_set_play_address(int address);
int nsf_get_play_address();

// ---- log_tables.cpp: levels in a log domain of 1/8192 octave per unit, bit 0
// the sign. The linear table: 4096 entries, trunc(2^30 / 2^(j / 4096)).

inline constexpr int NSF_LINEAR_ENTRIES = 4096;

// Builds the shared tables (once per process).
void nsf_init_log_tables();
// The log value of i x 2^22 for i in -256..256 (entry 0 stands for silence,
// 15 octaves down).
uint32_t nsf_to_log(int i);
// The linear value of log value a lowered by b whole octaves; 0 from 30
// octaves down.
int32_t nsf_from_log(uint32_t a, uint32_t b);

// n / d toward zero (d > 0), in 32 bits when n fits them: the per-sample
// averages and the DC cut divide numbers that nearly always do.
inline int64_t nsf_divide(int64_t n, int64_t d) {
  if (n == int32_t(n) && d == int32_t(d)) return int32_t(n) / int32_t(d);
  return n / d;
}

// The Game Boy sound unit's own copy: the same linear table and a log table
// of 129 entries standing for i x 2^23. Reference-counted under a process-wide
// lock: the first acquire builds it, the last release frees it.
struct NsfLogTables {
  int32_t linear[NSF_LINEAR_ENTRIES];
  uint32_t log[129];
};
const NsfLogTables* nsf_acquire_log_tables();  // null when out of memory
void nsf_release_log_tables(const NsfLogTables* tables);
