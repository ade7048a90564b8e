// The program of the SNK titles on the Kyros board (Jongbou and
// Meijinsen), shared by their rows of the family tone table.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace kyrostest {

// Polls the PSG's port A for code 10h and keys a tone on the same PSG.
//   0000  DI / LD SP,8800h / JP 0100h
//   0066  RETN
//   0100  poll: LD A,0Eh / OUT (00h),A / IN A,(01h) / CP 10h / JR NZ,poll / OUT (02h),A
//         tone writes / JR $
inline constexpr uint16_t kAyPeriod = 284;  // 2,000,000 / (16 x 284) = 440.1 Hz
inline std::vector<uint8_t> PsgPollProgram() {
  boardtest::Image p(0x8000);
  p.emit({0xF3, 0x31, 0x00, 0x88, 0xC3, 0x00, 0x01});
  p.at(0x0066).emit({0xED, 0x45});
  p.at(0x0100).emit({0x3E, 0x0E, 0xD3, 0x00, 0xDB, 0x01, 0xFE, 0x10, 0x20, 0xF6, 0xD3, 0x02});
  p.emit(boardtest::Z80WritesOut(boardtest::AyToneWrites(kAyPeriod), 0x00, 0x01)).emit({0x18, 0xFE});
  return p.bytes;
}

}  // namespace kyrostest
