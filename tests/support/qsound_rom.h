// A QSound DSP ROM image made by the tests: pan laws, pass-through filter
// coefficients and an ADPCM step table at the words the DSP program reads,
// with its last four bytes chosen so that the image has the CRC-32 of the
// real ROM. Packed as "dl-1425.bin" into "qsound.zip". Also the host's
// register write. Shared by the chip tests and the QSound board tests.
#pragma once

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/chips/qsound.h"
#include "tests/support/zip_writer.h"
#include "tests/support/crc_forge.h"

namespace qsoundtest {

constexpr int kPanLeftmost = 0x110;  // pan register values 0x110-0x130: c = 0..32
constexpr int kPanCentre = 0x120;
constexpr int16_t kUnity = -0x4000;  // a coefficient that passes its input unchanged

inline void SetWord(std::vector<uint8_t>& rom, int n, int16_t value) {
  rom[2 * size_t(n)] = uint8_t(value);
  rom[2 * size_t(n) + 1] = uint8_t(uint16_t(value) >> 8);
}

// Dry pan law: left cos, right sin of c x 90 / 32 degrees, times unity.
inline int16_t DryLeft(int c) { return int16_t(std::lround(kUnity * std::cos(c * M_PI / 64.0))); }
inline int16_t DryRight(int c) { return int16_t(std::lround(kUnity * std::sin(c * M_PI / 64.0))); }

// ADPCM step multipliers in 1/64 by the step's magnitude.
inline int16_t AdpcmFactor(int step) {
  static constexpr int16_t kFactor[9] = {57, 57, 57, 57, 77, 102, 128, 153, 153};
  return kFactor[step < 0 ? -step : step];
}

// The table image: pan laws for every pan register value, the wet laws
// zero; each filter's newest-sample coefficient at unity; the ADPCM step
// multipliers. The CRC is forged.
inline std::vector<uint8_t> DspRom() {
  std::vector<uint8_t> rom(ssQSound::kDspRomBytes, 0);
  for (int c = 0; c <= 32; ++c) {
    SetWord(rom, ssQSound::kDryPanTable + kPanLeftmost + c, DryLeft(c));
    SetWord(rom, ssQSound::kDryPanTable + ssQSound::kPanChannel + kPanLeftmost + c, DryRight(c));
  }
  // Mode 1: the wet filters' 95 taps from 0xD53 + 95 (left) and + 190
  // (right). Mode 2: 45 wet and 44 dry taps from 0xF73 and 0xFA4, so the
  // dry filter's last tap is the wet filter's second last.
  SetWord(rom, ssQSound::kFilterTable1 + ssQSound::kFilterSize + 94, kUnity);
  SetWord(rom, ssQSound::kFilterTable1 + 2 * ssQSound::kFilterSize + 94, kUnity);
  for (int base : {int(ssQSound::kFilterTable2Left), int(ssQSound::kFilterTable2Right)}) {
    SetWord(rom, base + 43, kUnity);
    SetWord(rom, base + 44, kUnity);
  }
  for (int s = -8; s < 8; ++s) SetWord(rom, ssQSound::kAdpcmStepTable + s, AdpcmFactor(s));
  mirl_test::ForgeCrc(rom, ssQSound::kDspRomCrc);
  return rom;
}

inline uint32_t Crc32(const std::vector<uint8_t>& data) {
  return uint32_t(crc32(0L, data.data(), uInt(data.size())));
}

// The host's register write: the value into the data latch through ports
// 0 and 1, then the register number to port 2.
inline void WriteRegister(ssQSound& chip, int reg, uint16_t value) {
  chip.Write(0, uint8_t(value >> 8));
  chip.Write(1, uint8_t(value));
  chip.Write(2, uint8_t(reg));
}

// The archive member that carries the image.
inline mirl_test::Member DspMember(const std::vector<uint8_t>& rom = DspRom(),
                                   const std::string& member = ssQSound::kDspRomName) {
  return {member, rom};
}

// "<dir>qsound.zip" (dir ends in "/") with the image under `member`.
inline bool WriteDspArchive(const std::string& dir, const std::vector<uint8_t>& rom,
                            const std::string& member = ssQSound::kDspRomName) {
  return mirl_test::WriteZip(dir + "qsound.zip", {DspMember(rom, member)});
}

}  // namespace qsoundtest
