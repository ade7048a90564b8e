// What the Atari 6502 boards share: the frame of a board class over
// ssBoardDriver (AtariBoardOf), and the clocks and map of the boards at
// 1,789,772.5 Hz (the game's 6502 on Tetris, the sound 6502 on the JSA and
// System 1/2 boards).
#pragma once

#include <cstdint>

#include "drivers/base/board_sound_driver.h"

inline constexpr double kAtariSoundCpuClock = 1789772.5;
inline constexpr uint32_t kAtariPokeyClock = 1789772;
inline constexpr uint32_t kAtariOpmClock = 3579545;

// The map of the System 1/2 boards and of Tetris, between the bus width and
// cpumem_finish_map: RAM at 0x0000-0x0FFF, the board's handlers over
// first-last, and the program image at 0x4000-0xFFFF at the same addresses.
void AtariMapProgramBus(uint8_t* ram, uint8_t* image, uint16_t first, uint16_t last, uint32_t (*read)(uint32_t),
                        void (*write)(uint32_t, uint32_t));

// A board class: its one live instance (made and forgotten by the class's
// SS_BOARD_FACTORY_INDEXED), and the board bus as the 6502 sees it: an access
// handed to the board's Read(uint16_t) and Write(uint16_t, uint8_t), 0xFF
// read with no board. The class names AtariBoardOf<Driver> its friend. The
// boards' processors are left without an exit at destruction (`opened_`
// stays false).
template <typename Driver>
class AtariBoardOf : public ssBoardDriver {
 public:
  static Driver* Instance() { return instance_; }

  static uint32_t BusRead(uint32_t address) {
    return instance_ ? instance_->Read(static_cast<uint16_t>(address)) : 0xFF;
  }
  static void BusWrite(uint32_t address, uint32_t value) {
    if (instance_) instance_->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
  }

 protected:
  using ssBoardDriver::ssBoardDriver;

  static inline Driver* instance_ = nullptr;
};
