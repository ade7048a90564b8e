// Register recipes, sample ROMs and measurements for the YM2610 and YM2610B
// tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "sound/fm/ym2610.h"
#include "tests/sound/fm/ym2203/real_chip_fixture.h"
#include "tests/sound/fm/ym2608/opna_fixture.h"
#include "tests/support/adpcma_encoder.h"
#include "tests/support/deltat_encoder.h"

namespace opnbtest {

constexpr uint32_t kClock = 8000000;
constexpr int kRate = 44100;
constexpr int kEngines[] = {SS_ENGINE_FMSYN, SS_ENGINE_FMX};

inline std::string EngineName(int e) { return e == SS_ENGINE_FMX ? "fmx" : "fmsyn"; }

inline void ResetSettings() {
  opnatest::ResetSettings();
  auto& s = ssSoundTask::GetInstance().GetSettings();
  s.ym2610_type = 0;
  s.ym2610_interpolation = 1;
  s.ym2610_volume_fm = s.ym2610_volume_psg = s.ym2610_volume_adpcma = s.ym2610_volume_adpcmb = 0;
}

// The sample ROMs of a board: an ADPCM-A sine in unit 1 (256 bytes, 512
// samples) and an ADPCM-B sine from unit 1 over 16 units (8192 samples, 80
// periods).
struct Roms {
  static constexpr double kAdpcmBPeriod = 102.4;
  std::vector<uint8_t> a = std::vector<uint8_t>(0x200, 0x80);
  std::vector<uint8_t> b = std::vector<uint8_t>(0x1100, 0x80);
  Roms() {
    adpcma_test::Encoder enc;
    const auto bytes = enc.encode(adpcma_test::Sine(512, 1500, 32));
    std::copy(bytes.begin(), bytes.end(), a.begin() + 0x100);
    const auto delta = deltat_test::Encode(adpcma_test::Sine(8192, 12000, kAdpcmBPeriod));
    std::copy(delta.bytes.begin(), delta.bytes.end(), b.begin() + 0x100);
  }
};

inline std::unique_ptr<ssYM2610> Make(int engine, const Roms* roms = nullptr, int model = ssYM2610::kYM2610) {
  ResetSettings();
  std::unique_ptr<ssYM2610> chip(ssYM2610::Create(1, 2, model, engine, ssTaskChipSettings()));
  if (roms) chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), roms->a.data(), roms->a.size(), roms->b.data(), roms->b.size());
  else chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  return chip;
}

using opntest::Reg;
using opntest::Regs;

// FM channel i (0-based) of a chip with `six` channels (or four) as one
// sine with both sides on.
template <class Chip>
void SineVoice(Chip& chip, int i, int block, int fnum, bool six = false) {
  const int part = six ? i / 3 : i / 2;
  const int slot = six ? i % 3 : 1 + i % 2;
  Reg(chip, part * 0x100 + 0xB4 + slot, 0xC0);
  opntest::SineVoice(chip, part * 3 + slot, block, fnum);
}

// ADPCM-A channel k (0-5) from unit 1 at full level.
template <class Chip>
void KeyAdpcmA(Chip& chip, int k) {
  Regs(chip, {{0x101, 0x3F}, {0x108 + k, 0xDF}, {0x110 + k, 0x01}, {0x118 + k, 0x00},
              {0x120 + k, 0x01}, {0x128 + k, 0x00}, {0x100, 1 << k}});
}

// ADPCM-B from unit 1 to unit 16 at delta-N dn.
template <class Chip>
void KeyAdpcmB(Chip& chip, int dn, int control = 0x80) {
  Regs(chip, {{0x10, 0x01}, {0x11, 0xC0}, {0x12, 0x01}, {0x13, 0x00}, {0x14, 0x10}, {0x15, 0x00},
              {0x19, dn & 0xFF}, {0x1A, dn >> 8}, {0x1B, 0xFF}, {0x10, control}});
}

// Frequency of (block, F-number): 144 clocks per FM sample.
inline double OpnbHz(int block, int fnum, double clock = kClock) { return opntest::OpnHz(block, fnum, clock, 144.0); }

using opnatest::Energy;
using opnatest::RenderMix;
using opnatest::WithoutDc;
using opntest::Cents;
using opntest::Peak;
using opntest::PeakFrequency;

// An engine subclass that records what reaches its engine.
template <class Base>
using Spy = opntest::EngineSpy<Base>;

}  // namespace opnbtest
