// The engine frame: handler registries, the per-sample render loop with its
// DC-cut stage, volume dispatch, reset and terminate sequencing and the song
// information shared by the NES and Game Boy sides.
#include <algorithm>
#include <iterator>

#include "players/nesgb/nsf_engine.h"

namespace {

struct SongInfo {
  int count = 0;
  int start = 0;
  int current = 0;
  int device_flags = 0;
  int init_address = 0;
  int play_address = 0;
};

// Division by the DC cut's divisor as a multiply and a shift: exact for
// every numerator below 2^34 in size (the multiplier is 2^(34 + l) / d
// rounded up, d at most 2^l), the larger ones divided.
struct Reciprocal {
  int64_t divisor;
  uint64_t multiplier;
  int shift;
};
constexpr int kReciprocalBits = 34;

constexpr Reciprocal reciprocal_of(int64_t divisor) {
  int l = 0;
  while ((int64_t(1) << l) < divisor) ++l;
  const unsigned __int128 power = static_cast<unsigned __int128>(1) << (kReciprocalBits + l);
  const auto d = static_cast<unsigned __int128>(divisor);
  return {divisor, static_cast<uint64_t>((power + d - 1) / d), kReciprocalBits + l};
}

[[gnu::always_inline]] inline int64_t divide(int64_t n, const Reciprocal& r) {
  const uint64_t size = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  if (size >> kReciprocalBits) return n / r.divisor;
  const auto q = static_cast<int64_t>((static_cast<unsigned __int128>(size) * r.multiplier) >> r.shift);
  return n < 0 ? -q : q;
}

struct Engine {
  int channels = 1;
  uint32_t rate = 44100;
  int32_t dc_k = 14;  // rate / 3000, at least 1
  Reciprocal dc_divisor = reciprocal_of(14 * 64);  // dc_k x 64
  int32_t dc_state[2] = {0, 0};
  // Set at each song start: the first frame written puts the estimate on
  // that frame's level, so a title starts from the engine's resting level
  // rather than stepping from the middle of the range to it.
  bool dc_seed_pending = false;

  NsfSoundHandler* sound = nullptr;  // render order
  NsfVolumeHandler* volume = nullptr;
  NsfResetHandler* reset[NSF_RESET_PRIORITIES] = {};
  NsfTerminateHandler* terminate = nullptr;

  SongInfo song;
};

Engine engine;

// The operation a sound record renders with at the engine's channel count.
bool sound_record_ends(const NsfSoundHandler& h) {
  return (h.flags & NSF_STEREO) ? h.stereo == nullptr : h.mono == nullptr;
}

// The 24-bit sum to 16 bits: 0..0xFFFF, 0x8000 is silence.
int32_t to_unsigned16(int32_t acc) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t(acc) + 0x800000, 0, 0xFFFFFF) >> 8);
}

// The estimate at rest on level d: the cut then writes 0 for it.
int32_t settled_estimate(int32_t acc) { return (to_unsigned16(acc) - 0x8000) * 32768; }

// One output channel: the 24-bit sum to 16 bits, then the DC cut, a one-pole
// estimate that moves 1/(64 K) of the way toward the sample each frame.
[[gnu::always_inline]] inline int16_t finish_sample(int32_t acc, int32_t& state) {
  int32_t d = to_unsigned16(acc);
  int64_t e = state;
  e -= divide(e - int64_t(d) * 32768 + 0x40000000, engine.dc_divisor);
  state = static_cast<int32_t>(e);
  d = std::clamp<int32_t>(d - state / 32768, 0, 0xFFFF);
  return static_cast<int16_t>(d - 0x8000);
}

}  // namespace

// ---- Output ---------------------------------------------------------------------

void nsf_set_frequency(uint32_t rate) {
  engine.rate = rate;
  engine.dc_k = std::max<int32_t>(1, static_cast<int32_t>(rate / 3000));
  engine.dc_divisor = reciprocal_of(int64_t(engine.dc_k) * 64);
}

uint32_t nsf_get_frequency() { return engine.rate; }
void nsf_set_channels(int count) { engine.channels = count; }
int nsf_get_channels() { return engine.channels; }
void nsf_clear_dc_cut() {
  engine.dc_state[0] = engine.dc_state[1] = 0;
  engine.dc_seed_pending = false;
}

void nsf_render(int16_t* buffer, uint32_t frames) {
  const bool stereo = engine.channels == 2;
  for (uint32_t f = 0; f < frames; ++f) {
    int32_t acc[2] = {0, 0};
    for (NsfSoundHandler* h = engine.sound; h; h = h->link) {
      if ((h->flags & NSF_SOUND_ONLY) && !buffer) continue;
      if (stereo && (h->flags & NSF_STEREO)) {
        h->stereo(acc);
      } else {
        const int32_t s = h->mono();
        acc[0] += s;
        acc[1] += s;
      }
    }
    if (!buffer) continue;
    if (engine.dc_seed_pending) {
      engine.dc_seed_pending = false;
      engine.dc_state[0] = settled_estimate(acc[0]);
      engine.dc_state[1] = settled_estimate(acc[1]);
    }
    *buffer++ = finish_sample(acc[0], engine.dc_state[0]);
    if (stereo) *buffer++ = finish_sample(acc[1], engine.dc_state[1]);
  }
}

// ---- Registries -------------------------------------------------------------------

void nsf_add_sound_handlers(NsfSoundHandler* table) {
  NsfSoundHandler** tail = &engine.sound;
  while (*tail) tail = &(*tail)->link;
  for (NsfSoundHandler* h = table; !sound_record_ends(*h); ++h) {
    h->link = nullptr;
    *tail = h;
    tail = &h->link;
  }
}

void nsf_clear_sound_handlers() {
  engine.sound = nullptr;
  engine.volume = nullptr;
}

void nsf_add_volume_handlers(NsfVolumeHandler* table) {
  for (NsfVolumeHandler* h = table; h->operation; ++h) {
    h->link = engine.volume;
    engine.volume = h;
  }
}

void nsf_add_reset_handlers(NsfResetHandler* table) {
  for (NsfResetHandler* h = table; h->operation; ++h) {
    const int priority = (h->priority < 0 || h->priority >= NSF_RESET_PRIORITIES)
                             ? NSF_RESET_PRIORITIES - 1
                             : h->priority;
    NsfResetHandler** tail = &engine.reset[priority];
    while (*tail) tail = &(*tail)->link;
    h->link = nullptr;
    *tail = h;
  }
}

void nsf_clear_reset_handlers() {
  std::fill(std::begin(engine.reset), std::end(engine.reset), nullptr);
  engine.terminate = nullptr;
}

void nsf_add_terminate_handler(NsfTerminateHandler* record) {
  record->link = engine.terminate;
  engine.terminate = record;
}

// ---- Volumes, reset, terminate ----------------------------------------------------

void nsf_set_volumes(const NsfVolumes* volumes) {
  for (NsfVolumeHandler* h = engine.volume; h; h = h->link) {
    const bool known = h->kind >= NSF_VOLUME_APU && h->kind <= NSF_VOLUME_SUNSOFT5B;
    h->operation(known ? volumes->value[h->kind] : 0);
  }
}

void nsf_reset() {
  for (NsfResetHandler* list : engine.reset) {
    for (NsfResetHandler* h = list; h; h = h->link) h->operation();
  }
}

void nsf_begin_song(int song, const NsfVolumes& volumes, int channels) {
  engine.dc_seed_pending = true;
  nsf_set_song(song);
  nsf_reset();
  const NsfVolumes copy = volumes;
  nsf_set_volumes(&copy);
  nsf_set_channels(channels);
}

void nsf_terminate() {
  for (NsfTerminateHandler* h = engine.terminate; h; h = h->link) h->operation();
  nsf_clear_reset_handlers();
}

// ---- Song information ---------------------------------------------------------------

void nsf_set_song(int song) {
  if (engine.song.count != 0 && song > engine.song.count) song = engine.song.count;
  engine.song.current = song == 0 ? 1 : song;
}

int nsf_get_song() { return engine.song.current; }
void nsf_set_song_count(int count) { engine.song.count = count; }
int nsf_get_song_count() { return engine.song.count; }
void nsf_set_start_song(int song) { engine.song.start = song; }
int nsf_get_start_song() { return engine.song.start; }
void nsf_set_device_flags(int flags) { engine.song.device_flags = flags; }
int nsf_get_device_flags() { return engine.song.device_flags; }
void nsf_set_init_address(int address) { engine.song.init_address = address; }
int nsf_get_init_address() { return engine.song.init_address; }
void nsf_set_play_address(int address) { engine.song.play_address = address; }
int nsf_get_play_address() { return engine.song.play_address; }
