// The FM chips as the players make them: each through its own factory (or
// its class, for the chips with one engine) for an engine, a clock and an
// output rate, with a writer that puts a register through the chip's ports;
// and the AY-3-8910 family the same way. Shared by the pitch and rate tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/y8950.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym2413.h"
#include "sound/fm/ym2608.h"
#include "sound/fm/ym2610.h"
#include "sound/fm/ym2610b.h"
#include "sound/fm/ym2612.h"
#include "sound/fm/ym3526.h"
#include "sound/fm/ym3812.h"
#include "sound/fm/ymf262.h"

namespace pitchtest {

enum class Fm { kYM2151, kYM2203, kYM2608, kYM2610, kYM2610B, kYM2612, kYM2413, kYM3526, kYM3812, kY8950, kYMF262 };

inline const char* FmName(Fm f) {
  switch (f) {
    case Fm::kYM2151: return "YM2151";
    case Fm::kYM2203: return "YM2203";
    case Fm::kYM2608: return "YM2608";
    case Fm::kYM2610: return "YM2610";
    case Fm::kYM2610B: return "YM2610B";
    case Fm::kYM2612: return "YM2612";
    case Fm::kYM2413: return "YM2413";
    case Fm::kYM3526: return "YM3526";
    case Fm::kYM3812: return "YM3812";
    case Fm::kY8950: return "Y8950";
    case Fm::kYMF262: return "YMF262";
  }
  return "?";
}

// The engine's name as the settings show it (-1: the chip has one engine).
inline std::string EngineName(const std::string& chip, int engine) {
  switch (engine) {
    case SS_ENGINE_FMSYN: return chip == "YM2413" ? "emu" : "fmsyn";
    case SS_ENGINE_CLASSIC: return "classic";
    case SS_ENGINE_EMU: return chip == "YM2151" ? "x68opm" : "emu";
    case SS_ENGINE_FMX: return "fmx";
    default: return "only";
  }
}

// Every chip level at 0 dB and the engines' interpolation on, as a player
// starts them.
inline void SetCommonSettings() {
  ssSettings& s = ssSoundTask::GetInstance().GetSettings();
  s.ym2203_volume_fm = s.ym2203_volume_psg = 0;
  s.ym2608_volume_fm = s.ym2608_volume_psg = s.ym2608_volume_rhythmt = s.ym2608_volume_adpcm = 0;
  s.ym2610_volume_fm = s.ym2610_volume_psg = s.ym2610_volume_adpcma = s.ym2610_volume_adpcmb = 0;
  s.ym2151_volume = 0;
  s.ym2203_interpolation = s.ym2151_interpolation = s.ym2608_interpolation = s.ym2610_interpolation = 1;
}

struct FmChip {
  std::unique_ptr<ssSoundChip> chip;
  // Writes `data` to `port` (address ports even, data ports odd).
  std::function<void(int port, int data)> port;
  // A register of bank 0 or 1 (the upper half of the OPNA, OPNB, OPN2 and
  // OPL3): address then data.
  void Reg(int bank, int reg, int data) const {
    port(2 * bank, reg);
    port(2 * bank + 1, data);
  }
};

template <class C>
FmChip Wrap(C* c) {
  return {std::unique_ptr<ssSoundChip>(c), [c](int p, int d) { c->Write(p, d); }};
}

// The chip at `clock`, rendering at `rate` (the sound task's output rate is
// set to it, as the factories of the OPN chips and the YM2151 read it).
inline FmChip MakeFm(Fm f, int engine, uint32_t clock, int rate) {
  ssSettings& s = ssSoundTask::GetInstance().GetSettings();
  s.sampling_rate = rate;
  SetCommonSettings();
  const int out = s.effective_sampling_rate();
  switch (f) {
    case Fm::kYM2151: {
      auto* c = ssYM2151::Create(1, 2, 0, engine, ssTaskChipSettings());
      c->Init(clock, out);
      return Wrap(c);
    }
    case Fm::kYM2203: {
      auto* c = ssYM2203::Create(1, 2, 0, true, false, engine, ssTaskChipSettings());
      c->Init(clock, out);
      return Wrap(c);
    }
    case Fm::kYM2608: {
      auto* c = ssYM2608::Create(1, 2, 0, false, false, engine, ssTaskChipSettings());
      c->Init(clock, out);
      return Wrap(c);
    }
    case Fm::kYM2610: {
      auto* c = ssYM2610::Create(1, 2, 0, engine, ssTaskChipSettings());
      c->Init(clock, out);
      return Wrap(c);
    }
    case Fm::kYM2610B: {
      auto* c = new ssYM2610B(1, 2, 0, ssTaskChipSettings());
      c->Init(clock, out);
      return Wrap(c);
    }
    case Fm::kYM2612: {
      auto* c = ssYM2612::Create(1, 2, 0, engine, ssTaskChipSettings());
      c->Init(clock, out);
      return Wrap(c);
    }
    case Fm::kYM2413: {
      auto* c = ssYM2413::Create(engine, ssChipSettings{});
      c->Init(clock, rate, false);
      return Wrap(c);
    }
    case Fm::kYM3526: {
      auto* c = new ssYM3526(1, 2);
      c->Init(clock, rate);
      return Wrap(c);
    }
    case Fm::kYM3812: {
      auto* c = new ssYM3812(1, 2, 0);
      c->Init(clock, rate, 0);
      return Wrap(c);
    }
    case Fm::kY8950: {
      auto* c = new ssY8950(1, 2, 0);
      c->Init(clock, rate, nullptr, 0);
      return Wrap(c);
    }
    case Fm::kYMF262: {
      auto* c = new ssYMF262(1, 2);
      c->Init(clock, rate);
      return Wrap(c);
    }
  }
  return {};
}

// Writes a register through a chip's address port (0) and data port (1).
template <class C>
void PortReg(ssSoundChip& chip, int reg, int data) {
  auto& c = static_cast<C&>(chip);
  c.Write(0, reg);
  c.Write(1, data);
}

// The AY-3-8910 and the YM2149 on each of their engines, named
// "AY_3_8910_fmsyn" and so on.
struct AyKind {
  int type, engine;
  std::string name;
};
inline std::vector<AyKind> AyKinds() {
  std::vector<AyKind> kinds;
  for (int engine : {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC, SS_ENGINE_EMU})
    for (int type : {int(ssAY8910::kAY8910), int(ssAY8910::kYM2149)})
      kinds.push_back({type, engine,
                       std::string(type == ssAY8910::kAY8910 ? "AY_3_8910_" : "YM2149_") +
                           (engine == SS_ENGINE_FMSYN ? "fmsyn" : engine == SS_ENGINE_CLASSIC ? "classic" : "emu")});
  return kinds;
}

// An AY-3-8910 family chip (ssAY8910 type) on an engine.
inline std::unique_ptr<ssSoundChip> MakeAy(int type, int engine, uint32_t clock, int rate) {
  std::unique_ptr<ssAY8910> c(ssAY8910::Create(type, engine, 0, ssTaskChipSettings()));
  c->Init(clock, rate, 0, 0);
  return c;
}

}  // namespace pitchtest
