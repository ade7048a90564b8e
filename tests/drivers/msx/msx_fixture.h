// The MSX machine's test program: a "code" item for 0x0400 (the machine's
// default init_pc) that waits for commands on port 0x02 and plays a tone.
//
//   0400  IM 1 / EI
//   0403  loop: IN A,(02h) / CP 1 / JR Z,play / CP 2 / JR Z,stop / JR loop
//   040F  play: IN A,(04h) / OR A / JR NZ,fm
//         PSG channel A through WRTPSG (0093h): period = the code's low byte
//         (port 0x03), coarse 0, volume 15
//   0429  done: XOR A / OUT (02h),A / JR loop
//   042E  fm: eleven YM2413 writes from the table through ports 7Ch/7Dh
//   043F  stop: PSG volume 0 through WRTPSG; YM2413 key off
//   044F  table
//
// A code whose second byte is 0 plays the PSG at 1,789,772 / (16 x low
// byte) Hz; any other second byte plays the YM2413's user instrument as a
// plain sine (modulator at TL 63) at F-number 290, block 4: 440 Hz.
#pragma once

#include <cstdint>
#include <vector>

namespace msxtest {

constexpr uint16_t kInitPc = 0x0400;
constexpr int kPsgPeriod = 254;  // code 0xFE
constexpr double kPsgHz = 1789772.0 / (16.0 * kPsgPeriod);
constexpr int kFmCode = 0x0100;
constexpr double kFmHz = 290.0 * (3579545.0 / 72.0) / 32768.0;

inline std::vector<uint8_t> ToneProgram() {
  return {
      0xED, 0x56, 0xFB,                                // IM 1 / EI
      0xDB, 0x02, 0xFE, 0x01, 0x28, 0x06,              // loop: IN A,(02h) / CP 1 / JR Z,play
      0xFE, 0x02, 0x28, 0x32, 0x18, 0xF4,              // CP 2 / JR Z,stop / JR loop
      0xDB, 0x04, 0xB7, 0x20, 0x1A,                    // play: IN A,(04h) / OR A / JR NZ,fm
      0xDB, 0x03, 0x5F, 0xAF, 0xCD, 0x93, 0x00,        // IN A,(03h) / LD E,A / XOR A / CALL WRTPSG
      0x1E, 0x00, 0x3E, 0x01, 0xCD, 0x93, 0x00,        // LD E,0 / LD A,1 / CALL WRTPSG
      0x1E, 0x0F, 0x3E, 0x08, 0xCD, 0x93, 0x00,        // LD E,0Fh / LD A,8 / CALL WRTPSG
      0xAF, 0xD3, 0x02, 0x18, 0xD5,                    // done: XOR A / OUT (02h),A / JR loop
      0x21, 0x4F, 0x04, 0x06, 0x0B,                    // fm: LD HL,table / LD B,11
      0x7E, 0xD3, 0x7C, 0x23, 0x7E, 0xD3, 0x7D, 0x23,  // next: register, data
      0x10, 0xF6, 0x18, 0xEA,                          // DJNZ next / JR done
      0x1E, 0x00, 0x3E, 0x08, 0xCD, 0x93, 0x00,        // stop: LD E,0 / LD A,8 / CALL WRTPSG
      0x3E, 0x20, 0xD3, 0x7C, 0xAF, 0xD3, 0x7D,        // YM2413 register 20h := 0 (key off)
      0x18, 0xDA,                                      // JR done
      // table: user instrument (sustained, MUL 1, modulator TL 63, fastest
      // attack, sustain level 0), instrument 0 at full volume, F-number 290,
      // key on at block 4
      0x00, 0x21, 0x01, 0x21, 0x02, 0x3F, 0x03, 0x00, 0x04, 0xF0, 0x05, 0xF0, 0x06, 0x0F, 0x07, 0x0F,
      0x30, 0x00, 0x10, 0x22, 0x20, 0x19,
  };
}

}  // namespace msxtest
