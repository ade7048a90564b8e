// The test's view of the stand-in SNES sound library: its control entries,
// reached through the same loaded library the chip class uses.
#pragma once

#include <cstdint>
#include <string>

#include "platform/library.h"

namespace snesfake {

struct Control {
  plat::Library lib;
  void (*reset)(uint32_t version) = nullptr;
  void (*queue_dsp_write)(uint8_t address, uint8_t value) = nullptr;
  int (*loads)() = nullptr;
  int (*export_calls)() = nullptr;
  bool (*slot_set)() = nullptr;
  uint32_t (*rate)() = nullptr;
  const char* (*script)() = nullptr;
  uint8_t* (*voices)() = nullptr;

  explicit Control(const std::string& path) : lib(path) {
    reset = lib.function<decltype(reset)>("fake_snesapu_reset");
    queue_dsp_write = lib.function<decltype(queue_dsp_write)>("fake_snesapu_queue_dsp_write");
    loads = lib.function<decltype(loads)>("fake_snesapu_loads");
    export_calls = lib.function<decltype(export_calls)>("fake_snesapu_export_calls");
    slot_set = lib.function<decltype(slot_set)>("fake_snesapu_slot_set");
    rate = lib.function<decltype(rate)>("fake_snesapu_rate");
    script = lib.function<decltype(script)>("fake_snesapu_script");
    voices = lib.function<decltype(voices)>("fake_snesapu_voices");
  }
  bool ok() const { return reset && queue_dsp_write && loads && export_calls && slot_set && rate && script && voices; }
};

// A snapshot in the SPC file layout: the 256-byte header with the ID666
// tag, 64 KB of RAM from 0x100 and the S-DSP registers from 0x10100.
inline constexpr size_t kSpcFileSize = 0x10200;
inline constexpr size_t kDsp = 0x10100;

inline std::string Snapshot(uint16_t voice0_pitch) {
  std::string s(kSpcFileSize, '\0');
  const char sig[] = "SNES-SPC700 Sound File Data v0.30";
  s.replace(0, sizeof(sig) - 1, sig);
  s[kDsp + 0x00] = 0x40;  // voice 0 volume left and right
  s[kDsp + 0x01] = 0x40;
  s[kDsp + 0x02] = static_cast<char>(voice0_pitch & 0xFF);
  s[kDsp + 0x03] = static_cast<char>(voice0_pitch >> 8);
  s[kDsp + 0x4C] = 0x01;  // voice 0 keyed on
  return s;
}

// The tone the stand-in plays for a pitch.
inline double ToneHz(uint16_t pitch) { return 32000.0 * pitch / 4096.0; }

}  // namespace snesfake
