/*
 * Holds requests, enables and the priority level as masks with one bit per level, and drives the
 * Z80's line from their intersection. Raise records a request and Acknowledge turns the lowest
 * allowed one into a vector. Acknowledge also zeroes the level mask, so the Z80 program has to
 * write the level again before another interrupt can arrive.
 */
#include "drivers/pc88/pc88_interrupt.h"

#include "drivers/base/board_driver.h"

namespace {
constexpr uint32_t kAlwaysEnabled = 0xF8;  // levels 3-7 have no enable bit
}

void Pc88InterruptController::SetLine(bool asserted) {
  line_ = asserted;
  if (cpu_) cpu_->SetLine(0, asserted ? CPU_LINE_ASSERT : CPU_LINE_CLEAR);
}

void Pc88InterruptController::UpdateLine() { SetLine((pending_ & enable_mask_ & level_mask_) != 0); }

bool Pc88InterruptController::Reset() {
  pending_ = 0;
  level_ = 7;
  level_mask_ = 0x7F;
  SetLine(false);
  enable_mask_ = kAlwaysEnabled;
  UpdateLine();
  return true;
}

void Pc88InterruptController::WriteLevel(uint8_t value) {
  level_ = value & 0x0F;
  // A value of 3 gives mask 0x07, so levels 0-2 pass; a request already waiting there asserts the
  // line at once.
  const int n = value <= 8 ? value : 8;
  level_mask_ = (1u << n) - 1;
  UpdateLine();
}

void Pc88InterruptController::WriteEnable(uint8_t value) {
  enable_mask_ = kAlwaysEnabled | (value & 1) << 2 | (value & 2) | (value >> 2 & 1);
  pending_ &= enable_mask_;
  UpdateLine();
}

void Pc88InterruptController::Raise(int level) {
  if (level < 0 || level > 7) return;
  const uint32_t bit = (1u << level) & enable_mask_;
  if (bit == 0 || (pending_ & bit)) return;
  pending_ |= bit;
  UpdateLine();
}

void Pc88InterruptController::Clear(int level) {
  if (level < 0 || level > 7) return;
  const uint32_t bit = 1u << level;
  if (!(pending_ & bit)) return;
  pending_ &= ~bit;
  UpdateLine();
}

int Pc88InterruptController::Acknowledge() {
  const uint32_t candidates = enable_mask_ & level_mask_ & pending_;
  for (int c = 0; c < 8; ++c) {
    if (!(candidates >> c & 1) || level_ <= c) continue;
    // Other requests stay in pending_: with 1 and 4 allowed, 2 is returned and 4 waits for
    // WriteLevel.
    level_mask_ = 0;
    pending_ &= ~(1u << c);
    SetLine(false);
    return 2 * c;
  }
  return 0;
}
