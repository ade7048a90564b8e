// ssClassicAdaptor<Front, State>: the frame of a chip's classic-core engine
// class. It holds the core's state (made by the engine class's Init, taken
// from the C heap) and frees it with the chip; HasEngine answers whether the
// core runs.
#pragma once

#include "classic/sound/sound_core.h"

template <class Front, class State>
class ssClassicAdaptor : public Front {
 public:
  ~ssClassicAdaptor() override {
    if (core_) sound_core_free(core_);
  }

  bool HasEngine() const override { return core_ != nullptr; }
  State* GetCore() const { return core_; }

 protected:
  using Front::Front;

  State* core_ = nullptr;
};
