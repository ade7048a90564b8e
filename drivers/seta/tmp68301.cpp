/*
 * Requests from the three timers and the vertical blank take the same path: test the mask
 * register, read the level from the source's control register, store a vector for that level and
 * hold the line. Acknowledge finds the vector by level alone, so of two sources set to one level
 * the later request wins. Timer periods come from UpdateTimer, reached by word writes and, when
 * TCR asks for it, by an expiry.
 */
#include "drivers/seta/tmp68301.h"

#include <algorithm>

#include "core/timer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/board_driver.h"

static_assert(Tmp68301::kAutovector == M68K_INT_ACK_AUTOVECTOR);

Tmp68301::Tmp68301(double input_clock_hz) : clock_(input_clock_hz) {
  for (int n = 0; n < kTimers; ++n) {
    timers_[n] = std::make_unique<ssTimer>(kTimerIds[n]);
    timers_[n]->enabled = false;
  }
}

Tmp68301::~Tmp68301() = default;

// The other registers, the stored vectors and the last durations keep their values.
void Tmp68301::AfterReset() {
  regs_[IndexOf(kImr)] = kImrAfterReset;
  pending_external0_ = false;
}

int Tmp68301::TimerOfId(int id) {
  for (int n = 0; n < kTimers; ++n)
    if (kTimerIds[n] == id) return n;
  return -1;
}

uint8_t Tmp68301::ReadByte(uint32_t address) const {
  const uint16_t w = Reg(address);
  return (address & 1) ? uint8_t(w) : uint8_t(w >> 8);
}

uint16_t Tmp68301::ReadWord(uint32_t address) const { return Reg(address); }

void Tmp68301::WriteByte(uint32_t address, uint8_t data) {
  uint16_t& w = regs_[IndexOf(address)];
  w = (address & 1) ? uint16_t((w & 0xFF00) | data) : uint16_t((w & 0x00FF) | data << 8);
}

void Tmp68301::WriteWord(uint32_t address, uint16_t data) {
  const uint32_t group = (address - kBase) & 0xFF0;
  if (group == 0x200 || group == 0x220 || group == 0x240) UpdateTimer(int((address >> 5) & 3));
  regs_[IndexOf(address)] = data;
}

void Tmp68301::UpdateTimer(int n) {
  if (n < 0 || n >= kTimers) return;
  ssTimer& t = *timers_[n];
  t.enabled = true;
  const uint16_t tcr = TimerReg(n, kTcr);
  const int source = (tcr >> 4) & 3;
  const uint32_t max = source == 1 ? TimerReg(n, kMax1) : source == 2 ? TimerReg(n, kMax2) : 0;
  const int shift = std::min((tcr >> 10) & 15, 8);
  // With TCR 0x0810, MAX1 1000 and a 16 MHz clock, source is 1 and shift 2: 4000 / 16000000 = 250
  // microseconds. 0.0 means nothing to arm.
  const double duration = (tcr < 0x4000 && max != 0 && clock_ > 0) ? double(max << shift) / clock_ : 0.0;
  if ((tcr & 0x0002) || duration == 0.0) return;
  // An unchanged period is not armed again, so writing the same setup repeatedly does not restart
  // the count.
  if (duration != durations_[n]) {
    durations_[n] = duration;
    ssBoardArmTimer(t, duration);
  }
}

void Tmp68301::OnTimerExpired(int n) {
  if (n < 0 || n >= kTimers || !timers_[n]->enabled) return;
  const uint16_t tcr = TimerReg(n, kTcr);
  if ((tcr & 0x0004) && !(Reg(kImr) & (0x100u << n))) {
    const int level = Reg(kTimerControl0 + 2u * uint32_t(n)) & 7;
    // IVNR 0x40 gives timer 2 the vector 0x46.
    vectors_[level] = (Reg(kIvnr) & 0xE0) + 4 + n;
    Hold(level);
  }
  if (tcr & 0x0080) UpdateTimer(n);
}

void Tmp68301::RaiseExternal0() {
  pending_external0_ = true;
  if (Reg(kImr) & 0x0001) return;
  const int level = Reg(kIcr0) & 7;
  vectors_[level] = Reg(kIvnr) & 0xE0;
  pending_external0_ = false;
  Hold(level);
}

int Tmp68301::Acknowledge(int line) {
  const int answer = line == kAutovectorLevel ? kAutovector : vectors_[line & 7];
  if (line_handler_) line_handler_(line_context_, line, CPU_LINE_CLEAR);
  return answer;
}

// Level 0 is no interrupt on a 68000: a source set to it stays quiet.
void Tmp68301::Hold(int level) {
  if (level != 0 && line_handler_) line_handler_(line_context_, level, CPU_LINE_HOLD);
}
