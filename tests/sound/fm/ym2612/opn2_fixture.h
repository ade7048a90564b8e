// The five YM2612 classes and register recipes for their tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/sound_task.h"
#include "sound/fm/ym2612.h"
#include "tests/sound/fm/ym2203/real_chip_fixture.h"
#include "tests/sound/fm/ym2608/opna_fixture.h"

namespace opn2test {

constexpr uint32_t kClock = 7670453;
constexpr int kRate = 44100;

// A class of the factory: engine number and variant.
struct Kind {
  int engine, variant;
  const char* name;
};
constexpr Kind kKinds[] = {{SS_ENGINE_FMSYN, 0, "fmsyn"},
                           {SS_ENGINE_FMSYN, 1, "fmsyn_ex"},
                           {SS_ENGINE_CLASSIC, 0, "classic"},
                           {SS_ENGINE_CLASSIC, 1, "classic_ex"},
                           {SS_ENGINE_FMX, 0, "fmx"}};
// The engines that play the DAC.
constexpr Kind kDacKinds[] = {{SS_ENGINE_CLASSIC, 0, "classic"}, {SS_ENGINE_FMX, 0, "fmx"}};

inline void ResetSettings() {
  opnatest::ResetSettings();
  ssSoundTask::GetInstance().GetSettings().ym2612_type = 0;
}

inline std::unique_ptr<ssYM2612> Make(const Kind& k, int model = ssYM2612::kYM2612) {
  ResetSettings();
  std::unique_ptr<ssYM2612> chip(ssYM2612::Create(1, 2, model, k.engine, ssTaskChipSettings(), k.variant));
  chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  return chip;
}

using opntest::Reg;
using opntest::Regs;

// Channel c (0-5) as one sine with both sides on.
template <class Chip>
void SineVoice(Chip& chip, int c, int block, int fnum) {
  Reg(chip, (c < 3 ? 0 : 0x100) + 0xB4 + c % 3, 0xC0);
  opntest::SineVoice(chip, c, block, fnum);
}

inline double Opn2Hz(int block, int fnum) { return opntest::OpnHz(block, fnum, kClock, 144.0); }

using opnatest::Energy;
using opnatest::RenderMix;
using opnatest::WithoutDc;
using opntest::Cents;
using opntest::Peak;
using opntest::PeakFrequency;

// An engine subclass that records what reaches its engine.
template <class Base>
using Spy = opntest::EngineSpy<Base>;

}  // namespace opn2test
