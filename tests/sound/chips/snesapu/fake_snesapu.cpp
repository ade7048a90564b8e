// A stand-in for the outside SNES sound library with the eight entry points
// the chip class calls. Loading a snapshot takes its 64 KB RAM and S-DSP
// registers; EmuAPU renders a sine at voice 0's pitch (32000 x pitch / 4096
// Hz, the S-DSP's rate for pitch 0x1000), silent while voice 0's mute flag is
// set. Control entries (fake_*) let a test choose the reported version, queue
// an S-DSP write that the next EmuAPU makes through whichever callback is
// installed, and read back what the library was given.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "sound/chips/snesapu_library.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint32_t kSpcRam = 0x100;      // the 64 KB RAM in an SPC file
constexpr uint32_t kSpcDsp = 0x10100;    // the 128 S-DSP registers
constexpr uint32_t kSpcRegisters = 0x25; // PC (2 bytes), A, X, Y, PSW, SP

struct State {
  uint32_t version = snesapu::kCallbackExportVersion;
  uint32_t rate = 32000;
  uint32_t interpolation = 0, options = 0;
  bool loaded = false;
  int loads = 0;
  int export_calls = 0;
  double phase = 0;
  std::string script;
  bool script_given = false;
  snesapu::DspWriteCallback exported = nullptr;
  bool pending = false;
  uint8_t pending_address = 0, pending_value = 0;
  uint16_t pc = 0;
  uint8_t a = 0, x = 0, y = 0, psw = 0, sp = 0;
};

State g;
// The APU RAM with the older releases' callback slot past it.
alignas(16) uint8_t g_ram[snesapu::kCallbackSlotOffset + 16];
uint8_t g_dsp[snesapu::kDspAreaSize];
uint8_t g_voices[snesapu::kVoices * snesapu::kVoiceRecordSize];

snesapu::DspWriteCallback slot_callback() {
  snesapu::DspWriteCallback cb = nullptr;
  std::memcpy(&cb, g_ram + snesapu::kCallbackSlotOffset, sizeof(cb));
  return cb;
}

snesapu::DspWriteCallback installed_callback() {
  if (g.version >= snesapu::kCallbackExportVersion) return g.exported;
  if (g.version >= snesapu::kCallbackSlotVersion) return slot_callback();
  return nullptr;
}

}  // namespace

FAKE_EXPORT void SetAPUOpt(uint32_t, uint32_t, uint32_t, uint32_t rate, uint32_t interpolation, uint32_t options) {
  g.rate = rate ? rate : 32000;
  g.interpolation = interpolation;
  g.options = options;
}

FAKE_EXPORT void LoadSPCFile(const void* image) {
  const auto* p = static_cast<const uint8_t*>(image);
  std::memcpy(g_ram, p + kSpcRam, 0x10000);
  std::memset(g_dsp, 0, sizeof(g_dsp));
  std::memcpy(g_dsp, p + kSpcDsp, 128);
  g.pc = static_cast<uint16_t>(p[kSpcRegisters] | p[kSpcRegisters + 1] << 8);
  g.a = p[kSpcRegisters + 2];
  g.x = p[kSpcRegisters + 3];
  g.y = p[kSpcRegisters + 4];
  g.psw = p[kSpcRegisters + 5];
  g.sp = p[kSpcRegisters + 6];
  g.phase = 0;
  g.loaded = true;
  ++g.loads;
}

FAKE_EXPORT uint32_t SetScript700(const void* text) {
  g.script_given = text != nullptr;
  g.script = text ? static_cast<const char*>(text) : "";
  return 0;
}

FAKE_EXPORT void* EmuAPU(void* buffer, uint32_t frames, uint8_t) {
  auto* out = static_cast<int16_t*>(buffer);
  const double pitch = g_dsp[2] | g_dsp[3] << 8;
  const double step = 2 * M_PI * (32000.0 * pitch / 4096.0) / g.rate;
  const bool muted = g_voices[snesapu::kVoiceMuteByte] & 1;
  for (uint32_t i = 0; i < frames; ++i) {
    const int16_t v = g.loaded && !muted ? static_cast<int16_t>(8000 * std::sin(g.phase)) : 0;
    out[2 * i] = out[2 * i + 1] = v;
    g.phase = std::fmod(g.phase + step, 2 * M_PI);
  }
  if (g.pending) {
    g.pending = false;
    g_dsp[g.pending_address & 0x7F] = g.pending_value;
    if (snesapu::DspWriteCallback cb = installed_callback()) cb(1, g.pending_address, g.pending_value, nullptr);
  }
  return out + 2 * frames;
}

FAKE_EXPORT void GetAPUData(uint8_t** ram, uint8_t** extra_ram, uint8_t** ports, uint32_t** timers, uint8_t** dsp,
                            uint8_t** voices, uint32_t** max_left, uint32_t** max_right) {
  if (ram) *ram = g_ram;
  if (extra_ram) *extra_ram = nullptr;
  if (ports) *ports = nullptr;
  if (timers) *timers = nullptr;
  if (dsp) *dsp = g_dsp;
  if (voices) *voices = g_voices;
  if (max_left) *max_left = nullptr;
  if (max_right) *max_right = nullptr;
}

FAKE_EXPORT void GetSPCRegs(uint16_t* pc, uint8_t* a, uint8_t* y, uint8_t* x, uint8_t* psw, uint8_t* sp) {
  *pc = g.pc;
  *a = g.a;
  *y = g.y;
  *x = g.x;
  *psw = g.psw;
  *sp = g.sp;
}

FAKE_EXPORT void SNESAPUInfo(uint32_t* version, uint32_t* min_version, uint32_t* options) {
  if (version) *version = g.version | 0x7F000000;  // high byte: not part of the release order
  if (min_version) *min_version = 0;
  if (options) *options = 0;
}

FAKE_EXPORT snesapu::DspWriteCallback SNESAPUCallback(snesapu::DspWriteCallback callback, uint32_t) {
  ++g.export_calls;
  const snesapu::DspWriteCallback old = g.exported;
  g.exported = callback;
  return old;
}

// ---- Control entries for the tests ----------------------------------------

FAKE_EXPORT void fake_snesapu_reset(uint32_t version) {
  g = State{};
  g.version = version;
  std::memset(g_ram, 0, sizeof(g_ram));
  std::memset(g_dsp, 0, sizeof(g_dsp));
  std::memset(g_voices, 0, sizeof(g_voices));
}

FAKE_EXPORT void fake_snesapu_queue_dsp_write(uint8_t address, uint8_t value) {
  g.pending = true;
  g.pending_address = address;
  g.pending_value = value;
}

FAKE_EXPORT int fake_snesapu_loads() { return g.loads; }
FAKE_EXPORT int fake_snesapu_export_calls() { return g.export_calls; }
FAKE_EXPORT bool fake_snesapu_slot_set() { return slot_callback() != nullptr; }
FAKE_EXPORT uint32_t fake_snesapu_rate() { return g.rate; }
// The Script700 text of the last load, null when none was given.
FAKE_EXPORT const char* fake_snesapu_script() { return g.script_given ? g.script.c_str() : nullptr; }
FAKE_EXPORT uint8_t* fake_snesapu_voices() { return g_voices; }
