// What the Atari 6502 boards at 1,789,772.5 Hz share: the processor clock
// and the standard Update over it (the game's 6502 on Tetris, the sound
// 6502 on the JSA and System 1/2 boards).
#pragma once

#include <cstdint>

#include "drivers/base/board_driver.h"

inline constexpr double kAtariSoundCpuClock = 1789772.5;
inline constexpr uint32_t kAtariPokeyClock = 1789772;
inline constexpr uint32_t kAtariOpmClock = 3579545;

// The standard Update at that clock: seconds x clock cycles, truncated.
inline void AtariSoundUpdate(ssBoardCpu& cpu, double seconds) { cpu.RunFor(seconds, kAtariSoundCpuClock); }

// The map of the System 1/2 boards and of Tetris, between the bus width and
// cpumem_finish_map: RAM at 0x0000-0x0FFF, the board's handlers over
// first-last, and the program image at 0x4000-0xFFFF at the same addresses.
void AtariMapProgramBus(uint8_t* ram, uint8_t* image, uint16_t first, uint16_t last, uint32_t (*read)(uint32_t),
                        void (*write)(uint32_t, uint32_t));
