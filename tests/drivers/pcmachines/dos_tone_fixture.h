// The DOS players' fixture, shared by their tests and benchmark: the
// resident .COM of programs/dos_tone.s, the data file it reads from handle
// 5 (the chip's two ports, the voice, the stop's key off) and the console
// texts that key a YM2203/YM2608 channel 1 tone, a YM3812's, or any chip's
// pairs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace dostone {

inline std::vector<uint8_t> Program(const std::string& programs_dir) {
  std::ifstream in(programs_dir + "/dos_tone.bin", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The OPN voice: algorithm 7, one carrier at full level, fast attack, no
// decay; the stop keys channel 1 off.
inline std::vector<uint8_t> OpnData(uint16_t address_port, uint16_t data_port) {
  const uint8_t voice[] = {0xB0, 0x07, 0x30, 0x01, 0x34, 0x01, 0x38, 0x01, 0x3C, 0x01, 0x40, 0x7F, 0x44, 0x7F,
                           0x48, 0x7F, 0x4C, 0x00, 0x50, 0x1F, 0x54, 0x1F, 0x58, 0x1F, 0x5C, 0x1F, 0x60, 0x00,
                           0x64, 0x00, 0x68, 0x00, 0x6C, 0x00, 0x70, 0x00, 0x74, 0x00, 0x78, 0x00, 0x7C, 0x00,
                           0x80, 0x0F, 0x84, 0x0F, 0x88, 0x0F, 0x8C, 0x0F, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00};
  std::vector<uint8_t> d(4 + sizeof voice);
  d[0] = static_cast<uint8_t>(address_port);
  d[1] = static_cast<uint8_t>(address_port >> 8);
  d[2] = static_cast<uint8_t>(data_port);
  d[3] = static_cast<uint8_t>(data_port >> 8);
  std::copy(std::begin(voice), std::end(voice), d.begin() + 4);
  return d;
}

constexpr uint16_t kFnum = 1040;

// Channel 1 keyed at kFnum and `block`, as console text.
inline std::string OpnKeyText(int block) {
  char text[64];
  std::snprintf(text, sizeof text, "28 00 A4 %02X A0 10 28 F0\r\n", block << 3 | kFnum >> 8);
  return text;
}
// Its pitch at the 26K board's 3.9936 MHz.
inline double OpnHz(int block) { return kFnum * 3993600.0 * (1 << (block - 1)) / (72.0 * (1 << 20)); }

// The YM3812 voice of the AdLib card (ports 0x388/0x389), or of another
// OPL at `address_port`/`data_port`: both slots to the output, the
// modulator silent, the carrier sustained at full level; the stop keys
// channel 1 off.
inline std::vector<uint8_t> OplDataAt(uint16_t address_port, uint16_t data_port) {
  const uint8_t voice[] = {0x88, 0x03, 0x89, 0x03, 0x20, 0x21, 0x23, 0x21, 0x40, 0x3F, 0x43, 0x00, 0x60, 0xF0,
                           0x63, 0xF0, 0x80, 0x0F, 0x83, 0x0F, 0xC0, 0x01, 0x00, 0x00, 0xB0, 0x00, 0x00, 0x00};
  std::vector<uint8_t> d(std::begin(voice), std::end(voice));
  d[0] = static_cast<uint8_t>(address_port);
  d[1] = static_cast<uint8_t>(address_port >> 8);
  d[2] = static_cast<uint8_t>(data_port);
  d[3] = static_cast<uint8_t>(data_port >> 8);
  return d;
}
inline std::vector<uint8_t> OplData() { return OplDataAt(0x388, 0x389); }

constexpr uint16_t kOplFnum = 577;

// Channel 1 keyed at kOplFnum and `block`, as console text.
inline std::string OplKeyText(int block) {
  char text[64];
  std::snprintf(text, sizeof text, "B0 00 A0 %02X B0 %02X\r\n", kOplFnum & 0xFF, 0x20 | block << 2 | kOplFnum >> 8);
  return text;
}
// Its pitch at the AdLib's 3.579545 MHz, or at another OPL clock (an
// OPL3 at four times that divides by 288 and sounds the same).
inline double OplHz(int block, double clock = 3579545.0) { return kOplFnum * (clock / 72.0) / (1 << (20 - block)); }

// The data file of any chip: its two ports, the pairs written at once and
// the stop's, each list ended by 0, 0.
inline std::vector<uint8_t> ChipData(uint16_t address_port, uint16_t data_port,
                                     const std::vector<std::pair<uint8_t, uint8_t>>& voice,
                                     const std::vector<std::pair<uint8_t, uint8_t>>& stop) {
  std::vector<uint8_t> d = {static_cast<uint8_t>(address_port), static_cast<uint8_t>(address_port >> 8),
                            static_cast<uint8_t>(data_port), static_cast<uint8_t>(data_port >> 8)};
  for (const auto* list : {&voice, &stop}) {
    for (const auto& [reg, value] : *list) d.insert(d.end(), {reg, value});
    d.insert(d.end(), {0x00, 0x00});
  }
  return d;
}

// (register, value) pairs as console text.
inline std::string PairsText(const std::vector<std::pair<uint8_t, uint8_t>>& pairs) {
  std::string text;
  for (const auto& [reg, value] : pairs) {
    char pair[8];
    std::snprintf(pair, sizeof pair, "%02X %02X ", reg, value);
    text += pair;
  }
  return text + "\r\n";
}

}  // namespace dostone
