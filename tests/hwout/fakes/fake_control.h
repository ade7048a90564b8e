// What the tests see of the fake outside libraries: the card, modules and
// devices they model and the record of every access. The tests open the same
// library file the access objects load, so both see one state.
#pragma once

#include <cstddef>
#include <cstdint>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

// ---- the ROMEO card behind the PCI access library ---------------------------
struct FakePciCard {
  uint32_t config_address = 0x0329;  // bus 3, device 5, function 1
  uint32_t device_id = 0x81216809;
  uint32_t base_register = 0xE0001007;  // configuration register 0x14
  int opm_fitted = 1;
  int x2_fitted = 0, x3_fitted = 0;
  int opna_stuck_busy = 0;  // the YM2608's busy flag never clears
  int opm_fifo_stuck = 0;   // the OPM FIFO counter never moves
};

// One card access; repeated identical reads are counted in `repeats`.
struct FakePciAccess {
  char op;        // 'r' read, 'w' write
  uint8_t width;  // 1 or 4
  uint32_t offset;  // from the card's register base
  uint32_t value;
  uint64_t counter;  // the test clock's counter at the access
  uint32_t repeats;
};

using FakePciSetupFn = void (*)(const FakePciCard*);
using FakePciSetCounterFn = void (*)(uint64_t (*)(void*), void*);
using FakePciCountFn = size_t (*)();
using FakePciAccessFn = const FakePciAccess* (*)(size_t);  // single-threaded tests only
using FakePciClearFn = void (*)();

// ---- GIMIC modules ------------------------------------------------------------
struct FakeGimicCall {
  int module;  // -1 for the root
  char op;     // 'c' create, 'i' initialise, 'd' de-initialise, 'w' write, 'x' chip reset,
               // 'p' PLL set, 'v' SSG volume
  uint32_t a, b;
  uint64_t ms;  // steady clock
};

using FakeGimicSetupFn = void (*)(const char* const* names, const uint32_t* plls, int count, uint32_t version_high,
                                  uint32_t version_low);
using FakeGimicCountFn = size_t (*)();
using FakeGimicCallFn = int (*)(size_t, FakeGimicCall*);
using FakeGimicRegisterFn = uint8_t (*)(int module, uint32_t address);
using FakeGimicReferencesFn = int (*)();
using FakeGimicClearFn = void (*)();

// ---- SCCI devices -------------------------------------------------------------
struct FakeScciChip {
  int interface_index;
  int type;
  uint32_t clock;
  int init_ok = 1;
  int buffer_empty = 1;
};

struct FakeScciCall {
  int chip;   // -1 for the manager and the interfaces
  int entry;  // entry position; an interface's chip count is 107
  uint32_t a, b;
};

using FakeScciSetupFn = void (*)(const FakeScciChip* chips, int count, int interfaces, int open_ok);
using FakeScciCountFn = size_t (*)();
using FakeScciCallFn = int (*)(size_t, FakeScciCall*);
using FakeScciClearFn = void (*)();
