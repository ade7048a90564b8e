// GIMIC: port codes to module writes, PLL clocks and the SSG volume.
#include <algorithm>
#include <cmath>

#include "hwout/gimic_access.h"
#include "hwout/hw_clock.h"
#include "hwout/scheduled_stream.h"

using hwout::CallEntry;

namespace {

enum ModuleEntry { kModuleSsgVolume = 6, kModulePllSet = 8 };
enum ChipEntry { kChipReset = 3, kChipWrite = 4 };

// Clocks the modules' PLLs can make, in Hz.
constexpr uint32_t kOpnaClocks[] = {2457600, 2500000, 3000000, 3579545, 3579544, 4915200,
                                    5000000, 6000000, 6144000, 7093800, 7159000, 7159090,
                                    7159088, 7160000, 7670454, 7957200, 7987200, 8000000};
constexpr uint32_t kOpmClocks[] = {3000000, 3375000, 3427190, 3500000, 3578333, 3579545,
                                   3579580, 3580000, 3582071, 3727625, 4000000};
constexpr uint32_t kOplClocks[] = {10000000, 12000000, 13714286, 14000000, 14318000,
                                   14318180, 15974400, 16000000, 16666666};

template <size_t N>
bool listed(const uint32_t (&clocks)[N], uint32_t clock) {
  return std::find(std::begin(clocks), std::end(clocks), clock) != std::end(clocks);
}

// The OPN3L runs only at the OPNA's own clock.
constexpr uint32_t kOpn3lClock = 7987200;

}  // namespace

bool ssGimicAccess::FitsOpnaClock(uint32_t clock) { return listed(kOpnaClocks, clock); }
bool ssGimicAccess::FitsOpmClock(uint32_t clock) { return listed(kOpmClocks, clock); }
bool ssGimicAccess::FitsOplClock(uint32_t clock) { return listed(kOplClocks, clock); }

ssGimicAccess::Module* ssGimicAccess::Assigned(PoolId pool, int slot) {
  const int m = GetAssignedModule(pool, slot);
  return m >= 0 && modules_[m].chip ? &modules_[m] : nullptr;
}

void ssGimicAccess::ChipWrite(Module& m, uint32_t address, uint8_t data) {
  CallEntry<void>(m.chip, kChipWrite, address, data);
}

void ssGimicAccess::ChipReset(Module& m) { CallEntry<int>(m.chip, kChipReset); }

void ssGimicAccess::SetPll(Module& m, uint32_t clock) {
  CallEntry<int>(m.module, kModulePllSet, clock);
  m.pll_clock = clock;
  clock_.SleepMs(10);
  ChipReset(m);
  clock_.SleepMs(10);
}

void ssGimicAccess::Write(int port_code, uint32_t value) {
  if (!present_) return;
  const int slot = (port_code >> 8) & 0xF;
  const uint8_t v = uint8_t(value);
  auto latch = [v](Module* m, int part) {
    if (m) m->address[part] = v;
  };
  auto write = [this, v](Module* m, int part) {
    if (m) ChipWrite(*m, uint32_t(m->address[part]) + (part ? 0x100u : 0u), v);
  };
  switch (port_code & 0xFF) {
    case SS_PORT_OPM_ADDRESS: latch(Assigned(kPoolOpm, slot), 0); break;
    case SS_PORT_OPM_DATA: write(Assigned(kPoolOpm, slot), 0); break;
    case SS_PORT_OPNA_ADDRESS1: {
      Module* m = Assigned(kPoolOpna, slot);
      latch(m, 0);
      // A full YM2608 takes the prescaler selections 0x2D-0x2F as address
      // writes alone; the module wants a data byte after them.
      if (m && m->kind == SS_REAL_OPNA && v >= 0x2D && v <= 0x2F) ChipWrite(*m, v, 0);
      break;
    }
    case SS_PORT_OPNA_DATA1: write(Assigned(kPoolOpna, slot), 0); break;
    case SS_PORT_OPNA_ADDRESS2: latch(Assigned(kPoolOpna, slot), 1); break;
    case SS_PORT_OPNA_DATA2: write(Assigned(kPoolOpna, slot), 1); break;
    case SS_PORT_OPL_ADDRESS0: latch(Assigned(kPoolOpl3, slot), 0); break;
    case SS_PORT_OPL3_ADDRESS1: latch(Assigned(kPoolOpl3, slot), 1); break;
    case SS_PORT_OPL_DATA0: write(Assigned(kPoolOpl3, slot), 0); break;
    case SS_PORT_OPL3_DATA1: write(Assigned(kPoolOpl3, slot), 1); break;
    case SS_PORT_OPLL_ADDRESS: latch(Assigned(kPoolOpll, slot), 0); break;
    case SS_PORT_OPLL_DATA: write(Assigned(kPoolOpll, slot), 0); break;
    case SS_PORT_SSG_ADDRESS: latch(Assigned(kPoolSsg, slot), 0); break;
    case SS_PORT_SSG_DATA: write(Assigned(kPoolSsg, slot), 0); break;
    default: break;
  }
}

// An OPN3L module that cannot run at the asked clock goes back to its pool.
void ssGimicAccess::ReturnModule(PoolId pool, int slot) {
  Pool& p = pools_[pool];
  const int module = p.slot[slot];
  p.slot[slot] = -1;
  if (pool == kPoolOpna) {
    --p.cursor;
    return;
  }
  // Borrowed by an SSG slot: it returns to the OPNA pool where it left.
  for (int i = 0; i < p.count; ++i)
    if (p.list[i] == module) {
      for (int j = i; j + 1 < p.count; ++j) p.list[j] = p.list[j + 1];
      p.list[p.count - 1] = -1;
      break;
    }
  --p.count;
  --p.cursor;
  Pool& opna = pools_[kPoolOpna];
  for (int i = opna.count; i > opna.cursor; --i) opna.list[i] = opna.list[i - 1];
  opna.list[opna.cursor] = module;
  ++opna.count;
}

// Clock kinds shift the clock to the OPNA scale: YM2203 clocks double, AY-3-8910
// clocks quadruple.
bool ssGimicAccess::SupportsClock(int clock_kind, uint32_t clock, int slot) {
  if (clock_kind < SS_CLOCK_YM2608 || clock_kind > SS_CLOCK_AY8910) return false;
  const PoolId pool = clock_kind == SS_CLOCK_AY8910 ? kPoolSsg : kPoolOpna;
  Module* m = Assigned(pool, slot);
  if (!m) return false;
  const uint32_t shifted = clock << clock_kind;
  if (m->kind == SS_REAL_OPN3L && shifted != kOpn3lClock) {
    ReturnModule(pool, slot);
    return false;
  }
  return FitsOpnaClock(shifted);
}

bool ssGimicAccess::SupportsOpmClock(uint32_t clock) { return pools_[kPoolOpm].count > 0 && FitsOpmClock(clock); }

bool ssGimicAccess::SupportsOplClock(uint32_t clock) { return pools_[kPoolOpl3].count > 0 && FitsOplClock(clock); }

void ssGimicAccess::SelectClock(int clock_kind, uint32_t clock, int slot) {
  if (clock_kind < SS_CLOCK_YM2608 || clock_kind > SS_CLOCK_AY8910) return;
  Module* m = Assigned(clock_kind == SS_CLOCK_AY8910 ? kPoolSsg : kPoolOpna, slot);
  if (!m) return;
  uint32_t target = clock << clock_kind;
  if (!FitsOpnaClock(target)) target = kOpnaFallbackClock;
  // YM2149 and AY-3-8910 modules take the chip's own clock.
  if (m->kind == SS_REAL_SSG) target /= 2;
  if (m->kind == SS_REAL_PSG) target /= 4;
  if (m->pll_clock == target) return;
  SetPll(*m, target);
}

// The OPM and OPL3 modules are taken by their place in the pool's list.
void ssGimicAccess::SelectListedClock(PoolId pool, int slot, uint32_t clock) {
  if (slot < 0 || slot >= kMaxModules) return;
  const int module = pools_[pool].list[slot];
  if (module < 0 || !modules_[module].module) return;
  const bool opm = pool == kPoolOpm;
  const bool fits = opm ? FitsOpmClock(clock) : FitsOplClock(clock);
  const uint32_t target = fits ? clock : opm ? kOpmFallbackClock : kOplFallbackClock;
  if (modules_[module].pll_clock != target) SetPll(modules_[module], target);
}

void ssGimicAccess::SelectOpmClock(uint32_t clock, int slot) { SelectListedClock(kPoolOpm, slot, clock); }

void ssGimicAccess::SelectOplClock(uint32_t clock, int slot) { SelectListedClock(kPoolOpl3, slot, clock); }

// The module's SSG volume over the level in half-decibel steps:
// 2 x 10^(level / 40) x 100 / 3 percent, 0.8 percent per step.
int ssGimicAccess::SsgVolumeFor(int level) {
  const double percent = 2.0 * std::pow(10.0, level / 40.0) * 100.0 / 3.0;
  const double v = std::trunc((percent + 0.5) / 0.8 + 0.5);
  return int(std::clamp(v, 0.0, 127.0));
}

void ssGimicAccess::SetSsgVolume(int level, int slot) {
  Module* m = Assigned(kPoolOpna, slot);
  if (!m || m->kind != SS_REAL_OPNA) return;
  const uint8_t volume = uint8_t(SsgVolumeFor(level));
  if (volume == m->ssg_volume) return;
  CallEntry<int>(m->module, kModuleSsgVolume, volume);
  m->ssg_volume = volume;
  clock_.SleepMs(5);
}
