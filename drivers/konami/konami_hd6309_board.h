// The frame of the Konami boards that run the game's own HD6309 program for
// its sound (Fast Lane, Labyrinth Runner): a 128 KB program image whose
// upper 32 KB stay at 0x8000-0xFFFF, a 64 KB work image whose 0x4000-0x7FFF
// window shows the work bytes until the board's first bank change, a boot
// program of the driver's own patched in after the reset, and the sound NMI
// from a driver timer.
//
// A board derives as `class Board : public ssKonamiHd6309Board<Board>`,
// declares the base its friend and keeps `static inline Board* instance_`.
// Its Open loads the regions, calls StartProcessor, maps its own handlers
// below 0x4000, calls StartProgram, patches the program and starts its
// chips, then StartNmi and the boot cycles.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/konami/konami_board.h"

template <class Board>
class ssKonamiHd6309Board : public ssBoardDriver {
 public:
  static constexpr size_t kProgramSize = 0x20000;
  static constexpr size_t kWorkSize = 0x10000;
  static constexpr int kBootCycles = 3000000;
  static constexpr int kNmiTimerId = 1;
  static constexpr uint16_t kWindow = 0x4000;  // 16 KB, 0x4000-0x7FFF

  bool Stop() override { return Play(0); }

  const uint8_t* GetProgram() const { return program_; }
  const uint8_t* GetWork() const { return work_; }

  // The processor's acknowledge: the remembered line cleared, no vector.
  static int AcknowledgeIrq(int line) {
    return Board::instance_ ? Board::instance_->cpu_.AcknowledgeRemembered(line, 0) : 0;
  }

 protected:
  explicit ssKonamiHd6309Board(double cpu_clock) : ssBoardDriver(cpu_clock) {}

  // The processor set up on a 16-bit big-endian bus; the board's handlers
  // follow.
  void StartProcessor() { ssKonamiInit6809(cpu_, &hd6309_info, &AcknowledgeIrq); }
  // The work window and the program's top half mapped, the map finished and
  // the processor reset.
  void StartProgram() {
    cpumem_map_rom(kWindow, 0x7FFF, work_ + kWindow);
    ssKonamiStartTop(cpu_, program_ + 0x8000);
    opened_ = true;
  }
  // The sound NMI's timer, armed at `period` seconds.
  void StartNmi(double period) {
    nmi_timer_ = OwnTimer(kNmiTimerId, period);
  }

  ssTimer* nmi_timer_ = nullptr;
  uint8_t program_[kProgramSize] = {};
  uint8_t work_[kWorkSize] = {};
};
