// What the Konami Z80 and 6809 sound boards have in common: the sound-code
// latch cell whose read releases the processor's interrupt, the 256-byte
// port array that answers every port with the byte last written to it, and
// a 007232 (or any chip) with its optional low-pass filter as a filter group
// of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_driver.h"

class ssIfDriverConfig;
class ssLowPassFilter;
class ssSoundChip;
class ssSoundDriver;
class ssYM2151;
class S98Writer;

// The YM2151 of these boards runs at 3.579545 MHz.
inline constexpr uint32_t kKonamiOpmClock = 3579545;

// Play's delivery: the code's low byte into the latch cell, the vector byte
// 0xFF, input line 0 asserted; no cycles run.
void ssKonamiPostCode(ssBoardCpu& cpu, uint8_t& cell, int code, int& vector);

// The processor's read of a latch cell: the byte in the cell, with input
// line 0 cleared. With `leave_ff` the cell then holds 0xFF until the next
// code (a second read gives 0xFF).
uint8_t ssKonamiTakeLatch(ssBoardCpu& cpu, uint8_t& cell, bool leave_ff);

// A new board starts with its interrupt lines clear: the processor core
// keeps line states across a reset, and the board played before may have
// left one up. Called after the reset.
void ssKonamiClearLines(ssBoardCpu& cpu);

// A 6809-family board's processor set up: its remembered lines forgotten,
// `core` initialised with the board's acknowledge and a big-endian 16-bit
// bus. The board's map follows.
void ssKonamiInit6809(ssBoardCpu& cpu, cpu_info_fn core, cpu_irq_callback ack);

// The end of a map whose 0x8000-0xFFFF (opcodes and reads) come from `top`
// (32 KB): the map finished and the processor reset.
void ssKonamiStartTop(ssBoardCpu& cpu, const uint8_t* top);

// An NMI edge on a board that keeps its lines (SetRememberedLine).
void ssKonamiPulseNmi(ssBoardCpu& cpu);

// The Z80 side of a 64 KB image: a 16-bit bus, opcodes and arguments from
// the whole image, reads of 0x0000-0x7FFF from it and RAM over
// ram_start-ram_end. The board's handlers and cpumem_finish_map follow.
void ssKonamiMapZ80Image(uint8_t* image, uint32_t ram_start, uint32_t ram_end);

// The Z80's banked window 0x8000-0xBFFF onto `code` from `offset` (data
// reads and opcode fetches). An offset whose 16 KB do not lie inside the
// code region's `code_size` bytes leaves the window as it was.
void ssKonamiMapZ80Window(const uint8_t* code, size_t code_size, uint32_t offset);

// A "pcm_size" option as the byte count of a sample area: 0 or less gives an
// empty area, more than the chip can address (`limit`) is cut to `limit`.
size_t ssKonamiPcmSize(int option, size_t limit);

// The regions "code" (`code_size` bytes at `code`) and "pcm" of a board
// whose sample area is sized by its options: `pcm` made `pcm_size` bytes
// long (one byte when 0), both loaded leniently. False: Open stops.
bool ssKonamiLoadCodeAndPcm(ssSoundDriver& driver, ssIfDriverConfig* config, uint8_t* code, size_t code_size,
                            std::unique_ptr<uint8_t[]>& pcm, size_t pcm_size);

// The port array as the active processor's port handlers: a read of port p
// gives ports[p & 0xFF], a write stores there. The array stays in use until
// ssKonamiReleasePorts with the same array (the driver's destructor).
void ssKonamiInstallPorts(uint8_t* ports);
void ssKonamiReleasePorts(const uint8_t* ports);

// The end of a Z80 board's map and the processor's start: the map
// finished, `ports` as the port handlers, the processor reset and its lines
// cleared (ssKonamiClearLines).
void ssKonamiStartZ80(ssBoardCpu& cpu, uint8_t* ports);

// The low-pass filter's section count from a title option: at most 16, and
// 0 or less leaves the filter off.
int ssKonamiFilterOrder(int order);

// Designs `filter` for `chip`'s output 0 at the `sampling_rate` setting
// (`order` sections, cut-off `cutoff_hz`; either 0 or less leaves it off)
// and hands the chip to the mixer's filter list, so its output reaches the
// driver's FilterOutput as the next group (the first call gives group 0).
void ssKonamiAddFilteredChip(ssSoundChip* chip, ssLowPassFilter& filter, int order, int cutoff_hz);

// A chip at its mixing level (output 0), handed to the mixer.
void ssKonamiAddChip(ssSoundChip* chip, int level);
// The YM2151 started at its clock, its level and real-chip gain set, then
// handed to the mixer.
void ssKonamiStartOpm(ssYM2151* opm, int level, int real_chip_gain);
// OnTimer's ids 1 and 2 to the YM2151's timer hooks; true when the id was
// one of them.
bool ssKonamiOpmTimer(ssYM2151* opm, int id);
// The S98 log of a board's YM2151 (device type 5 at 3.579545 MHz) opened
// under the title's archive name (`fallback` without one), when the
// `s98enable` setting is on; null otherwise. The caller owns it.
S98Writer* ssKonamiOpenOpmLog(ssIfDriverConfig* config, const char* fallback, int tick_timer_id);
// The same with `devices` devices of S98 type `type` at `clock` Hz.
S98Writer* ssKonamiOpenLog(ssIfDriverConfig* config, const char* fallback, int tick_timer_id, int32_t type,
                           int32_t clock, int devices);
