// What the Technos board drivers share: the family tag, option reads that
// fall back to the record's default without a configuration, a chip added
// to the mixer at a mixing level, and the frame of a board class over
// ssBoardDriver (TechnosBoardOf).
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssIfDriverConfig;
class ssSoundChip;

inline constexpr const char* kTechnosTag = "technos";

int ssTechnosOption(ssIfDriverConfig* config, const char* name, int fallback);
// Output 0 at `level`, then the mixer.
void ssTechnosAddChip(ssSoundChip* chip, int level);

// A board class: its one live instance (ssCreateDriverOnce), the processor's
// handlers that hand an access to the board's Read(uint16_t) and
// Write(uint16_t, uint8_t) (0xFF read with no board), and the acknowledge of
// a remembered line with the vector 0. A board that answers otherwise
// declares its own; the class names TechnosBoardOf<Driver> its friend.
template <typename Driver>
class TechnosBoardOf : public ssBoardDriver {
 public:
  static uint32_t ReadHandler(uint32_t address) {
    return instance_ ? instance_->Read(static_cast<uint16_t>(address)) : 0xFF;
  }
  static void WriteHandler(uint32_t address, uint32_t value) {
    if (instance_) instance_->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
  }
  static int Acknowledge(int line) { return instance_ ? instance_->cpu_.AcknowledgeRemembered(line, 0) : 0; }

 protected:
  using ssBoardDriver::ssBoardDriver;

  static inline Driver* instance_ = nullptr;
};
