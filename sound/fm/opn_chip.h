// What the OPN-family chip classes share as the part of their first base
// that carries sound: the inner SSG (an ssAY8910 the engine subclass makes)
// on the outputs after the FM output, the volume routing between the two,
// the SSG's channel view for writes its engine does not get, and the
// register dump and silence of an engineless chip.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/ay8910.h"

class ssOPNChip : public ssSoundChip {
 public:
  ~ssOPNChip() override { delete ssg_; }

  // Output 0 is the chip's own (FM) level; output n >= 1 is the inner SSG's
  // output n - 1.
  void SetVolume(int output, int gain, int level) override;
  int16_t GetVolume(int output, int gain) override;

  ssAY8910* GetSsg() const { return ssg_; }

 protected:
  ssOPNChip() = default;

  // The inner SSG renders outputs 1 and up.
  void RenderSsg(void** outputs, unsigned frames, unsigned output_count);
  // Zeros on every output (a chip without an engine).
  void RenderSilence(void** outputs, unsigned frames, unsigned output_count);
  // An SSG register the engine does not receive (a real chip plays it):
  // only the SSG's channel view follows it.
  void MirrorSsgWrite(int reg, int data);
  // DumpRegisters over a register mirror of `size` bytes.
  static int DumpMirror(const uint8_t* mirror, int size, uint8_t* dest, int max_len, int start);

  ssAY8910* ssg_ = nullptr;
};
