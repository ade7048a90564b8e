// ssFmsynOpnAdaptor: what the fmsyn engines of the OPN chips (YM2203,
// YM2608, YM2610, YM2612) share: an FM:: engine taken from a registry of
// kEngineSlots at Init and given back by the destructor, CSM, the engine's
// mute mask, and for the chips with an inner SSG the FM output 0 (32-bit
// stereo) with the SSG on the outputs after it, the register routing
// between the two and the FM and SSG part volumes.
//
// Engine is an FM:: engine class (OPN, OPNStereo, OPNA, OPNB), complete only where the members are
// defined (fmsyn_opn_adaptor.cpp, which instantiates each front end's
// adaptor); a chip without an SSG overrides Render and WriteEngine.
#pragma once

#include <cstdint>
#include <utility>

#include "sound/fm/fmsyn_slots.h"

template <class Front, class Engine, int Slots>
class ssFmsynOpnAdaptor : public Front {
 public:
  static constexpr int kEngineSlots = Slots;
  using Registry = ssFmsynSlots<Engine, Slots>;

  ~ssFmsynOpnAdaptor() override;

  // No engine: silence on every output.
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  // Registers 0x10 and up to the engine, 0x00-0x0F to the SSG; an
  // engineless chip (its SSG never started) takes nothing.
  void WriteEngine(int reg, int data) override;
  void SetEngineMuteMask(uint32_t mask) override;
  bool HasEngine() const override { return engine_ != nullptr; }
  void TimerAOverflow() override;

  Engine* GetEngine() const { return engine_; }
  int GetSlot() const { return slot_; }

 protected:
  // The registry the chip's engine comes from, then the front end's
  // constructor arguments.
  template <class... Args>
  explicit ssFmsynOpnAdaptor(Registry& registry, Args&&... args)
      : Front(std::forward<Args>(args)...), registry_(&registry) {}

  // A new engine in a free registry slot, unless the chip has one; false
  // when it has none and all slots are in use.
  bool TakeEngine();
  // Deletes the engine and gives its slot back (an engine whose Init
  // failed).
  void DropEngine();
  // Parts 0 (FM) and 1 (SSG, also the stream's SSG volume) of
  // SetPartVolume at mixing level v; other parts change nothing.
  void SetFmOrSsgVolume(int part, int16_t v);

  int slot_ = -1;
  Engine* engine_ = nullptr;

 private:
  Registry* registry_;
};
