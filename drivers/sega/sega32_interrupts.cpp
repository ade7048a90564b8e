/*
 * Holds the sound chip's interrupt on the inputs it drives and turns the lowest unmasked one into
 * a vector.
 */
#include "drivers/sega/sega32_interrupts.h"

namespace {
constexpr int kChipSource = 0;
constexpr uint8_t kInputMask = (1u << Sega32Interrupts::kInputs) - 1;
constexpr int kMaskControl = 3;
}  // namespace

void Sega32Interrupts::SetChipInterrupt(bool raised) {
  for (int i = 0; i < kInputs; ++i) {
    if (control_[i] != kChipSource) continue;
    if (raised)
      inputs_ |= uint8_t(1u << i);
    else
      inputs_ &= uint8_t(~(1u << i));
  }
}

bool Sega32Interrupts::Evaluate() {
  // Inputs 110 under mask 010 leave 100, so i ends at 2 and the vector is 4.
  const uint8_t pending = inputs_ & uint8_t(~control_[kMaskControl]) & kInputMask;
  if (pending == 0) return false;
  int i = 0;
  while (!(pending & (1u << i))) ++i;
  vector_ = uint8_t(2 * i);
  return true;
}
