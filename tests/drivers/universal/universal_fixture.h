// The Universal sound boards' program in miniature, shared by their tests
// and the family tone table.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace universaltest {

using boardtest::Image;

inline constexpr uint16_t kTonePeriod = 200;
inline constexpr double kToneHz = 4000000.0 / (32 * kTonePeriod);

inline std::vector<uint8_t> PsgToneStores(uint16_t port) {
  return boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(kTonePeriod), port);
}

// The sound program in miniature: it idles with interrupts off; its NMI
// handler adds up the eight message bytes at `mailbox`, compares the sum with
// the ninth, and for code 10h sets the tone on the first chip at `chip`.
inline std::vector<uint8_t> MailboxProgram(uint16_t mailbox, uint16_t chip) {
  Image p(0x4000);
  p.emit({0xF3, 0x31, 0x00, 0x88, 0x18, 0xFE});  // DI / LD SP,8800h / JR $
  p.at(0x0066);
  // LD HL,mailbox / LD B,8 / XOR A / sum: ADD A,(HL) / INC HL / DJNZ sum
  p.emit({0x21, uint8_t(mailbox), uint8_t(mailbox >> 8), 0x06, 0x08, 0xAF, 0x86, 0x23, 0x10, 0xFC});
  const std::vector<uint8_t> body = boardtest::Z80IfA(0x10, PsgToneStores(chip));
  const uint16_t code_at = mailbox + 1;
  std::vector<uint8_t> checked = {0x3A, uint8_t(code_at), uint8_t(code_at >> 8)};  // LD A,(mailbox+1)
  checked.insert(checked.end(), body.begin(), body.end());
  p.emit({0xBE, 0x20, uint8_t(checked.size())});  // CP (HL) / JR NZ,done
  p.emit(checked);
  p.emit({0xED, 0x45});  // done: RETN
  return p.bytes;
}

// Mr. Do! in miniature: IM 1 with interrupts on; the 60 Hz routine plays the
// tone on the first chip once request flag 10h reads 1.
inline std::vector<uint8_t> RequestProgram() {
  boardtest::Image p(0x8000);
  p.emit({0xF3, 0x31, 0x00, 0x90, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0x3A, 0x10, 0xEC});  // PUSH AF / LD A,(EC10h)
  std::vector<uint8_t> tone = PsgToneStores(0x9801);
  p.emit({0xFE, 0x01, 0x20, uint8_t(tone.size())}).emit(tone);
  p.emit({0xF1, 0xFB, 0xED, 0x4D});  // POP AF / EI / RETI
  return p.bytes;
}

}  // namespace universaltest
