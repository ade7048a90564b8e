// The YMZ280B of the Battle Bakraid board as its driver adds it to the
// mixer: before each output frame it renders, it runs the board's Z80 for
// one sample's share of its 4 MHz and counts down the board's 444.5 Hz timer
// interrupt in Z80 cycles, so the program's register writes land between
// samples and the interrupt rate holds in Z80 time at any output rate.
//
// Locks: Render runs under the sound task's mixing lock and takes the
// driver's lock around each frame's Z80 run, so a Play or Stop of the
// driver (driver lock only) never lands inside a run.
#pragma once

#include "platform/sync.h"
#include "sound/chips/ymz280b.h"

class ssBoardCpu;

class ssBB280B : public ssYMZ280B {
 public:
  // Z80 cycles between two timer interrupts: 4,000,000 / 444.5.
  static constexpr double kInterruptCycles = 4000000.0 / 444.5;

  ssBB280B() = default;

  // The processor this chip runs and the lock it holds for each run
  // (neither owned); without them Render is a plain ssYMZ280B.
  void Attach(ssBoardCpu* cpu, plat::CriticalSection* lock) {
    cpu_ = cpu;
    lock_ = lock;
  }
  void SetCyclesPerSample(double cycles) { cycles_per_sample_ = cycles; }
  double GetCyclesPerSample() const { return cycles_per_sample_; }
  double GetCarry() const { return carry_; }
  double GetCountdown() const { return countdown_; }

  // Per output frame: the Z80 runs the owed cycles (the carry plus one
  // sample's share, truncated), the timer interrupt is pulsed when the
  // countdown passes zero, then one frame of the chip.
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

 private:
  void RunFrame();

  ssBoardCpu* cpu_ = nullptr;
  plat::CriticalSection* lock_ = nullptr;
  double countdown_ = kInterruptCycles;
  double carry_ = 0;
  double cycles_per_sample_ = 0;
};
