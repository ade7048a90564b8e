// What the Taito OPM mailbox boards share: the YM2151 set up on the board's
// clock with its interrupt relayed to the driver, its writes passed on to
// the S98 log, the log itself, and the mailbox's arrival NMI.
#pragma once
#include <cstddef>
#include <cstdint>

class S98Writer;
class ssBoardCpu;
class ssIfDriverConfig;
class ssSoundDriver;
class ssYM2151;
class TaitoSoundComm;

// Timer id of the S98 log's tick.
inline constexpr int kTaitoS98TickId = 4;

// The Z80 map that Rainbow Islands, Operation Wolf and Full Throttle share:
// a 16-bit bus, page 0 of the program at 0x0000-0x3FFF, RAM at
// 0x8000-0x8FFF, the YM2151 at 0x9000-0x9001. The caller maps its page at
// 0x4000, its own I/O, and closes the map.
void TaitoMapOpmBoard(const uint8_t* program, uint8_t* ram, uint32_t (*opm_read)(uint32_t),
                      void (*opm_write)(uint32_t, uint32_t));

// Init at `clock`, interrupt release to `driver` (id 3), the real-chip gain
// from the title's "romeo_ym2151_gain_fm" (default: the setting), then the
// mixer. The volume is the caller's.
void TaitoOpmStart(ssYM2151* opm, ssSoundDriver* driver, ssIfDriverConfig* config, uint32_t clock);

// One chip of a board's S98 log: its S98 device type and clock.
struct TaitoLogDevice {
  int32_t type;
  uint32_t clock;
};

// When the setting `s98enable` is on: a log ticking on `tick_id` with the
// board's chips, in the order their writes name them, opened under the
// title's archive list; otherwise null.
S98Writer* TaitoOpenLog(ssIfDriverConfig* config, int tick_id, const TaitoLogDevice* devices, size_t count);

// When the setting `s98enable` is on: a log with one YM2151 at `clock`,
// opened under the title's archive list; otherwise null.
S98Writer* TaitoOpmOpenLog(ssIfDriverConfig* config, uint32_t clock);

// A Z80 write to the chip (bit 0 of the address: register or data), logged
// when there is a log.
void TaitoOpmWrite(ssYM2151* opm, S98Writer* log, uint32_t address, uint32_t value);

// Start of an Update: one NMI pulse when a code arrived since the last one
// and the sound program allows it.
void TaitoArrivalNmi(TaitoSoundComm& comm, ssBoardCpu& cpu);
