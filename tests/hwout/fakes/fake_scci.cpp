// A stand-in for the SCCI library: interfaces holding chips of given types
// and clocks, reached through objects whose entries sit at the positions the
// device manager calls; every call is recorded.
#include <mutex>
#include <vector>

#include "tests/hwout/fakes/fake_control.h"

namespace {

struct Object {
  void* const* table;
  int index;
};

std::mutex mutex;
std::vector<FakeScciChip> chips;
std::vector<Object> chip_objects;
std::vector<Object> interface_objects;
std::vector<FakeScciCall> calls;
int open_ok = 1;
Object manager;

void record(int chip, int entry, uint32_t a = 0, uint32_t b = 0) { calls.push_back({chip, entry, a, b}); }
int index_of(void* self) { return static_cast<Object*>(self)->index; }

int stub(void*) { return 0; }

// Manager.
int manager_interface_count(void*) {
  std::lock_guard<std::mutex> g(mutex);
  record(-1, 0);
  return int(interface_objects.size());
}
void* manager_interface(void*, int i) {
  std::lock_guard<std::mutex> g(mutex);
  record(-1, 2, uint32_t(i));
  return i >= 0 && i < int(interface_objects.size()) ? &interface_objects[i] : nullptr;
}
template <int N>
int manager_entry(void*) {
  std::lock_guard<std::mutex> g(mutex);
  record(-1, N);
  return (N == 10 || N == 12) ? open_ok : 1;
}
int manager_every_open(void*, int level) {
  std::lock_guard<std::mutex> g(mutex);
  record(-1, 15, uint32_t(level));
  return 1;
}
// Answers 0 ("yes") for the arguments (1, 2, 3).
int manager_query(void*, int a, int b, int c) {
  std::lock_guard<std::mutex> g(mutex);
  record(-1, 25, uint32_t(a), uint32_t(b));
  return a == 1 && b == 2 && c == 3 ? 0 : 1;
}

// Interface: the chips whose interface index is this one's.
std::vector<int> chips_of(int iface) {
  std::vector<int> out;
  for (int j = 0; j < int(chips.size()); ++j)
    if (chips[j].interface_index == iface) out.push_back(j);
  return out;
}
int interface_chip_count(void* self) {
  std::lock_guard<std::mutex> g(mutex);
  record(-1, 107, uint32_t(index_of(self)));
  return int(chips_of(index_of(self)).size());
}
void* interface_chip(void* self, int j) {
  std::lock_guard<std::mutex> g(mutex);
  const std::vector<int> list = chips_of(index_of(self));
  return j >= 0 && j < int(list.size()) ? &chip_objects[list[j]] : nullptr;
}

// Chip.
int chip_type(void* self) {
  std::lock_guard<std::mutex> g(mutex);
  return chips[index_of(self)].type;
}
int chip_write(void* self, uint32_t reg, uint32_t data) {
  std::lock_guard<std::mutex> g(mutex);
  record(index_of(self), 2, reg, data);
  return 1;
}
uint32_t chip_read(void* self, uint32_t reg) {
  std::lock_guard<std::mutex> g(mutex);
  record(index_of(self), 3, reg);
  return 0x40 + reg;
}
int chip_initialise(void* self) {
  std::lock_guard<std::mutex> g(mutex);
  record(index_of(self), 4);
  return chips[index_of(self)].init_ok;
}
uint32_t chip_clock(void* self) {
  std::lock_guard<std::mutex> g(mutex);
  return chips[index_of(self)].clock;
}
int chip_buffer_empty(void* self) {
  std::lock_guard<std::mutex> g(mutex);
  return chips[index_of(self)].buffer_empty;
}

template <class F>
void* entry(F f) {
  return reinterpret_cast<void*>(f);
}

void* const kManagerTable[] = {
    entry(manager_interface_count), entry(stub), entry(manager_interface), entry(stub),
    entry(manager_entry<4>), entry(stub), entry(stub), entry(manager_entry<7>),
    entry(stub), entry(stub), entry(manager_entry<10>), entry(stub),
    entry(manager_entry<12>), entry(manager_entry<13>), entry(stub), entry(manager_every_open),
    entry(stub), entry(stub), entry(stub), entry(stub),
    entry(stub), entry(stub), entry(stub), entry(stub),
    entry(stub), entry(manager_query)};
void* const kInterfaceTable[] = {entry(stub), entry(stub), entry(stub), entry(stub), entry(stub),
                                 entry(stub), entry(stub), entry(interface_chip_count), entry(interface_chip)};
void* const kChipTable[] = {entry(stub),       entry(chip_type),       entry(chip_write), entry(chip_read),
                            entry(chip_initialise), entry(chip_clock), entry(stub),       entry(chip_buffer_empty)};

}  // namespace

FAKE_EXPORT void* getSoundInterfaceManager() {
  std::lock_guard<std::mutex> g(mutex);
  manager = Object{kManagerTable, -1};
  return &manager;
}

FAKE_EXPORT void FakeScci_Setup(const FakeScciChip* list, int count, int interfaces, int opens) {
  std::lock_guard<std::mutex> g(mutex);
  chips.assign(list, list + count);
  chip_objects.clear();
  for (int j = 0; j < count; ++j) chip_objects.push_back(Object{kChipTable, j});
  interface_objects.clear();
  for (int i = 0; i < interfaces; ++i) interface_objects.push_back(Object{kInterfaceTable, i});
  open_ok = opens;
  calls.clear();
}

FAKE_EXPORT size_t FakeScci_Count() {
  std::lock_guard<std::mutex> g(mutex);
  return calls.size();
}

FAKE_EXPORT int FakeScci_Call(size_t i, FakeScciCall* out) {
  std::lock_guard<std::mutex> g(mutex);
  if (i >= calls.size()) return 0;
  *out = calls[i];
  return 1;
}

FAKE_EXPORT void FakeScci_Clear() {
  std::lock_guard<std::mutex> g(mutex);
  calls.clear();
}
