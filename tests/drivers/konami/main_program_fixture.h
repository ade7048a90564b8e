// Synthetic game programs for the boards whose only processor runs the
// whole game (Yie Ar Kung-Fu, Shao-lin's Road on the 6809, Ping-Pong on the
// Z80): tiny routines where the driver patches or calls, each keying an
// SN76489 tone for its tone code.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/konami/pingpong_driver.h"
#include "drivers/konami/shaolins_driver.h"
#include "drivers/konami/yiear_driver.h"
#include "tests/drivers/board_fixture.h"

namespace mainprogramtest {

using boardtest::Image;

inline constexpr uint16_t kTonePeriod = 64;

// 6809: `tone` as LDA #byte / STA chip for each byte of an SN76489 tone.
inline std::vector<uint8_t> M6809Tone(uint16_t period, uint16_t chip) {
  std::vector<uint8_t> code;
  for (uint8_t b : boardtest::Sn76489ToneBytes(period))
    code.insert(code.end(), {0x86, b, 0xB7, uint8_t(chip >> 8), uint8_t(chip)});
  return code;
}

// 6809: a handler that counts itself at `count`, takes a pending request
// (flag, code), notes the code at `last` and keys `tone` for `tone_code`;
// ends with RTI.
inline std::vector<uint8_t> M6809RequestHandler(uint16_t count, uint16_t flag, uint16_t code, uint16_t last,
                                                uint8_t tone_code, const std::vector<uint8_t>& tone) {
  const auto skip = static_cast<uint8_t>(3 + 3 + 2 + 2 + tone.size());  // from after the BEQ to the RTI
  std::vector<uint8_t> h = {0x7C, uint8_t(count >> 8), uint8_t(count),  // INC count
                            0xB6, uint8_t(flag >> 8),  uint8_t(flag),   // LDA flag
                            0x27, skip,                                  // BEQ rti
                            0x7F, uint8_t(flag >> 8),  uint8_t(flag),   // CLR flag
                            0xB6, uint8_t(code >> 8),  uint8_t(code),   // LDA code
                            0xB7, uint8_t(last >> 8),  uint8_t(last),   // STA last
                            0x81, tone_code,                             // CMPA #tone
                            0x26, uint8_t(tone.size())};                 // BNE rti
  h.insert(h.end(), tone.begin(), tone.end());
  h.push_back(0x3B);  // rti: RTI
  return h;
}

inline constexpr uint8_t kYieArTone = 0x1A;
inline constexpr uint16_t kYieArEnable = 0x5100;  // the program copies it to 0x4000
inline constexpr uint16_t kYieArIrqs = 0x5200;
inline constexpr uint16_t kYieArNmis = 0x5201;
inline constexpr uint16_t kYieArLast = 0x5202;

// Starts with `enable` in 0x5100 and copies 0x5100 to 0x4000 for ever; the
// IRQ handler takes the requests, the NMI handler counts.
inline std::vector<uint8_t> YieArProgram(uint8_t enable) {
  Image p(0x10000);
  p.at(0x8000).emit({0x10, 0xCE, 0x5F, 0xF0,  // LDS #$5FF0
                     0x86, enable,            // LDA #enable
                     0xB7, 0x51, 0x00,        // STA $5100
                     0x1C, 0xEF,              // ANDCC #$EF
                     0xB6, 0x51, 0x00,        // loop: LDA $5100
                     0xB7, 0x40, 0x00,        // STA $4000
                     0x20, 0xF8});            // BRA loop
  p.at(0x9000).emit(M6809RequestHandler(kYieArIrqs, YieArDriver::kCodeFlag, YieArDriver::kCodeCell, kYieArLast,
                                        kYieArTone, M6809Tone(kTonePeriod, 0x4900)));
  p.at(0x9100).emit({0x7C, 0x52, 0x01, 0x3B});  // INC $5201 / RTI
  p.at(0xFFF8).emit({0x90, 0x00});
  p.at(0xFFFC).emit({0x91, 0x00});
  p.at(0xFFFE).emit({0x80, 0x00});
  return p.bytes;
}

inline constexpr uint8_t kShaolinsTone = 0x2C;
inline constexpr uint16_t kShaolinsTonePeriod = 96;  // 3072000 / (32 x 96) = 1000 Hz on the second chip
inline constexpr uint16_t kShaolinsNmis = 0x2900;
inline constexpr uint16_t kShaolinsLast = 0x2901;
inline constexpr uint16_t kShaolinsSwi = 0x2902;

// Jumps to 0xB8C4, whose SWIs (over 0xB8C4-0xB8C7 and 0xB8D0) only the
// driver's patch keeps from running; the NMI handler takes the requests and
// keys the second SN76489A.
inline std::vector<uint8_t> ShaolinsProgram() {
  Image p(0x10000);
  p.at(0x4000).emit({0x5C});
  p.at(0x6000).emit({0x10, 0xCE, 0x3F, 0xF0, 0x7E, 0xB8, 0xC4});  // LDS #$3FF0 / JMP $B8C4
  p.at(0x7000).emit(M6809RequestHandler(kShaolinsNmis, ShaolinsDriver::kCodeFlag, ShaolinsDriver::kCodeCell,
                                        kShaolinsLast, kShaolinsTone, M6809Tone(kShaolinsTonePeriod, 0x0400)));
  p.at(0x7100).emit({0x86, 0xEE, 0xB7, 0x29, 0x02, 0x3B});  // SWI: LDA #$EE / STA $2902 / RTI
  p.at(0xB8C4).emit({0x3F, 0x3F, 0x3F, 0x3F, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12});
  p.emit({0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x20, 0xF9});
  p.at(0xFFFA).emit({0x71, 0x00, 0x70, 0x00, 0x60, 0x00});  // SWI, NMI, reset
  return p.bytes;
}

inline constexpr uint8_t kPingPongTone = 0x05;
inline constexpr uint16_t kPingPongIrqs = 0x8100;
inline constexpr uint16_t kPingPongInit = 0x8102;   // 1 from 0x0146, 2 from 0x0189
inline constexpr uint16_t kPingPongLogSize = 0x8110;
inline constexpr uint16_t kPingPongSecond = 0x8111;  // calls of 0x0C1B
inline constexpr uint16_t kPingPongLog = 0x8200;

// HALTs at the reset (the driver's jump replaces them), an interrupt
// handler that counts and clears the line at 0xA600, the two initialisation
// routines, and the sound routines: 0x1915 logs A at 0x8200 on, silences
// tone 0 for 0 and keys it for the tone code; 0x0C1B counts.
inline std::vector<uint8_t> PingPongProgram() {
  Image p(0x8000);
  p.emit({0x76, 0x76, 0x76});
  p.at(0x0038).emit({0xF5, 0x3A, 0x00, 0x81, 0x3C, 0x32, 0x00, 0x81,  // PUSH AF / count
                     0xAF, 0x32, 0x00, 0xA6,                          // XOR A / LD (A600h),A
                     0xF1, 0xFB, 0xED, 0x4D});                        // POP AF / EI / RETI
  p.at(0x0146).emit({0x3E, 0x01, 0x32, 0x02, 0x81, 0xC9});
  p.at(0x0189).emit({0x3E, 0x02, 0x32, 0x03, 0x81, 0xC9});
  p.at(0x0C1B).emit({0x21, 0x11, 0x81, 0x34, 0xC9});  // LD HL,8111h / INC (HL) / RET
  const std::vector<uint8_t> tone = boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(kTonePeriod), 0xA400);
  p.at(0x1915).emit({0x47, 0x3A, 0x10, 0x81, 0x6F, 0x26, 0x82, 0x70,  // LD B,A / L = size / H = 82h / LD (HL),B
                     0x3C, 0x32, 0x10, 0x81, 0x78,                    // INC A / LD (8110h),A / LD A,B
                     0xB7, 0x20, 0x05, 0x3E, 0x9F, 0x32, 0x00, 0xA4,  // OR A / JR NZ / tone 0 off
                     0x78})                                           // LD A,B
      .emit(boardtest::Z80IfA(kPingPongTone, tone))
      .emit({0xC9});
  return p.bytes;
}

}  // namespace mainprogramtest
