// The sound task's output ring when nothing plays it: the renderer has no
// audio device, but the sound task still renders the first slice of a newly
// opened driver into its ring before a code is sent, as it does in the
// player. The cursors stay at the ring's start, so that slice covers the
// whole lead, as it does on a ring that has just been started; what is
// written is dropped.
#pragma once

#include <cstdint>

#include "core/audio_output.h"

class SilentRing : public ssAudioOutput {
 public:
  bool Open(int, int) override { return true; }
  bool CreateBuffer(uint32_t bytes) override {
    bytes_ = bytes;
    return true;
  }
  void Close() override { bytes_ = 0; }
  uint32_t BufferBytes() const override { return bytes_; }
  bool Play() override { return true; }
  void Stop() override {}
  void Rewind() override {}
  bool GetPosition(uint32_t* play, uint32_t* write) const override {
    *play = 0;
    *write = 0;
    return true;
  }
  bool Write(uint32_t, const void*, uint32_t) override { return true; }
  void Clear() override {}

 private:
  uint32_t bytes_ = 0;
};
