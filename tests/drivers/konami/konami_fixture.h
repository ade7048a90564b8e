// The sound programs of the Konami board tests, shared with the family tone
// table.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "drivers/konami/fastlane_driver.h"
#include "drivers/konami/labyrunr_driver.h"
#include "drivers/konami/surpatk_driver.h"
#include "tests/drivers/board_fixture.h"

namespace konamitest {

using boardtest::Image;

constexpr uint8_t kDdribbleToneCode = 0x24;
// Polls the low request flag at 0x0001, keeps the code at 0x0010 and keys
// the YM2203 tone (0x1000/0x1001) for the tone code.
inline std::vector<uint8_t> DoubleDribbleProgram() {
  Image p(0x10000);
  std::vector<uint8_t> body;
  for (const auto& [reg, value] : boardtest::OpnToneWrites())
    body.insert(body.end(), {0x86, reg, 0xB7, 0x10, 0x00, 0x86, value, 0xB7, 0x10, 0x01});
  p.at(0x8000).emit({0x10, 0xCE, 0x07, 0x00});  // LDS #$0700
  p.emit({0xB6, 0x00, 0x01, 0x27, 0xFB,          // loop: LDA $0001 / BEQ loop
          0x7F, 0x00, 0x01,                      // CLR $0001
          0xB6, 0x00, 0x00, 0xB7, 0x00, 0x10,    // LDA $0000 / STA $0010
          0x81, kDdribbleToneCode, 0x27, 0x03,           // CMPA #tone / BEQ +3
          0x7E, 0x80, 0x04});                    // JMP loop
  p.emit(body).emit({0x7E, 0x80, 0x04});
  p.at(0xFFFE).emit({0x80, 0x00});
  return p.bytes;
}

constexpr uint8_t kJailBreakToneCode = 0x21;
constexpr uint16_t kJailBreakTonePeriod = 64;  // 1536000 / (32 x 64) = 750 Hz
// A synthetic game program: the reset lands where the boot program goes; two
// start routines mark 0x1000 with the low byte of their address; the NMI
// handler counts, takes a pending request (flag 0x16CB, code 0x16CA) and
// keys an SN76489A tone for the tone code.
inline std::vector<uint8_t> JailBreakProgram(bool second_version) {
  Image p(0x10000);
  if (second_version) {
    p.at(0x805B).emit({0xB4});
    p.at(0x808F).emit({0x80});
  }
  p.at(0xAFA5).emit({0x86, 0xA5, 0xB7, 0x10, 0x00, 0x39});  // LDA #$A5 / STA $1000 / RTS
  p.at(0xAFB1).emit({0x86, 0xB1, 0xB7, 0x10, 0x00, 0x39});  // LDA #$B1 / STA $1000 / RTS
  std::vector<uint8_t> tone;
  for (uint8_t b : boardtest::Sn76489ToneBytes(kJailBreakTonePeriod)) tone.insert(tone.end(), {0x86, b, 0xB7, 0x31, 0x00});
  const auto skip = static_cast<uint8_t>(3 + 3 + 2 + 2 + tone.size());  // from after the BEQ to the RTI
  p.at(0x9000).emit({0x7C, 0x10, 0x01,                // INC $1001
                     0xB6, 0x16, 0xCB,                // LDA $16CB
                     0x27, skip,                      // BEQ rti
                     0x7F, 0x16, 0xCB,                // CLR $16CB
                     0xB6, 0x16, 0xCA,                // LDA $16CA
                     0xB7, 0x10, 0x02,                // STA $1002
                     0x81, kJailBreakToneCode,                 // CMPA #tone
                     0x26, uint8_t(tone.size())});    // BNE rti
  p.emit(tone).emit({0x3B});                          // rti: RTI
  p.at(0xFFFC).emit({0x90, 0x00});
  p.at(0xFFFE).emit({0x81, 0xA6});
  return p.bytes;
}

constexpr uint8_t kIronHorseFmCode = 0x31;
constexpr uint8_t kIronHorseSsgCode = 0x32;
constexpr uint16_t kIronHorseLastCode = 0x4010;
constexpr uint16_t kIronHorseEntries = 0x4011;
// IM 1 with INT enabled; the handler counts, reads the latch into 0x4010 and
// keys the YM2203 FM tone or an SSG tone (ports 0/1) for their codes.
inline std::vector<uint8_t> IronHorseProgram() {
  Image p(0x4000);
  p.at(0x0000).emit({0xF3, 0x31, 0x00, 0x44, 0xED, 0x56, 0xFB, 0x18, 0xFE});  // DI / LD SP / IM 1 / EI / JR $
  p.at(0x0038).emit({0x21, uint8_t(kIronHorseEntries), uint8_t(kIronHorseEntries >> 8), 0x34,  // LD HL,count / INC (HL)
                     0x3A, 0x00, 0x80,                                     // LD A,(8000h)
                     0x32, uint8_t(kIronHorseLastCode), uint8_t(kIronHorseLastCode >> 8)});  // LD (last),A
  p.emit(boardtest::Z80IfA(kIronHorseSsgCode, boardtest::Z80WritesOut(boardtest::AyToneWrites(0x80), 0x00, 0x01)));
  // The FM writes are longer than a relative jump: CP / JP NZ,end.
  const std::vector<uint8_t> fm = boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x00, 0x01);
  const auto end = static_cast<uint16_t>(p.pc + 3 + 2 + 3 + fm.size());
  p.emit({0x3A, uint8_t(kIronHorseLastCode), uint8_t(kIronHorseLastCode >> 8), 0xFE, kIronHorseFmCode, 0xC2, uint8_t(end), uint8_t(end >> 8)});
  p.emit(fm).emit({0xFB, 0xED, 0x4D});  // end: EI / RETI
  return p.bytes;
}

constexpr uint16_t kSurpriseAttackResetAddress = 0x9000;
constexpr uint16_t kSurpriseAttackLastCode = 0x0010;  // where the test's sound entry keeps A
constexpr uint8_t kSurpriseAttackToneCode = 0x12;
// The program ROM: the reset vector, an RTS as the sound set-up in bank
// 0x1B, and at `entry` a sound entry that stores the code it is given and
// keys the YM2151 tone (LDA #reg / STA $5FD0 / LDA #value / STA $5FD1).
inline std::vector<uint8_t> SurpriseAttackProgram(uint16_t entry = 0xE235, uint16_t version = 0) {
  std::vector<uint8_t> rom(SurpriseAttackDriver::kRomSize, 0);
  auto image = [&](uint16_t a) -> uint8_t& { return rom[0x38000 + (a - 0x8000)]; };
  image(0xFFFE) = kSurpriseAttackResetAddress >> 8;
  image(0xFFFF) = kSurpriseAttackResetAddress & 0xFF;
  image(0x8588) = version & 0xFF;
  image(0x8589) = version >> 8;
  rom[0x1B * 0x2000] = 0x8F;  // RTS
  std::vector<uint8_t> code = {0x3A, 0x07, kSurpriseAttackLastCode >> 8, kSurpriseAttackLastCode & 0xFF};
  for (auto [reg, value] : boardtest::OpmToneWrites()) {
    code.insert(code.end(), {0x10, reg, 0x3A, 0x07, 0x5F, 0xD0, 0x10, value, 0x3A, 0x07, 0x5F, 0xD1});
  }
  code.push_back(0x8F);
  std::memcpy(&image(entry), code.data(), code.size());
  return rom;
}

constexpr uint16_t kTimePilotTonePeriod = 0x100;
constexpr uint8_t kTimePilotToneCode = 0x10;
// A sound program in the Time Pilot shape: it idles in interrupt mode 1;
// the handler selects AY #0 register 14 at 0x5000, reads the code at
// 0x4000, keys a tone on AY #0 for 0x10 and mutes channel A for 0.
inline std::vector<uint8_t> TimePilotProgram() {
  Image p(0x2000);
  // DI / LD SP,3400h / IM 1 / EI / JR $
  p.emit({0xF3, 0x31, 0x00, 0x34, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  // 0038: PUSH AF / PUSH BC / LD A,0Eh / LD (5000h),A / LD A,(4000h) / LD B,A
  p.at(0x0038).emit({0xF5, 0xC5, 0x3E, 0x0E, 0x32, 0x00, 0x50, 0x3A, 0x00, 0x40, 0x47});
  p.emit(boardtest::Z80IfA(kTimePilotToneCode, boardtest::Z80WritesStore(boardtest::AyToneWrites(kTimePilotTonePeriod), 0x5000, 0x4000)));
  p.emit({0x78});  // LD A,B
  p.emit(boardtest::Z80IfA(0x00, boardtest::Z80WritesStore({{8, 0x00}}, 0x5000, 0x4000)));
  p.emit({0xC1, 0xF1, 0xFB, 0xED, 0x4D});  // POP BC / POP AF / EI / RETI
  return p.bytes;
}

constexpr uint8_t kOpm6809ToneCode = 0x12;

// Where a fixture program keeps its state: `ram` counts the IRQ handler's
// entries, ram + 1 holds the last code it read; the stack sits above.
struct Opm6809Layout {
  uint16_t cell;  // the code cell the handler reads
  uint16_t ram;
  uint16_t opm;   // the YM2151's register port (data at opm + 1)
};

// 6809 code: LDA #reg / STA opm / LDA #value / STA opm+1 for each write.
inline std::vector<uint8_t> Opm6809Writes(uint16_t opm) {
  std::vector<uint8_t> code;
  const uint16_t data = static_cast<uint16_t>(opm + 1);
  for (const auto& [reg, value] : boardtest::OpmToneWrites())
    code.insert(code.end(), {0x86, reg, 0xB7, uint8_t(opm >> 8), uint8_t(opm), 0x86, value, 0xB7, uint8_t(data >> 8),
                             uint8_t(data)});
  return code;
}

// Unmasked idle; the IRQ handler counts, keeps the code and keys the YM2151
// tone for the tone code.
inline std::vector<uint8_t> Opm6809Program(const Opm6809Layout& l) {
  Image p(0x10000);
  const uint16_t stack = static_cast<uint16_t>(l.ram + 0x700);
  p.at(0x8000).emit({0x10, 0xCE, uint8_t(stack >> 8), uint8_t(stack), 0x1C, 0xEF, 0x20, 0xFE});
  const std::vector<uint8_t> body = Opm6809Writes(l.opm);
  const uint16_t last = static_cast<uint16_t>(l.ram + 1);
  const uint16_t done = static_cast<uint16_t>(0x8100 + 3 + 3 + 3 + 2 + 2 + 3 + body.size());
  p.at(0x8100).emit({0x7C, uint8_t(l.ram >> 8), uint8_t(l.ram),       // INC count
                     0xB6, uint8_t(l.cell >> 8), uint8_t(l.cell),     // LDA cell
                     0xB7, uint8_t(last >> 8), uint8_t(last),         // STA last
                     0x81, kOpm6809ToneCode, 0x27, 0x03,                     // CMPA / BEQ +3
                     0x7E, uint8_t(done >> 8), uint8_t(done)});       // JMP done
  p.emit(body).emit({0x3B});
  p.at(0xFFF8).emit({0x81, 0x00});
  p.at(0xFFFE).emit({0x80, 0x00});
  return p.bytes;
}

constexpr Opm6809Layout kContraLayout = {0x0000, 0x6000, 0x2000};
constexpr Opm6809Layout kRocknRageLayout = {0x5000, 0x7000, 0x6000};

// 6809 code writing each (register, value) pair to the YM2203 at
// 0x1000/0x1001: LDA #reg / STA $1000 / LDA #value / STA $1001.
inline std::vector<uint8_t> M6809OpnWrites(const std::vector<std::pair<uint8_t, uint8_t>>& writes) {
  std::vector<uint8_t> code;
  for (const auto& [reg, value] : writes) code.insert(code.end(), {0x86, reg, 0xB7, 0x10, 0x00, 0x86, value, 0xB7, 0x10, 0x01});
  return code;
}

constexpr uint8_t kBladesToneCode = 0x10;
constexpr uint16_t kBladesIrqCount = 0x0900;
inline std::vector<uint8_t> BladesProgram() {
  Image p(0x10000);
  p.at(0x8000).emit({0x10, 0xCE, 0x08, 0x00, 0x1A, 0x10, 0x20, 0xFE});  // LDS #$0800 / ORCC #$10 / BRA *
  const std::vector<uint8_t> body = M6809OpnWrites(boardtest::OpnToneWrites());
  const uint16_t done = static_cast<uint16_t>(0x8100 + 3 + 3 + 2 + 2 + 3 + body.size());
  p.at(0x8100).emit({0x7C, 0x09, 0x00, 0xB6, 0x60, 0x00, 0x81, kBladesToneCode, 0x27, 0x03, 0x7E, uint8_t(done >> 8),
                     uint8_t(done)});  // INC $0900 / LDA $6000 / CMPA / BEQ +3 / JMP done
  p.emit(body).emit({0x3B});  // RTI
  p.at(0xFFF8).emit({0x81, 0x00});
  p.at(0xFFFE).emit({0x80, 0x00});
  return p.bytes;
}

// Combat School: IM 1 and idle; the 0x38 handler reads the code through
// `read` and keys the YM2203 tone at `opn` for the tone code.
inline std::vector<uint8_t> CombatProgram(uint16_t read, uint16_t opn) {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0x87, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  const std::vector<uint8_t> body = boardtest::Z80WritesStore(boardtest::OpnToneWrites(), opn, opn + 1);
  const uint16_t done = static_cast<uint16_t>(0x38 + 3 + 2 + 3 + body.size());
  p.at(0x38).emit({0x3A, uint8_t(read), uint8_t(read >> 8), 0xFE, kBladesToneCode, 0xC2, uint8_t(done), uint8_t(done >> 8)});
  p.emit(body).emit({0xFB, 0xED, 0x4D});  // EI / RETI
  return p.bytes;
}

// HD6309 code: LDA #value / STA address for each write.
inline std::vector<uint8_t> HD6309StoreBytes(const std::vector<std::pair<uint16_t, uint8_t>>& writes) {
  std::vector<uint8_t> code;
  for (const auto& [address, value] : writes)
    code.insert(code.end(), {0x86, value, 0xB7, uint8_t(address >> 8), uint8_t(address)});
  return code;
}

constexpr uint8_t kFastLaneTone = 0x05;
constexpr uint16_t kFastLanePitch = 0x180;
constexpr size_t kFastLaneSquare = 16;  // samples per period of the looped square
constexpr double kFastLaneHz = 64.0 * 15600.0 * 0.89488625 / (512 - kFastLanePitch) / kFastLaneSquare;
// A synthetic Fast Lane program: the reset lands where the boot program
// goes, the IRQ where its IRQ routine goes. The start routine (0xC77C)
// marks 0x33D2/0x33D3, selects bank 0x10 from the instruction that ends at
// 0x8621, then ends three slices before it returns. The sound entry
// (0xC740, whose LDX operand the driver rewrites) keeps X and the code and
// keys a 007232 #1 square for the tone code; the NMI counts.
inline std::vector<uint8_t> FastLaneProgram() {
  Image p(FastLaneDriver::kProgramSize);
  const std::vector<uint8_t> banks = boardtest::Pattern(0x10000, 0x5B);
  p.at(0x10000).emit(banks);
  p.at(0xC77C).emit({0xB6, 0x40, 0x00, 0xB7, 0x10, 0x06,  // LDA $4000 / STA $1006
                     0x86, 0x77, 0xB7, 0x33, 0xD2,        // LDA #$77 / STA $33D2
                     0xB7, 0x33, 0xD3,                    // STA $33D3
                     0xBD, 0x86, 0x1C,                    // JSR $861C
                     0xB6, 0x40, 0x00, 0xB7, 0x10, 0x07,  // LDA $4000 / STA $1007
                     0xC6, 0x03,                          // LDB #3
                     0xB7, 0x0F, 0x00,                    // loop: STA $0F00
                     0x5A, 0x26, 0xFA,                    // DECB / BNE loop
                     0x39});                              // RTS
  p.at(0x861C).emit({0x86, 0x10, 0xB7, 0x0C, 0x00, 0x39});  // LDA #$10 / STA $0C00 / RTS
  p.at(0xC740).emit({0x12, 0x12, 0x12, 0x8E, 0x00, 0x00, 0x7E, 0xA0, 0x00});  // NOPs / LDX #0 / JMP $A000
  p.at(0xC750).emit(boardtest::Pattern(44, 0xC5));
  const std::vector<uint8_t> tone = HD6309StoreBytes({{0x0D0D, 0xFF},  // register 12: both volumes 15
                                                {0x0D0C, 0x01},  // 13: channel A loops
                                                {0x0D01, uint8_t(kFastLanePitch)},
                                                {0x0D00, uint8_t(kFastLanePitch >> 8)},
                                                {0x0D03, 0x00},
                                                {0x0D02, 0x00},
                                                {0x0D05, 0x00},
                                                {0x0D04, 0x00}});  // 5: key on
  p.at(0xA000).emit({0xBF, 0x10, 0x04,         // STX $1004
                     0xB6, 0x33, 0x21,         // LDA $3321
                     0xB7, 0x10, 0x02,         // STA $1002
                     0x81, kFastLaneTone,      // CMPA #tone
                     0x26, uint8_t(tone.size())});  // BNE rts
  p.emit(tone).emit({0x39});
  p.at(0x9000).emit({0x7C, 0x10, 0x01, 0x3B});  // INC $1001 / RTI
  p.at(0xFFF8).emit({0x8C, 0xEC});
  p.at(0xFFFC).emit({0x90, 0x00});
  p.at(0xFFFE).emit({0x84, 0x5D});
  return p.bytes;
}

// 007232 #1's sample: a square of 16 samples a period, then the end mark.
inline std::vector<uint8_t> FastLaneSquareSample() {
  std::vector<uint8_t> pcm(0x1001);
  for (size_t i = 0; i + 1 < pcm.size(); ++i) pcm[i] = (i % kFastLaneSquare) < kFastLaneSquare / 2 ? 0x70 : 0x10;
  pcm.back() = 0x80;
  return pcm;
}

constexpr uint8_t kLabyrinthTone = 0x31;
constexpr double kLabyrinthOpnClock = 3000000.0;
// A synthetic Labyrinth Runner program: every bank a pattern; the sound
// bank (offset 0x1C000, seen at 0x4000) starts with a routine that marks
// 0x1000 and tries a store into its own window; the NMI handler counts,
// takes a pending request (flag 0x1E1D, code 0x1E1E) and calls a YM2203 #1
// FM tone for the tone code.
inline std::vector<uint8_t> LabyrinthProgram() {
  Image p(LabyrinthRunnerDriver::kProgramSize);
  p.emit(boardtest::Pattern(p.bytes.size(), 0x3D));
  p.at(0x1C000).emit({0x86, 0x55, 0xB7, 0x10, 0x00,  // LDA #$55 / STA $1000
                      0xB7, 0x40, 0x10,              // STA $4010 (the window takes no writes)
                      0x39});                        // RTS
  p.at(0x9000).emit({0x7C, 0x10, 0x01,               // INC $1001
                     0xB6, 0x1E, 0x1D,               // LDA $1E1D
                     0x27, 0x10,                     // BEQ rti
                     0x7F, 0x1E, 0x1D,               // CLR $1E1D
                     0xB6, 0x1E, 0x1E,               // LDA $1E1E
                     0xB7, 0x10, 0x02,               // STA $1002
                     0x81, kLabyrinthTone,           // CMPA #tone
                     0x26, 0x03,                     // BNE rti
                     0xBD, 0xA0, 0x00,               // JSR $A000
                     0x3B});                         // rti: RTI
  std::vector<uint8_t> tone;
  for (const auto& [reg, value] : boardtest::OpnToneWrites()) {
    const std::vector<uint8_t> pair = HD6309StoreBytes({{0x0801, reg}, {0x0800, value}});
    tone.insert(tone.end(), pair.begin(), pair.end());
  }
  p.at(0xA000).emit(tone).emit({0x39});
  p.at(0xFFFC).emit({0x90, 0x00});
  p.at(0xFFFE).emit({0x80, 0x00});
  return p.bytes;
}

inline void GxMoveByte(Image& p, uint8_t value, uint32_t address) { p.words({0x13FC, value}).long_be(address); }

inline constexpr uint32_t kChip1 = 0x200000;
inline constexpr uint32_t kPlayCount = 0x100000, kTimerCount = 0x100002;
inline constexpr uint32_t kCommand8 = 0x400010;
inline constexpr uint32_t kDspData = 0x300001, kDspControl = 0x500001;

// The sound program: interrupts on, then BRA *. Level 1 counts at 0x100000
// and, when command register 8 holds a code, keys 054539 #1's channel 0 on
// the square wave of the 054539 fixture (code 0 keys it off); level 2
// counts at 0x100002. Big-endian, as the 68000 sees it.
inline Image GxSoundProgram() {
  Image p(0x1000);
  p.long_be(0x10FF00).long_be(0x400);
  p.at(0x64).long_be(0x600);
  p.at(0x68).long_be(0x800);
  p.at(0x400).words({0x46FC, 0x2000, 0x60FE});  // MOVE #$2000,SR / BRA *
  p.at(0x600).words({0x5279}).long_be(kPlayCount);  // ADDQ.W #1,(count).L
  p.words({0x4A39}).long_be(kCommand8);              // TST.B (command 8).L
  const size_t branch = p.pc;
  p.words({0x6700, 0});  // BEQ.W off (patched)
  const std::pair<uint16_t, uint8_t> key_on[] = {
      {0x22F, 0x01}, {0x000, 0x00}, {0x001, 0x00}, {0x002, 0x01}, {0x003, 0x00}, {0x004, 0x00},
      {0x005, 0x88}, {0x008, 0x00}, {0x009, 0x00}, {0x00A, 0x00}, {0x00C, 0x00}, {0x00D, 0x00},
      {0x00E, 0x00}, {0x200, 0x00}, {0x201, 0x01}, {0x214, 0x01}};
  for (const auto& [reg, value] : key_on) GxMoveByte(p, value, kChip1 + 2u * reg);
  p.words({0x4E73});  // RTE
  const size_t off = p.pc;
  GxMoveByte(p, 0x01, kChip1 + 2u * 0x215);
  p.words({0x4E73});
  const uint16_t disp = static_cast<uint16_t>(off - (branch + 2));
  p.bytes[branch + 2] = uint8_t(disp >> 8);
  p.bytes[branch + 3] = uint8_t(disp);
  p.at(0x800).words({0x5279}).long_be(kTimerCount).words({0x4E73});
  return p;
}

// The program as each board's files hold it.
inline std::vector<boardtest::Member> ProgramFiles(const std::string& type) {
  const Image p = GxSoundProgram();
  if (type == "systemgx") return {{"even.bin", p.Half(true, p.bytes.size() / 2)}, {"odd.bin", p.Half(false, p.bytes.size() / 2)}};
  std::vector<uint8_t> swapped = p.bytes;
  for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  return {{"prog.bin", swapped}};
}

inline std::vector<boardtest::Rom> ProgramRoms(const std::string& type) {
  if (type == "systemgx") return {{"code", "even.bin", 0}, {"code", "odd.bin", 0x20000}, {"pcm", "pcm.bin", 0}};
  return {{"code", "prog.bin", 0}, {"pcm", "pcm.bin", 0}};
}


// DI / LD SP,87F0h / [the YM3812 tone written to the chip at `chip`] / JR $
inline std::vector<uint8_t> OplToneProgram(uint16_t chip) {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0x87}).emit(boardtest::Z80WritesStore(boardtest::OplToneWrites(), chip, uint16_t(chip + 1)));
  p.emit({0x18, 0xFE});
  return p.bytes;
}

// Counts its starts at 0xE000 and idles; the routine at 0x3000 counts its
// calls at 0xE001 and keys channel 0 of both chips (period 0x100 on the
// left chip, 0x80 on the right one).
inline std::vector<uint8_t> KonamiTestBoardProgram() {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0x00, 0xF0, 0x21, 0x00, 0xE0, 0x34, 0x18, 0xFE});
  p.at(0x0066).emit({0x76, 0x76, 0x76, 0x76, 0x76});  // overwritten by the driver
  p.at(0x3000).emit({0x21, 0x01, 0xE0, 0x34});       // LD HL,E001h / INC (HL)
  for (uint8_t b : {0x80, 0x10, 0x90}) p.emit({0x3E, b, 0xD3, 0x00});
  for (uint8_t b : {0x80, 0x08, 0x90}) p.emit({0x3E, b, 0xD3, 0x04});
  p.emit({0xC9});  // RET
  return p.bytes;
}

inline constexpr uint8_t kGreenBeretToneCode = 0x10;
inline constexpr uint16_t kGreenBeretTonePeriod = 64;  // 1536000 / (32 x 64) = 750 Hz
// Green Beret's game program in miniature: it polls the request code the
// driver posts at D81Bh and, for the tone code, keys an SN76489A tone
// through F400h.
inline std::vector<uint8_t> GreenBeretToneProgram() {
  Image p(0x10000);
  p.emit({0xF3, 0x31, 0x00, 0xD0});                                     // DI / LD SP,D000h
  p.emit({0x3A, 0x1B, 0xD8, 0xFE, kGreenBeretToneCode, 0x20, 0xF9});  // loop: LD A,(D81Bh) / CP code / JR NZ,loop
  for (uint8_t b : boardtest::Sn76489ToneBytes(kGreenBeretTonePeriod)) p.emit({0x3E, b, 0x32, 0x00, 0xF4});
  p.emit({0x18, 0xFE});
  return p.bytes;
}

}  // namespace konamitest
