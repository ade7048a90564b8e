// GIMIC: the library, the module records and the pools that hand modules to
// chip slots.
#include "hwout/gimic_access.h"

#include <cstring>

#include "hwout/hw_clock.h"
#include "hwout/scheduled_stream.h"
#include "platform/message_box.h"

using hwout::CallEntry;
using hwout::Guid;

namespace {

// Entry positions of the library's objects.
enum RootEntry { kRelease = 2, kRootInitialise = 3, kRootDeinitialise = 4, kRootModuleCount = 5, kRootModule = 6 };
enum ModuleEntry { kModuleInfo = 5, kModulePllRead = 9 };

// Module kinds by the module's name, compared over `length` characters (a
// length past the name's end also compares its terminating zero).
struct ModuleName {
  const char* name;
  size_t length;
  uint8_t kind;
  bool read_pll;
};
constexpr ModuleName kModuleNames[] = {
    {"GMC-OPNA", 8, SS_REAL_OPNA, true},   {"GMC-OPM", 8, SS_REAL_OPM, true},
    {"GMC-OPMZ", 9, SS_REAL_OPM, true},    {"GMC-OPN3L", 9, SS_REAL_OPN3L, false},
    {"GMC-OPL3", 7, SS_REAL_OPL3, true},   {"GMC-S2413", 9, SS_REAL_OPLL, false},
    {"GMC-S2149", 9, SS_REAL_SSG, true},   {"GMC-S8910", 9, SS_REAL_PSG, true},
};
constexpr size_t kNameBytes = 16;
constexpr size_t kInfoBytes = 256;  // room for the library's whole information record

const ModuleName* module_name(const char* name) {
  for (const ModuleName& n : kModuleNames)
    if (std::strncmp(name, n.name, n.length) == 0) return &n;
  return nullptr;
}

}  // namespace

ssGimicAccess::ssGimicAccess(const ssRealChipSettings& settings, ssHwClock& clock)
    : settings_(settings), clock_(clock) {
  ClearPools();
}

ssGimicAccess::~ssGimicAccess() { Close(); }

bool ssGimicAccess::LoadLibrary() {
  if (root_) return true;
  if (!library_.load(settings_.c86ctl_library)) return false;
  // The library's version entry stands in for its file version.
  auto version = library_.function<int (*)(uint32_t*, uint32_t*)>("GetFileVersion");
  uint32_t high = 0, low = 0;
  if (!version || !version(&high, &low)) {
    Close();
    return false;
  }
  const uint32_t number = (high >> 16) * 1000000 + (high & 0xFFFF) * 10000 + (low >> 16) * 100 + (low & 0xFFFF);
  if (number < kMinimumVersion) {
    plat::debug_printf("GIMIC: library version %u.%u.%u.%u is too old\n", high >> 16, high & 0xFFFF, low >> 16,
                       low & 0xFFFF);
    Close();
    return false;
  }
  auto create = library_.function<int (*)(const Guid*, void**)>("CreateInstance");
  void* root = nullptr;
  if (!create || create(&kRootId, &root) != 0 || !root) {
    Close();
    return false;
  }
  root_ = root;
  CallEntry<int>(root_, kRootInitialise);
  return true;
}

int ssGimicAccess::Open() {
  if (!LoadLibrary()) return 0;
  if (CallEntry<int>(root_, kRootModuleCount) <= 0) {
    Close();
    return 0;
  }
  present_ = 1;
  BuildPools();
  return 1;
}

void ssGimicAccess::ReleaseModules() {
  for (Module& m : modules_) {
    if (m.module) CallEntry<uint32_t>(m.module, kRelease);
    if (m.chip) CallEntry<uint32_t>(m.chip, kRelease);
    m = Module{};
  }
}

void ssGimicAccess::Close() {
  present_ = 0;
  ReleaseModules();
  ClearPools();
  if (root_) {
    CallEntry<int>(root_, kRootDeinitialise);
    CallEntry<uint32_t>(root_, kRelease);
    root_ = nullptr;
  }
  library_.free();
}

void ssGimicAccess::ClearPools() {
  for (Pool& p : pools_) {
    for (int i = 0; i < kMaxModules; ++i) p.list[i] = p.slot[i] = -1;
    p.count = p.cursor = 0;
  }
}

void ssGimicAccess::BuildPools() {
  ReleaseModules();
  ClearPools();
  int count = CallEntry<int>(root_, kRootModuleCount);
  if (count > kMaxModules) count = kMaxModules;
  auto append = [this](PoolId pool, int module) { pools_[pool].list[pools_[pool].count++] = module; };
  for (int i = 0; i < count; ++i) {
    Module& m = modules_[i];
    void* module = nullptr;
    void* chip = nullptr;
    CallEntry<int>(root_, kRootModule, i, &kModuleId, &module);
    CallEntry<int>(root_, kRootModule, i, &kChipId, &chip);
    m.module = module;
    m.chip = chip;
    if (!module || !chip) continue;  // an empty record
    char info[kInfoBytes] = {};
    CallEntry<int>(module, kModuleInfo, static_cast<void*>(info));
    char name[kNameBytes + 1] = {};
    std::memcpy(name, info, kNameBytes);
    const ModuleName* n = module_name(name);
    if (!n) continue;
    m.kind = n->kind;
    if (n->read_pll) CallEntry<int>(module, kModulePllRead, &m.pll_clock);
    if (m.kind == SS_REAL_OPM) append(kPoolOpm, i);
    if (m.kind == SS_REAL_OPL3) append(kPoolOpl3, i);
    if (m.kind == SS_REAL_OPLL) append(kPoolOpll, i);
  }
  // Full OPNAs come before OPN3Ls, AY-3-8910s before YM2149s.
  for (uint8_t kind : {uint8_t(SS_REAL_OPNA), uint8_t(SS_REAL_OPN3L)})
    for (int i = 0; i < count; ++i)
      if (modules_[i].kind == kind) append(kPoolOpna, i);
  for (uint8_t kind : {uint8_t(SS_REAL_PSG), uint8_t(SS_REAL_SSG)})
    for (int i = 0; i < count; ++i)
      if (modules_[i].kind == kind) append(kPoolSsg, i);
}

int ssGimicAccess::GetAssignedModule(PoolId pool, int slot) const {
  return slot >= 0 && slot < kMaxModules ? pools_[pool].slot[slot] : -1;
}

// Hands the pool's next module to the slot.
int ssGimicAccess::Claim(PoolId pool, int slot) {
  Pool& p = pools_[pool];
  if (slot < 0 || slot >= kMaxModules || p.cursor == p.count) return 0;
  p.slot[slot] = p.list[p.cursor++];
  return present_;
}

// With no SSG module left an SSG slot takes the next OPNA-pool module, which
// leaves the OPNA pool.
int ssGimicAccess::ClaimSsg(int slot) {
  Pool& ssg = pools_[kPoolSsg];
  if (ssg.cursor < ssg.count) return Claim(kPoolSsg, slot);
  Pool& opna = pools_[kPoolOpna];
  if (slot < 0 || slot >= kMaxModules || opna.cursor == opna.count || ssg.count == kMaxModules) return 0;
  const int module = opna.list[opna.cursor];
  for (int i = opna.cursor; i + 1 < opna.count; ++i) opna.list[i] = opna.list[i + 1];
  opna.list[--opna.count] = -1;
  ssg.list[ssg.count++] = module;
  ssg.slot[slot] = module;
  ++ssg.cursor;
  return present_;
}

int ssGimicAccess::IsChipPresent(int kind, int slot) {
  switch (kind) {
    case SS_REAL_OPNA: {
      // Asked after kind 1: is the module the slot holds a full YM2608?
      const int m = GetAssignedModule(kPoolOpna, slot);
      if (m >= 0) return modules_[m].kind == SS_REAL_OPNA ? present_ : 0;
      return Claim(kPoolOpna, slot);
    }
    case SS_REAL_OPN3L: return Claim(kPoolOpna, slot);
    case SS_REAL_OPM: return Claim(kPoolOpm, slot);
    case SS_REAL_OPL3: return Claim(kPoolOpl3, slot);
    case SS_REAL_OPLL: return Claim(kPoolOpll, slot);
    case SS_REAL_SSG:
    case SS_REAL_PSG: return ClaimSsg(slot);
    default: return present_;
  }
}

// A chip gave its module back: every assignment is dropped and the modules
// are read again.
void ssGimicAccess::ReleaseChip(int, int) {
  if (!present_ || !root_) return;
  BuildPools();
}

void ssGimicAccess::Reset(int kind_mask) {
  for (Module& m : modules_)
    if (m.chip && (m.kind & kind_mask)) {
      ChipReset(m);
      clock_.SleepMs(10);
    }
}
