// A stand-in for the GIMIC library: up to eight modules, each with a name, a
// PLL clock and a register file, reached through objects whose entries sit at
// the positions the access object calls; every call is recorded.
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "hwout/outside_object.h"
#include "tests/hwout/fakes/fake_control.h"

namespace {

using hwout::Guid;

constexpr int kErr = -1;
constexpr Guid kRootId = {0x5C457918, 0xE66D, 0x4AC1, {0x8C, 0xB5, 0xB9, 0x1C, 0x47, 0x04, 0xDF, 0x79}};
constexpr Guid kModuleId = {0x175C7DA0, 0x8AA5, 0x4173, {0x96, 0xDA, 0xBB, 0x43, 0xB8, 0xEB, 0x8F, 0x17}};
constexpr Guid kChipId = {0xF959C007, 0x6B4D, 0x46F3, {0xBB, 0x60, 0x9B, 0x08, 0x97, 0xC7, 0xE6, 0x42}};

bool same(const Guid* a, const Guid& b) { return a && std::memcmp(a, &b, sizeof b) == 0; }

// An object is its table pointer followed by its module number.
struct Object {
  void* const* table;
  int module;
};

struct Module {
  std::string name;
  uint32_t pll = 0;
  uint8_t regs[0x200] = {};
  Object gimic, chip;
};

std::recursive_mutex mutex;
std::vector<Module> modules;
uint32_t version_high = 0, version_low = 0;
std::vector<FakeGimicCall> calls;
int references = 0;
Object root;

uint64_t now_ms() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void record(int module, char op, uint32_t a = 0, uint32_t b = 0) { calls.push_back({module, op, a, b, now_ms()}); }

int module_of(void* self) { return static_cast<Object*>(self)->module; }

// Entries 0-2 of every object.
int query(void*, const Guid*, void**) { return kErr; }
uint32_t add_ref(void*) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  return uint32_t(++references);
}
uint32_t release(void*) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  return uint32_t(--references);
}
int unused(void*) { return kErr; }

// Root.
int root_initialise(void*) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  record(-1, 'i');
  return 0;
}
int root_deinitialise(void*) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  record(-1, 'd');
  return 0;
}
int root_count(void*) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  return int(modules.size());
}
int root_module(void*, int id, const Guid* iid, void** out) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  *out = nullptr;
  if (id < 0 || id >= int(modules.size())) return kErr;
  if (same(iid, kModuleId))
    *out = &modules[id].gimic;
  else if (same(iid, kChipId))
    *out = &modules[id].chip;
  else
    return kErr;
  ++references;
  return 0;
}

// Module interface.
int module_info(void* self, void* info) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  char* record_bytes = static_cast<char*>(info);
  std::memset(record_bytes, 0, 64);
  std::strncpy(record_bytes, modules[module_of(self)].name.c_str(), 16);
  std::strcpy(record_bytes + 16, "rev");  // the rest of the record
  return 0;
}
int module_ssg_volume(void* self, uint8_t volume) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  record(module_of(self), 'v', volume);
  return 0;
}
int module_pll_set(void* self, uint32_t clock) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  modules[module_of(self)].pll = clock;
  record(module_of(self), 'p', clock);
  return 0;
}
int module_pll_read(void* self, uint32_t* clock) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  *clock = modules[module_of(self)].pll;
  return 0;
}

// Chip interface.
int chip_reset(void* self) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  record(module_of(self), 'x');
  return 0;
}
void chip_write(void* self, uint32_t address, uint8_t data) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  Module& m = modules[module_of(self)];
  if (address < sizeof m.regs) m.regs[address] = data;
  record(module_of(self), 'w', address, data);
}
uint8_t chip_read(void* self, uint32_t address) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  Module& m = modules[module_of(self)];
  return address < sizeof m.regs ? m.regs[address] : 0;
}

template <class F>
void* entry(F f) {
  return reinterpret_cast<void*>(f);
}

void* const kRootTable[] = {entry(query), entry(add_ref), entry(release), entry(root_initialise),
                            entry(root_deinitialise), entry(root_count), entry(root_module)};
void* const kModuleTable[] = {entry(query),        entry(add_ref),           entry(release),
                              entry(unused),       entry(unused),            entry(module_info),
                              entry(module_ssg_volume), entry(unused),       entry(module_pll_set),
                              entry(module_pll_read)};
void* const kChipTable[] = {entry(query),      entry(add_ref),    entry(release),
                            entry(chip_reset), entry(chip_write), entry(chip_read)};

}  // namespace

FAKE_EXPORT int CreateInstance(const Guid* iid, void** out) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  *out = nullptr;
  if (!same(iid, kRootId)) return kErr;
  root = Object{kRootTable, -1};
  *out = &root;
  ++references;
  record(-1, 'c');
  return 0;
}

// The version entry that stands in for the library's file version.
FAKE_EXPORT int GetFileVersion(uint32_t* high, uint32_t* low) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  if (version_high == 0 && version_low == 0) return 0;
  *high = version_high;
  *low = version_low;
  return 1;
}

FAKE_EXPORT void FakeGimic_Setup(const char* const* names, const uint32_t* plls, int count, uint32_t high,
                                 uint32_t low) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  modules.clear();
  modules.resize(size_t(count));
  for (int i = 0; i < count; ++i) {
    modules[i].name = names[i];
    modules[i].pll = plls ? plls[i] : 0;
    modules[i].gimic = Object{kModuleTable, i};
    modules[i].chip = Object{kChipTable, i};
  }
  version_high = high;
  version_low = low;
  calls.clear();
  references = 0;
}

FAKE_EXPORT size_t FakeGimic_Count() {
  std::lock_guard<std::recursive_mutex> g(mutex);
  return calls.size();
}

FAKE_EXPORT int FakeGimic_Call(size_t i, FakeGimicCall* out) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  if (i >= calls.size()) return 0;
  *out = calls[i];
  return 1;
}

FAKE_EXPORT uint8_t FakeGimic_Register(int module, uint32_t address) {
  std::lock_guard<std::recursive_mutex> g(mutex);
  return module >= 0 && module < int(modules.size()) && address < 0x200 ? modules[module].regs[address] : 0;
}

FAKE_EXPORT int FakeGimic_References() {
  std::lock_guard<std::recursive_mutex> g(mutex);
  return references;
}

FAKE_EXPORT void FakeGimic_Clear() {
  std::lock_guard<std::recursive_mutex> g(mutex);
  calls.clear();
}
