// The frame most board drivers share: one sound processor run at a fixed
// clock, the factory pair of the class and the driver panel's description.
//
// A board whose class derives from ssBoardDriver holds its processor in
// `cpu_` and sets `opened_` once Open has started it; the base then gives the
// standard Update (the processor run for the step at the clock the
// constructor names; the scheduler holds the driver's lock), leaves the processor at
// destruction (after the board's own destructor has run, before the owned
// parts go) and hands the tests the processor. A board that runs its time
// otherwise overrides Update. The chips and timers it makes with Own are
// deleted with it, and a class made by SS_BOARD_FACTORY has its live
// instance forgotten then, so such a board needs no destructor.
//
// The next board family: derive from ssBoardDriver, name the class's
// factory with SS_BOARD_FACTORY_DECL in the class and SS_BOARD_FACTORY (or
// SS_BOARD_FACTORY_INDEXED) beside the registration rows, and describe the
// board with ssBoardDescribe in Open; what several boards of a family share
// beyond that goes into a family base beside them.
#pragma once
#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "drivers/base/board_driver.h"
#include "drivers/base/sound_driver.h"

class ssDriverInfo;
class ssDriverRegistry;
class ssTimer;

class ssBoardDriver : public ssSoundDriver {
 public:
  ~ssBoardDriver() override;
  // The standard Update: the processor runs seconds x clock cycles
  // (exactly, with exact_slices_).
  void Update(double step_seconds, double sample_rate) override;
  ssBoardCpu& GetCpu() { return cpu_; }
  // Called at destruction, after the owned objects are gone: the factory's
  // way of clearing the class's live instance.
  void SetForget(void (*forget)()) { forget_ = forget; }

 protected:
  // `cpu_clock`: the processor's clock in Hz for the standard Update (a board
  // that overrides Update may give 0).
  explicit ssBoardDriver(double cpu_clock) : cpu_clock_(cpu_clock) {}

  // The end of Open's processor set-up: the memory map is finished, the
  // processor reset and marked as started (the base leaves it).
  void StartCpu();
  // The driver deletes `object` at its destruction, after the processor has
  // left, the last one owned first. Returns `object` (null is kept as null).
  template <typename T>
  T* Own(T* object) {
    if (object) owned_.push_back({object, [](void* p) { delete static_cast<T*>(p); }});
    return object;
  }
  // A timer with `id` that the driver owns, armed to fire every `period`
  // seconds (see ssBoardArmTimer).
  ssTimer* OwnTimer(int id, double period);
  ssBoardCpu cpu_;
  bool opened_ = false;  // Open started the processor: the base leaves it
  // The standard Update keeps to the clock over the slices (the fraction of
  // a cycle and the cycles run past a slice carried, ssBoardCpu::RunForExact)
  // instead of truncating each: boards whose program times a DAC's samples
  // itself, so that their pitch is the one the program counts out.
  bool exact_slices_ = false;
  // For a board whose processor writes `dac` (an ssDAC) itself, the program
  // timing the samples: each write sounds from the output frame its cycle
  // falls on (at `output_rate` Hz), and the standard Update keeps to the
  // clock (exact_slices_). Nothing for a board without a clock of its own.
  template <class Dac>
  void TimeDacWrites(Dac& dac, int output_rate) {
    if (!(cpu_clock_ > 0.0)) return;
    dac.SetWriteClock(&ssBoardCpu::ElapsedOf, &cpu_, cpu_clock_, output_rate);
    exact_slices_ = true;
  }

 private:
  struct Owned {
    void* object;
    void (*destroy)(void*);
  };
  double cpu_clock_;
  std::vector<Owned> owned_;
  void (*forget_)() = nullptr;
};

// The driver panel's title, processors and chip names, when the player keeps
// a panel (`info` null: nothing).
void ssBoardDescribe(ssDriverInfo* info, const std::string& title, int32_t cpu_a, int32_t cpu_b,
                     const std::string& chip_a, const std::string& chip_b = "", const std::string& chip_c = "");

// The factory's hand-over of the instance clearing (nothing for a driver
// that is not an ssBoardDriver: its destructor clears the instance).
template <typename Driver>
void ssBoardForgetOnDelete(Driver* driver, void (*forget)()) {
  if constexpr (std::is_base_of_v<ssBoardDriver, Driver>) driver->SetForget(forget);
}

// The factory pair of a board driver class, in its class.
#define SS_BOARD_FACTORY_DECL                              \
  static ssSoundDriver* Create(ssIfDriverConfig* config); \
  static void Register(ssDriverRegistry& registry)

// The factory pair's definitions, beside the class's registration rows: the
// class registers `records` under family `tag`; Create answers the subtypes
// of `subtypes` (an array) with one live driver at a time (see
// ssCreateDriverOnce); an ssBoardDriver made so clears `instance_` itself
// when it is deleted. SS_BOARD_FACTORY's constructor takes nothing;
// SS_BOARD_FACTORY_INDEXED's takes the matched subtype's position + `first`.
#define SS_BOARD_FACTORY_BODY(Driver, tag, subtypes, records, make)                   \
  void Driver::Register(ssDriverRegistry& registry) {                                 \
    registry.Register(tag, &Driver::Create, records);                                 \
  }                                                                                   \
  ssSoundDriver* Driver::Create(ssIfDriverConfig* config) {                           \
    const int index = ssBoardMatchSubtype(config, tag, subtypes, std::size(subtypes)); \
    if (index < 0) return nullptr;                                                    \
    return ssCreateDriverOnce(instance_, [&] {                                        \
      Driver* driver = make;                                                          \
      ssBoardForgetOnDelete(driver, [] { instance_ = nullptr; });                     \
      return driver;                                                                  \
    });                                                                               \
  }                                                                                   \
  static_assert(true, "")
#define SS_BOARD_FACTORY(Driver, tag, subtypes, records) \
  SS_BOARD_FACTORY_BODY(Driver, tag, subtypes, records, new Driver())
#define SS_BOARD_FACTORY_INDEXED(Driver, tag, subtypes, records, first) \
  SS_BOARD_FACTORY_BODY(Driver, tag, subtypes, records, new Driver(index + (first)))
