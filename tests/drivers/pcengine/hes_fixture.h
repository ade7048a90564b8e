// The made-up HES rip of the PC Engine player's tests and the family tone
// table: an init routine that stores the song number, keys PSG channel 1
// with a square wave of period 254 and starts the interval timer, and two
// interrupt handlers that count their calls.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace hestest {

inline constexpr uint32_t kDataSize = 0x2000;
inline constexpr uint16_t kInit = 0xE100;  // MPR7 = 0: physical 0x0100 of the image
// RAM cells the program writes (logical 0x2000 + n through MPR1 = 0xF8).
inline constexpr int kSong = 0, kInitCount = 1, kVblankCount = 2, kTimerCount = 3;

// The rip's data block (loaded at physical 0). Logical 0x0000-0x1FFF is the
// I/O page (MPR0 = 0xFF): PSG at 0x0800, timer at 0x0C00, interrupt
// controller at 0x1400.
//
//   E100  8D 00 20     STA $2000       song number
//         EE 01 20     INC $2001       init count
//         8D 10 E0     STA $E010       a write into the image
//         A9 00 8D 00 08               select channel 1
//         A9 FF 8D 01 08               main balance full
//         A2 20        LDX #32
//   loop  8A 29 10     TXA / AND #$10
//         F0 02 A9 1F  BEQ +2 / LDA #$1F
//         8D 06 08 CA  STA $0806 / DEX
//         D0 F3        BNE loop        16 steps of 15, 16 of -16
//         A9 FE 8D 02 08 A9 00 8D 03 08   period 254
//         A9 FF 8D 05 08               balance full
//         A9 9F 8D 04 08               on, volume 31
//         A9 7F 8D 00 0C A9 01 8D 01 0C   timer reload 0x7F, on
//         58 60        CLI / RTS
//   E200  48 AD 00 00 EE 02 20 68 40   IRQ1: read the video status, count
//   E240  48 EE 03 20 8D 03 14 68 40   timer: count, acknowledge
//   E280  40                            RTI for IRQ2 and NMI
//   E2C0  4C C0 E2                      the rip's reset: a loop
inline std::vector<uint8_t> DataBlock() {
  boardtest::Image d(kDataSize);
  d.at(0x100).emit({0x8D, 0x00, 0x20, 0xEE, 0x01, 0x20, 0x8D, 0x10, 0xE0});
  d.emit({0xA9, 0x00, 0x8D, 0x00, 0x08, 0xA9, 0xFF, 0x8D, 0x01, 0x08, 0xA2, 0x20});
  d.emit({0x8A, 0x29, 0x10, 0xF0, 0x02, 0xA9, 0x1F, 0x8D, 0x06, 0x08, 0xCA, 0xD0, 0xF3});
  d.emit({0xA9, 0xFE, 0x8D, 0x02, 0x08, 0xA9, 0x00, 0x8D, 0x03, 0x08});
  d.emit({0xA9, 0xFF, 0x8D, 0x05, 0x08, 0xA9, 0x9F, 0x8D, 0x04, 0x08});
  d.emit({0xA9, 0x7F, 0x8D, 0x00, 0x0C, 0xA9, 0x01, 0x8D, 0x01, 0x0C, 0x58, 0x60});
  d.at(0x200).emit({0x48, 0xAD, 0x00, 0x00, 0xEE, 0x02, 0x20, 0x68, 0x40});
  d.at(0x240).emit({0x48, 0xEE, 0x03, 0x20, 0x8D, 0x03, 0x14, 0x68, 0x40});
  d.at(0x280).emit({0x40});
  d.at(0x2C0).emit({0x4C, 0xC0, 0xE2});
  d.at(0x1FF6).word_le(0xE280).word_le(0xE200).word_le(0xE240).word_le(0xE280).word_le(0xE2C0);
  return d.bytes;
}

// A HES file: header with the given load address and length, then `data`.
inline std::vector<uint8_t> HesFile(const std::vector<uint8_t>& data, uint32_t load, uint32_t length) {
  boardtest::Image f(0x20 + data.size());
  f.at(0).emit({'H', 'E', 'S', 'M', 0x00, 0x00}).word_le(kInit);
  f.emit({0xFF, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  f.emit({'D', 'A', 'T', 'A'});
  f.word_le(uint16_t(length)).word_le(uint16_t(length >> 16));
  f.word_le(uint16_t(load)).word_le(uint16_t(load >> 16));
  for (size_t i = 0; i < data.size(); ++i) f.bytes[0x20 + i] = data[i];
  return f.bytes;
}

// The rip's tone: channel 1's period 254 of the 3.58 MHz clock, 32 steps a
// cycle.
inline constexpr double kToneHz = 3579545.0 / (32.0 * 254.0);

}  // namespace hestest
