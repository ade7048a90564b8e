// What the Sega YM2151 boards (System 16A and 16B, the X-Board family,
// System 24) do alike with the chip: start it at 4 MHz at the title's
// opm_mix with its real-chip gain, and keep the optional S98 log of it.
#pragma once
#include <cstdint>
#include <memory>

class S98Writer;
class ssIfDriverConfig;
class ssYM2151;

inline constexpr uint32_t kSegaOpmClock = 4000000;

// Init at 4 MHz, output 0 at the title's opm_mix (default `default_mix`),
// the real-chip gain from "romeo_ym2151_gain_fm" (default: the setting),
// then the mixer.
void SegaOpmStart(ssYM2151* opm, ssIfDriverConfig* config, int default_mix);

// When the setting `s98enable` is on: a log of one YM2151 at 4 MHz (tick
// timer id 4), opened under the title's archive list (`fallback` without
// one); otherwise null.
std::unique_ptr<S98Writer> SegaOpmOpenLog(ssIfDriverConfig* config, const char* fallback);

// A write to the chip's port (bit 0: register or data), logged when there
// is a log.
void SegaOpmWrite(ssYM2151* opm, S98Writer* log, int port, uint8_t value);
