// Made-up QSound board titles: Z80 programs assembled here, a sample ROM
// with one looped sine wave, and the archives and title items that name
// them. The DSP's table ROM is the stand-in of tests/support/qsound_rom.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <initializer_list>

namespace qsboard {

// Z80 code with labels for relative jumps.
struct Asm {
  std::vector<uint8_t> bytes;
  size_t pc = 0;
  std::map<std::string, size_t> labels;
  std::vector<std::pair<size_t, std::string>> fixups;  // displacement byte, target

  explicit Asm(size_t size) : bytes(size, 0) {}
  Asm& at(size_t address) {
    pc = address;
    return *this;
  }
  Asm& emit(std::initializer_list<uint8_t> data) {
    for (uint8_t b : data) bytes.at(pc++) = b;
    return *this;
  }
  Asm& label(const std::string& name) {
    labels[name] = pc;
    return *this;
  }
  // JR (0x18), JR NZ (0x20), JR Z (0x28), JR NC (0x30), JR C (0x38).
  Asm& jr(uint8_t opcode, const std::string& target) {
    emit({opcode, 0});
    fixups.emplace_back(pc - 1, target);
    return *this;
  }
  std::vector<uint8_t> Done() {
    for (const auto& [at, target] : fixups) bytes.at(at) = uint8_t(int(labels.at(target)) - int(at + 1));
    return bytes;
  }
};

// RAM cells the programs keep.
inline constexpr uint16_t kLoopCounter = 0xF100;   // 16-bit, stepped every poll
inline constexpr uint16_t kBlockCopy = 0xF110;     // the two bytes of the last poll
inline constexpr uint16_t kTornCount = 0xF120;     // polls whose bytes came from two codes
inline constexpr uint16_t kPlaying = 0xF130;
inline constexpr uint16_t kTimerCount = 0xF140;
inline constexpr uint16_t kNmiLog = 0xF160;        // ZN: the bytes of each NMI
inline constexpr uint16_t kNmiPointer = 0xF150;

inline constexpr uint16_t kToneCode = 0x0010;
inline constexpr int kSineStart = 0x1000;
inline constexpr int kSinePeriod = 64;
inline constexpr double kToneHz = 4000000 / 166 / double(kSinePeriod);  // 376.5 Hz

// A QSound register write from the program: LD B,reg / LD DE,value / CALL
// 0200h, where 0200h waits for the DSP to be ready and puts D, E and B at
// 0xD000-0xD002.
inline void QSoundWrite(Asm& a, uint8_t reg, uint16_t value) {
  a.emit({0x06, reg, 0x11, uint8_t(value), uint8_t(value >> 8), 0xCD, 0x00, 0x02});
}

// The polling program of the CPS-1 and CPS-2 boards. Each poll steps the
// loop counter and reads the command block's two bytes with one
// instruction (LD HL,(0C000h)). Codes whose two bytes are equal and 0x20-0x7F
// (the load test's) count as torn when the bytes differ. Code 0x0010 starts
// voice 0 on the sine wave; 0xFF00 (Stop) sets its volume to 0. The 250 Hz
// interrupt steps a counter.
inline std::vector<uint8_t> PollingProgram() {
  Asm a(0x30000);
  // DI / LD SP,0FFF0h / IM 1 / EI / JP 0100h (past the interrupt handler)
  a.emit({0xF3, 0x31, 0xF0, 0xFF, 0xED, 0x56, 0xFB, 0xC3, 0x00, 0x01});
  a.at(0x0100).label("loop");
  a.emit({0x2A, 0x00, 0xF1, 0x23, 0x22, 0x00, 0xF1});  // LD HL,(F100) / INC HL / LD (F100),HL
  a.emit({0x2A, 0x00, 0xC0, 0x22, 0x10, 0xF1});        // LD HL,(C000) / LD (F110),HL
  a.emit({0x7D, 0xFE, 0x20}).jr(0x38, "dispatch");     // LD A,L / CP 20h / JR C
  a.emit({0xFE, 0x80}).jr(0x30, "dispatch");           // CP 80h / JR NC
  a.emit({0xBC}).jr(0x28, "dispatch");                 // CP H / JR Z
  a.emit({0x3A, 0x20, 0xF1, 0x3C, 0x32, 0x20, 0xF1});  // torn: (F120)++
  a.label("dispatch");
  a.emit({0x3A, 0x30, 0xF1, 0x47});                    // LD A,(F130) / LD B,A
  a.emit({0x7D, 0xB7}).jr(0x20, "not_tone");           // LD A,L / OR A
  a.emit({0x7C, 0xFE, 0x10}).jr(0x20, "not_tone");     // LD A,H / CP 10h
  a.emit({0x78, 0xB7}).jr(0x20, "loop");               // already playing
  a.emit({0xCD, 0x00, 0x03, 0x3E, 0x01, 0x32, 0x30, 0xF1}).jr(0x18, "loop");
  a.label("not_tone");
  a.emit({0x7D, 0xFE, 0xFF}).jr(0x20, "loop");         // LD A,L / CP FFh
  a.emit({0x7C, 0xB7}).jr(0x20, "loop");               // LD A,H / OR A
  a.emit({0x78, 0xB7}).jr(0x28, "loop");               // silent already
  a.emit({0xCD, 0x00, 0x04, 0xAF, 0x32, 0x30, 0xF1}).jr(0x18, "loop");

  a.at(0x0038).emit({0xF5, 0x3A, 0x40, 0xF1, 0x3C, 0x32, 0x40, 0xF1, 0xF1, 0xFB, 0xED, 0x4D});
  // Waits for the DSP's ready flag (LD A,(0D007h) / OR A / JP P,0200h), as
  // the boards' programs do, then the three bytes.
  a.at(0x0200).emit({0x3A, 0x07, 0xD0, 0xB7, 0xF2, 0x00, 0x02});
  a.emit({0x7A, 0x32, 0x00, 0xD0, 0x7B, 0x32, 0x01, 0xD0, 0x78, 0x32, 0x02, 0xD0, 0xC9});
  a.at(0x0300);
  QSoundWrite(a, 0x78, 0);  // voice 0's bank sits in voice 15's first register
  QSoundWrite(a, 0x01, kSineStart);
  QSoundWrite(a, 0x03, 0);
  QSoundWrite(a, 0x05, kSineStart + kSinePeriod);
  QSoundWrite(a, 0x04, kSinePeriod);
  QSoundWrite(a, 0x80, 0x120);  // centre
  QSoundWrite(a, 0x02, 0x1000);  // one sample per DSP sample
  QSoundWrite(a, 0x06, 0x1000);
  a.emit({0xC9});
  a.at(0x0400);
  QSoundWrite(a, 0x06, 0);
  a.emit({0xC9});
  return a.Done();
}

// The ZN program: each NMI appends port 0 to a log at 0xF160.
inline std::vector<uint8_t> ZnProgram() {
  Asm a(0x10000);
  a.emit({0xF3, 0x31, 0xF0, 0xFF, 0x21, 0x60, 0xF1, 0x22, 0x50, 0xF1, 0x18, 0xFE});
  // PUSH AF / PUSH HL / LD HL,(F150) / IN A,(0) / LD (HL),A / INC HL /
  // LD (F150),HL / POP HL / POP AF / RETN
  a.at(0x0066).emit({0xF5, 0xE5, 0x2A, 0x50, 0xF1, 0xDB, 0x00, 0x77, 0x23, 0x22, 0x50, 0xF1, 0xE1, 0xF1, 0xED, 0x45});
  return a.Done();
}

// The sample ROM: one period of a sine wave at 0x1000, 8-bit signed.
inline std::vector<uint8_t> SineRom(size_t size = 0x2000) {
  std::vector<uint8_t> rom(size, 0);
  for (int i = 0; i < kSinePeriod; ++i)
    rom[kSineStart + i] = uint8_t(int8_t(std::lround(100 * std::sin(2 * M_PI * i / kSinePeriod))));
  return rom;
}

// The same bytes as a CPS-2 or ZN ROM holds them: each 16-bit word the
// other way round.
inline std::vector<uint8_t> Swapped(std::vector<uint8_t> rom) {
  for (size_t i = 0; i + 1 < rom.size(); i += 2) std::swap(rom[i], rom[i + 1]);
  return rom;
}

}  // namespace qsboard
