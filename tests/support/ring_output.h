// An output device whose ring the test moves by hand: the cursors are
// plain fields, every write lands in the ring and is also kept, in order,
// as the samples the player handed over.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/audio_output.h"

namespace mirl_test {

class RingOutput final : public ssAudioOutput {
 public:
  std::vector<uint8_t> ring;
  std::vector<int16_t> written;
  uint32_t play = 0, write = 0;
  bool Open(int, int) override { return true; }
  bool CreateBuffer(uint32_t bytes) override {
    ring.assign(bytes, 0);
    return true;
  }
  void Close() override {}
  uint32_t BufferBytes() const override { return static_cast<uint32_t>(ring.size()); }
  bool Play() override { return true; }
  void Stop() override {}
  void Rewind() override { play = write = 0; }
  bool GetPosition(uint32_t* p, uint32_t* w) const override {
    *p = play;
    *w = write;
    return true;
  }
  bool Write(uint32_t offset, const void* data, uint32_t bytes) override {
    for (uint32_t i = 0; i < bytes; ++i) ring[(offset + i) % ring.size()] = static_cast<const uint8_t*>(data)[i];
    const auto* s = static_cast<const int16_t*>(data);
    written.insert(written.end(), s, s + bytes / 2);
    return true;
  }
  void Clear() override { std::fill(ring.begin(), ring.end(), 0); }
  // The 16-bit sample at `index` of the ring (two a stereo frame).
  int16_t Sample(uint32_t index) const {
    int16_t v;
    std::memcpy(&v, &ring[(index * 2) % ring.size()], 2);
    return v;
  }
};

}  // namespace mirl_test
