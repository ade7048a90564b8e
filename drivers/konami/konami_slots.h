// Boards with a Z80 and an 8039 in the two CPU slots (Gyruss, Mega Zone):
// the 8039's start, the two processors run in turn, and a line set on one of
// them from outside either's Execute that leaves the active slot as it was.
#pragma once
#include <cstdint>

#include "cpu/env/cpumem.h"
#include "drivers/base/board_driver.h"

inline constexpr int kKonamiZ80Slot = 0;
inline constexpr int kKonamiSubSlot = 1;

void ssKonamiSetLineKeepSlot(ssBoardCpu& cpu, int line, int state);

// The 8039 in its slot: a 16-bit bus, its 4 KB program for opcodes and
// data, the port handlers, an acknowledge that answers 0; reset with INT
// clear.
void ssKonamiStartI8039(ssBoardCpu& sub, const uint8_t* program, cpumem_port_read_handler read,
                        cpumem_port_write_handler write);

// One Update: the Z80, then the 8039, for the same time; slot 0 active
// afterwards.
void ssKonamiRunZ80AndI8039(ssBoardCpu& z80, double z80_clock, ssBoardCpu& sub, double sub_clock, double seconds);
