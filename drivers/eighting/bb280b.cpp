/*
 * Interleaves a Z80 with the chip's rendering, one output frame at a time, carrying cycle
 * fractions and interrupt time over between frames.
 */
#include "drivers/eighting/bb280b.h"

#include <mutex>

#include "drivers/base/board_driver.h"

void ssBB280B::RunFrame() {
  std::lock_guard<plat::CriticalSection> guard(*lock_);
  carry_ += cycles_per_sample_;
  const int ran = cpu_->Execute(static_cast<int>(carry_));
  // The carry absorbs fractions and overruns: at 44100 Hz a share is about 90.70 cycles, so 90 are
  // requested, and a run of 94 leaves -3.30.
  carry_ -= ran;
  countdown_ -= ran;
  if (countdown_ < 0) {
    cpu_->PulseLine(0);
    countdown_ += kInterruptCycles;
  }
}

void ssBB280B::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (frames == 0 || !outputs || output_count < 2 || !outputs[0] || !outputs[1]) return;
  if (!cpu_ || !lock_) {
    ssYMZ280B::Render(outputs, frames, output_count);
    return;
  }
  int32_t* left = static_cast<int32_t*>(outputs[0]);
  int32_t* right = static_cast<int32_t*>(outputs[1]);
  for (unsigned i = 0; i < frames; ++i) {
    RunFrame();
    void* frame[2] = {left + i, right + i};
    ssYMZ280B::Render(frame, 1, 2);
  }
}
