// Types shared by the fmx FM engine, its register maps and the chip units:
// the host interface, the engine callbacks, output frames, operator caches
// and the fixed tables.
#pragma once

#include <cstdint>

namespace fmx {

// Memory classes the host serves (ExternalRead / ExternalWrite).
enum access_class : uint32_t {
  ACCESS_IO = 0,        // I/O ports (YM2151 CT port, SSG ports)
  ACCESS_ADPCM_A = 1,   // ADPCM-A sample memory
  ACCESS_ADPCM_B = 2,   // ADPCM-B sample memory
  ACCESS_PCM = 3,       // not used by these chips
  ACCESS_CLASSES = 4,
};

// What the engine offers its host.
class fmx_engine_callbacks {
 public:
  virtual ~fmx_engine_callbacks() = default;
  // Timer 0 (A) or 1 (B) has run out.
  virtual void TimerExpired(uint32_t timer) = 0;
  // Recompute the interrupt line from status and IRQ mask.
  virtual void CheckInterrupts() = 0;
  // Write of the mode register (OPM 0x14, OPN 0x27).
  virtual void ModeWrite(uint8_t data) = 0;
};

// What the engine and the chip units need of their host. The defaults are
// those of a host that keeps no timers and serves no memory: mode writes and
// interrupt checks go straight back to the engine.
class fmx_interface {
 public:
  virtual ~fmx_interface() = default;
  virtual void SyncModeWrite(uint8_t data) {
    if (engine_) engine_->ModeWrite(data);
  }
  virtual void SyncCheckInterrupts() {
    if (engine_) engine_->CheckInterrupts();
  }
  // Start timer 0/1 for a number of input clocks; -1 stops it.
  virtual void SetTimer(uint32_t /*timer*/, int32_t /*clocks*/) {}
  // A data write keeps the chip busy for a number of input clocks.
  virtual void OnWriteBusy(uint32_t /*clocks*/) {}
  virtual bool IsBusy() { return false; }
  virtual void UpdateIrq(bool /*asserted*/) {}
  virtual uint8_t ExternalRead(uint32_t /*access class*/, uint32_t /*address*/) { return 0; }
  virtual void ExternalWrite(uint32_t /*access class*/, uint32_t /*address*/, uint8_t /*data*/) {}

  // Set by the engine's constructor.
  void SetEngine(fmx_engine_callbacks* engine) { engine_ = engine; }
  fmx_engine_callbacks* GetEngine() const { return engine_; }

 protected:
  fmx_engine_callbacks* engine_ = nullptr;
};

// One output frame of n 32-bit values.
template <int N>
struct fm_frame {
  static constexpr int kCount = N;
  int32_t data[N];
  void Clear() {
    for (int i = 0; i < N; ++i) data[i] = 0;
  }
};
// The engine's output pair (left, right; the YM2203 uses data[0] only).
using fm_output = fm_frame<2>;

// `count` equal output frames in a row (chips whose frames hold for several
// frames make them as runs).
template <class Frame>
struct fm_run {
  Frame value;
  uint32_t count;
};

// Envelope states.
enum envelope_state : uint32_t {
  EG_ATTACK = 1,
  EG_DECAY = 2,
  EG_SUSTAIN = 3,
  EG_RELEASE = 4,
  EG_STATES = 5,
};

// Key-on kinds: the live key-on bit is 1 << kind.
enum keyon_kind : uint32_t { KEYON_NORMAL = 0, KEYON_CSM = 2 };

// The largest volume of one operator (at attenuation 0).
constexpr int32_t kMaxVolume = 8168;

// Attenuations: 10 bits, 0 loudest, 1023 silent, steps of 3/32 dB.
constexpr uint32_t kMaxAttenuation = 0x3FF;
// An operator in release at or past this attenuation counts as silent.
constexpr uint32_t kSilentAttenuation = 0x380;

// Operator parameters cached at each prepare, computed by the register map.
struct slot_params {
  const uint16_t* waveform = nullptr;  // 1024-entry table of the map
  uint32_t phase_step = 0;             // 1: computed at every clock (PM on)
  uint32_t total_level = 0;            // TL x 8, attenuation units
  uint32_t block_freq = 0;             // OPM 13-bit KC/KF, OPN 14-bit block/F-number
  int32_t detune = 0;
  uint32_t multiple = 0;               // 2 x MUL, 1 for MUL 0
  uint32_t sustain_level = 0;          // 10-bit attenuation
  uint8_t eg_rate[EG_STATES] = {};     // 0-63 by envelope state (index 0 unused)
};

// The algorithm words of fm_tables::algorithms, by algorithm.
constexpr uint16_t kAlgorithmWords[8] = {53, 58, 100, 113, 305, 787, 769, 896};

// Tables that depend on no parameter, built once per process.
struct fm_tables {
  // Sine attenuation, quarter wave, 4.8 fixed point log2.
  uint16_t sine[256];
  // 2^x for the fraction x (4 x 1024 x 2^((255 - i) / 256)).
  uint16_t power[256];
  // The volume of a whole attenuation x (4.8 fixed point log2): power[x &
  // 0xFF] >> (x >> 8); from kInaudible on, where the shift leaves nothing
  // of any entry, 0. The zeros run on past kInaudible by more than the
  // largest sine attenuation (2137), so that an attenuation held at
  // kInaudible plus any waveform entry needs no clamp.
  static constexpr uint32_t kInaudible = 14 << 8;
  static constexpr uint32_t kVolumeEntries = kInaudible + 0x900;
  uint16_t volume[kVolumeEntries];
  // The same signed, for the channels' runs over many samples: the
  // volumes, then their negatives; and the waveform (build_waveform) as
  // indices into it, the attenuation plus kVolumeEntries on the negative
  // half, so that an attenuation held below kInaudible plus the index of a
  // waveform position gives the signed volume at once.
  int16_t signed_volume[2 * kVolumeEntries];
  uint16_t wave_index[1024];
  // Eight 4-bit envelope increments per rate, entry n in bits 4n..4n+3.
  uint32_t increments[64];
  // Detune increments by key code (0-31) and DT magnitude (0-3).
  uint8_t detune[32][4];
  // Algorithm words: bit 0 op2 <- op1; bits 1-3 op3's source; bits 4-6
  // op4's source (0 none, 1 op1, 2 op2, 3 op3, 5 op1+op2, 6 op1+op3,
  // 7 op2+op3); bits 7-9 op1/op2/op3 are carriers.
  uint16_t algorithms[8];
};
const fm_tables& tables();

// Fills a map's 1024-entry waveform: bit 15 the sign, bits 0-14 the sine
// attenuation.
void build_waveform(uint16_t (&wave)[1024]);

// Volume of an attenuation (4.8 fixed point log2, 12 bits used).
inline uint32_t attenuation_to_volume(uint32_t x) {
  return uint32_t(tables().power[x & 0xFF]) >> (x >> 8);
}

}  // namespace fmx
