// The shared fmsyn adaptor of the OPN chips, instantiated for the YM2203
// (plain and stereo engine), YM2608, YM2610 and YM2612 front ends.
#include "sound/fm/fmsyn_opn_adaptor.h"

#include <algorithm>

#include "sound/fm/engines/fmsyn_opn.h"
#include "sound/fm/engines/fmsyn_opna.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym2608.h"
#include "sound/fm/ym2610.h"
#include "sound/fm/ym2612.h"

template <class Front, class Engine, int Slots>
ssFmsynOpnAdaptor<Front, Engine, Slots>::~ssFmsynOpnAdaptor() {
  // A negative slot means that no engine was taken, or that DropEngine has already given it back.
  if (slot_ < 0) return;
  delete engine_;
  registry_->Give(slot_);
}

// The adaptor owns the engine; the registry only points to it. Full is checked before the
// allocation, so Take finds a free slot. Calling this again keeps the present engine and returns
// true.
template <class Front, class Engine, int Slots>
bool ssFmsynOpnAdaptor<Front, Engine, Slots>::TakeEngine() {
  if (!engine_ && !registry_->Full()) {
    engine_ = new Engine;
    slot_ = registry_->Take(this, engine_);
  }
  return engine_ != nullptr;
}

template <class Front, class Engine, int Slots>
void ssFmsynOpnAdaptor<Front, Engine, Slots>::DropEngine() {
  delete engine_;
  // Clearing both members lets the destructor do nothing later and allows another TakeEngine.
  engine_ = nullptr;
  registry_->Give(slot_);
  slot_ = -1;
}

template <class Front, class Engine, int Slots>
void ssFmsynOpnAdaptor<Front, Engine, Slots>::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!engine_) {
    this->RenderSilence(outputs, frames, output_count);
    return;
  }
  // A missing output 0 skips only the FM mix; the SSG is still rendered.
  if (output_count >= 1 && outputs[0]) {
    auto* out = static_cast<int32_t*>(outputs[0]);
    std::fill(out, out + 2 * size_t(frames), 0);
    engine_->Mix(out, int(frames));
  }
  this->RenderSsg(outputs, frames, output_count);
}

template <class Front, class Engine, int Slots>
void ssFmsynOpnAdaptor<Front, Engine, Slots>::WriteEngine(int reg, int data) {
  if (!engine_) return;
  if (reg >= 16) {
    engine_->WriteRegister(uint32_t(reg), uint32_t(data & 0xFF));
  } else {
    // Port 0 selects the register and port 1 writes its value, so the order matters.
    this->ssg_->Write(0, reg);
    this->ssg_->Write(1, data);
  }
}

template <class Front, class Engine, int Slots>
void ssFmsynOpnAdaptor<Front, Engine, Slots>::SetEngineMuteMask(uint32_t mask) {
  if (!engine_) return;
  engine_->SetChannelMask(mask);
  if (this->ssg_) this->ssg_->SetMuteMask((mask >> Front::kEngineSsgShift) & 7);
}

template <class Front, class Engine, int Slots>
void ssFmsynOpnAdaptor<Front, Engine, Slots>::TimerAOverflow() {
  if (engine_) engine_->OnTimerAOverflow();
}

// Part 0 needs a taken engine and part 1 a present SSG.
template <class Front, class Engine, int Slots>
void ssFmsynOpnAdaptor<Front, Engine, Slots>::SetFmOrSsgVolume(int part, int16_t v) {
  if (part == 0) {
    engine_->SetVolume(v);
  } else if (part == 1) {
    this->ssg_->SetEngineGain(v);
    this->SetSsgStreamVolume(v);
  }
}

// The members are defined only in this source file, so a new pairing of front end and engine needs
// its own line here to link. The registry type depends on the engine and slot count, not on the
// front end.
template class ssFmsynOpnAdaptor<ssYM2203, FM::OPN, 2>;
template class ssFmsynOpnAdaptor<ssYM2203, FM::OPNStereo, 2>;
template class ssFmsynOpnAdaptor<ssYM2608, FM::OPNA, ssYM2608::kFmsynEngineSlots>;
template class ssFmsynOpnAdaptor<ssYM2610, FM::OPNB, ssYM2610::kFmsynEngineSlots>;
template class ssFmsynOpnAdaptor<ssYM2612, FM::OPNA, ssYM2612::kFmsynEngineSlots>;
