// The Jaleco YM2203 board tests' sound programs, shared with the family tone table.
#pragma once

#include <string>
#include <vector>

#include "core/timer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/jaleco/exerizer_driver.h"
#include "drivers/jaleco/jaleco2203_driver.h"
#include "drivers/jaleco/jaleco_family.h"
#include "drivers/jaleco/makai_densetsu_driver.h"
#include "drivers/jaleco/momo120per_driver.h"
#include "drivers/jaleco/xxmission_driver.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace jaleco2203test {

using boardtest::Image;

// A sound program in miniature: it polls `latch`; code 0x10 keys the YM2203
// tone through ports 0x00/0x01 (base 0) or 0x80/0x81 (base 0x80), then idles.
inline std::vector<uint8_t> PollingProgram(uint16_t latch, uint8_t base = 0x00) {
  Image p(0x8000);
  // DI / LD SP,C700h
  p.emit({0xF3, 0x31, 0x00, 0xC7});
  // 0004 poll: LD A,(latch) / CP 10h / JR NZ poll
  p.emit({0x3A, uint8_t(latch), uint8_t(latch >> 8), 0xFE, 0x10, 0x20, 0xF9});
  p.emit(boardtest::Z80WritesOut(boardtest::OpnToneWrites(), base, uint8_t(base + 1)));
  p.emit({0x18, 0xFE});  // JR $
  return p.bytes;
}

// A program of `size` bytes that sets the stack, polls with `read` (which
// leaves the code in A) until it is 0x10, then runs `tone` and idles.
inline std::vector<uint8_t> PollThen(size_t size, uint16_t stack, const std::vector<uint8_t>& read,
                              const std::vector<uint8_t>& tone) {
  Image p(size);
  p.emit({0xF3, 0x31, uint8_t(stack), uint8_t(stack >> 8)});
  p.emit(read);
  p.emit({0xFE, 0x10, 0x20, uint8_t(-int(read.size() + 4))});
  p.emit(tone);
  p.emit({0x18, 0xFE});
  return p.bytes;
}
inline std::vector<uint8_t> LoadA(uint16_t address) { return {0x3A, uint8_t(address), uint8_t(address >> 8)}; }


// The other boards' maps: each program finds the code where its board puts
// it and reaches its chip where the board wires it.
inline std::vector<uint8_t> MakaiDensetsuProgram() {
  return PollThen(0x4000, 0xC700, LoadA(0xE000), boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0, 1));
}
// Momoko 120%: the code is on the second chip's SSG port A (register 14).
inline std::vector<uint8_t> MomokoProgram() {
  const std::vector<uint8_t> read = {0x3E, 0x0E, 0x32, 0x00, 0xC0, 0x3A, 0x01, 0xC0};
  return PollThen(0x8000, 0x8700, read, boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0xA000, 0xA001));
}
inline std::vector<uint8_t> ExerizerProgram() {
  return PollThen(0x8000, 0x8700, LoadA(0xB000), boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0xC000, 0xC001));
}
inline std::vector<uint8_t> XxMissionProgram() {
  return PollThen(0x4000, 0xF000, LoadA(0xE086), boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0x8002, 0x8003));
}

}  // namespace jaleco2203test
