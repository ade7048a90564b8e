// The sound status byte of the SNK boards. Commands and the FM chips'
// timers set bits in it; the sound program clears them when it has seen
// them. The processor's interrupt line (or, on the HAL21 board, its NMI)
// stands asserted while any of the bits 0x01, 0x02 and 0x08 is set and
// clear once none is; bit 0x04 rides along with every command without
// raising the line.
//
// On the NMI the processor takes an interrupt only where the line goes from
// clear to asserted, so a command sent while the line still stands is not a
// new NMI.
#pragma once
#include <cstdint>

#include "cpu/env/cpu_info.h"
#include "drivers/base/board_driver.h"

inline constexpr uint8_t kSnkStatusTimer1 = 0x01;   // the first chip's timer expired
inline constexpr uint8_t kSnkStatusTimer2 = 0x02;   // the second chip's timer expired
inline constexpr uint8_t kSnkStatusCommand = 0x0C;  // set together with every command
inline constexpr uint8_t kSnkStatusPending = 0x08;  // a command waits
inline constexpr uint8_t kSnkStatusLineBits = 0x0B;

// The line state the status byte asks for.
constexpr int ssSnkStatusLineState(uint8_t status) {
  return (status & kSnkStatusLineBits) ? CPU_LINE_ASSERT : CPU_LINE_CLEAR;
}

// Sets `line` of the processor (input line 0 or CPU_INPUT_LINE_NMI) from
// the status byte.
inline void ssSnkUpdateStatusLine(ssBoardCpu& cpu, int line, uint8_t status) {
  cpu.SetLine(line, ssSnkStatusLineState(status));
}
