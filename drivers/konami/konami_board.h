// What the Konami Z80 and 6809 sound boards have in common: the sound-code
// latch cell whose read releases the processor's interrupt, the 256-byte
// port array that answers every port with the byte last written to it, and
// a 007232 (or any chip) with its optional low-pass filter as a filter group
// of its own.
#pragma once
#include <cstdint>

#include "drivers/base/board_driver.h"

class ssLowPassFilter;
class ssSoundChip;

// The processor's read of a latch cell: the byte in the cell, with input
// line 0 cleared. With `leave_ff` the cell then holds 0xFF until the next
// code (a second read gives 0xFF).
uint8_t ssKonamiTakeLatch(ssBoardCpu& cpu, uint8_t& cell, bool leave_ff);

// A new board starts with its interrupt lines clear: the processor core
// keeps line states across a reset, and the board played before may have
// left one up. Called after the reset.
void ssKonamiClearLines(ssBoardCpu& cpu);

// The port array as the active processor's port handlers: a read of port p
// gives ports[p & 0xFF], a write stores there. The array stays in use until
// ssKonamiReleasePorts with the same array (the driver's destructor).
void ssKonamiInstallPorts(uint8_t* ports);
void ssKonamiReleasePorts(const uint8_t* ports);

// The low-pass filter's section count from a title option: at most 16, and
// 0 or less leaves the filter off.
int ssKonamiFilterOrder(int order);

// Designs `filter` for `chip`'s output 0 at the `sampling_rate` setting
// (`order` sections, cut-off `cutoff_hz`; either 0 or less leaves it off)
// and hands the chip to the mixer's filter list, so its output reaches the
// driver's FilterOutput as the next group (the first call gives group 0).
void ssKonamiAddFilteredChip(ssSoundChip* chip, ssLowPassFilter& filter, int order, int cutoff_hz);
