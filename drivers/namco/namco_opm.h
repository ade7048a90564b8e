// The YM2151 start-up and register log shared by the Namco boards that carry
// one: the real-chip gain option, the interrupt relay and the S98 log.
#pragma once
#include <cstdint>

class ssIfDriverConfig;
class ssSoundDriver;
class ssYM2151;
class S98Writer;

inline constexpr uint32_t kNamcoOpmClock = 3579545;

// Init at `clock`, the title's "romeo_ym2151_gain_fm" (default the setting),
// level `level` on output 0, into the mixer. With `irq_release_id` >= 0 the
// chip's flag reset reaches the driver's OnTimer under that id.
void NamcoOpmStart(ssYM2151* opm, ssSoundDriver* driver, ssIfDriverConfig* config, int irq_release_id,
                   int level, uint32_t clock = kNamcoOpmClock);

// With the setting `s98enable` on: a log with one YM2151 at `clock`, opened
// under the title's archive list, ticking with timer `tick_id`. Null when
// logging is off.
S98Writer* NamcoOpmOpenLog(ssIfDriverConfig* config, int tick_id, uint32_t clock = kNamcoOpmClock);

// A write from the board's bus: port = address bit 0, to the chip and the log.
void NamcoOpmWrite(ssYM2151* opm, S98Writer* log, uint32_t address, uint32_t value);
