/*
 * Turns elapsed Z80 cycles into channel counts, and zero counts into interrupt requests. StepCycle
 * drives Tick and Trigger, which lead to CountDown; that reloads the channel, marks it in pending_
 * and may trigger a wired channel in turn. Advance jumps ahead with QuietCycles and RunQuiet and
 * leaves zero counts to StepCycle, so the jump arithmetic must match the per-cycle code exactly.
 * The daisy-chain functions at the end let the Z80 acknowledge and finish requests on the bound
 * instance.
 */
#include "drivers/sharp/z80_ctc.h"

#include <algorithm>

#include "cpu/kit/z80/z80.h"

namespace {

// Channels of higher priority (lower numbers) than each channel.
constexpr uint32_t kHigherMask[Z80Ctc::kChannels] = {0x0, 0x1, 0x3, 0x7};

// A trigger starts a waiting timer with its prescaler this much longer.
constexpr uint16_t kTriggerDelay = 3;

}  // namespace

Z80Ctc* Z80Ctc::bound_ = nullptr;

Z80Ctc::Z80Ctc() {
  for (int n = 0; n < kChannels; ++n) channels_[n].vector = static_cast<uint8_t>(n * 2);
}

// Unlike a constant sent through Write, this leaves control and prescaler alone, so a channel in
// reset stays there.
void Z80Ctc::LoadConstant(int channel, uint8_t value) {
  Channel& c = channels_[channel & 3];
  c.time_constant = value;
  c.down = value;
}

void Z80Ctc::Write(int channel, uint8_t value) {
  const int n = channel & 3;
  Channel& c = channels_[n];
  // Tested first because a constant may have any value: an odd byte here is still a constant, not
  // a control word.
  if (c.control & kConstantFollows) {
    c.time_constant = value;
    c.down = value;
    c.prescaler = Prescale(c.control);
    c.control &= 0xF9;  // out of reset; a timer not waiting for a trigger runs
    return;
  }
  if (value & kControlWord) {
    c.control = value;
    if (value & kReset) {
      // Reset withdraws the channel's own request, but the line drops only when no other channel
      // is waiting.
      pending_ &= ~(1u << n);
      if (pending_ == 0) {
        state_ = kInService;
        SetLine(0);
      }
    }
    return;
  }
  // A vector written to any channel sets all four: 0x40 gives 0x40, 0x42, 0x44 and 0x46.
  for (int i = 0; i < kChannels; ++i) channels_[i].vector = static_cast<uint8_t>((value & 0xF8) | (i * 2));
}

void Z80Ctc::CountDown(int n) {
  Channel& c = channels_[n];
  // The byte wraps from 0 to 255, so a constant of 0 lasts 256 counts.
  --c.down;
  if (c.down != 0) return;
  c.down = c.time_constant;
  if (c.control & kInterruptEnable) {
    pending_ |= 1u << n;
    raised_ = true;
    // With a higher channel pending the line is left as it is, yet raised_ still stops the
    // advance. For channel 3 the mask is 0x7, so a pending channel 1 (0x2) holds it back.
    if ((pending_ & kHigherMask[n]) == 0) {
      state_ = kRequesting;
      SetLine(1);
    }
  }
  // Zero means unwired; of channel 0's 0x13 only the low two bits, 3, choose the target.
  if (wiring_[n]) Trigger(static_cast<int>(wiring_[n] & 3));
}

void Z80Ctc::Trigger(int n) {
  Channel& c = channels_[n];
  if (c.control & kReset) return;
  if (c.control & kCounterMode) {
    CountDown(n);
  } else if (c.control & kWaitTrigger) {
    c.down = c.time_constant;
    c.control &= static_cast<uint8_t>(~kWaitTrigger);
    // With the short prescaler this gives 16 + 3 = 19. Channel 3 is started from channel 0's Tick,
    // so its own Tick takes it to 18 in the same cycle; channels 1 and 2 start after the ticks and
    // keep 19.
    c.prescaler = static_cast<uint16_t>(Prescale(c.control) + kTriggerDelay);
  }
}

void Z80Ctc::Tick(int n) {
  Channel& c = channels_[n];
  if (c.control & (kCounterMode | kWaitTrigger | kReset)) return;
  if (c.prescaler-- == 1) {
    c.prescaler = Prescale(c.control);
    CountDown(n);
  }
}

void Z80Ctc::StepCycle() {
  for (int n = 0; n < kChannels; ++n) Tick(n);
  const bool was = half_rate_;
  half_rate_ = !half_rate_;
  if (!was) {
    Trigger(1);
    Trigger(2);
  }
}

Z80Ctc::AdvanceResult Z80Ctc::AdvanceEachCycle(uint32_t cycles) {
  raised_ = false;
  for (uint32_t i = 0; i < cycles; ++i) {
    StepCycle();
    if (raised_) return {false, i + 1};
  }
  return {true, cycles};
}

Z80Ctc::AdvanceResult Z80Ctc::Advance(uint32_t cycles) {
  raised_ = false;
  uint32_t done = 0;
  while (done < cycles) {
    const uint32_t quiet = std::min(QuietCycles(), cycles - done);
    RunQuiet(quiet);
    done += quiet;
    // The request ended inside the quiet stretch; another StepCycle would run one cycle too many.
    if (done == cycles) break;
    StepCycle();
    ++done;
    if (raised_) return {false, done};
  }
  return {true, cycles};
}

uint32_t Z80Ctc::QuietCycles() const {
  uint64_t event = uint64_t(kNever) + 1;  // the first cycle in which something happens
  for (int n = 0; n < kChannels; ++n) {
    const Channel& c = channels_[n];
    if (c.control & kReset) continue;
    if (Running(c)) {
      event = std::min<uint64_t>(event, TimerCycles(n));  // its zero count
    } else if (n == 1 || n == 2) {
      // A half-rate counter's zero count, or the trigger that starts a
      // waiting timer.
      const uint32_t first = half_rate_ ? 2 : 1;
      // With down at 3 and half_rate_ false, the triggers fall on cycles 1, 3 and 5, so the event
      // is 2 * 3 - 2 + 1 = 5.
      if (c.control & kCounterMode) event = std::min<uint64_t>(event, 2 * Count(c.down) - 2 + first);
      else event = std::min<uint64_t>(event, first);
    }
    // Channel 3 moves only at channel 0's zero counts, which are events.
  }
  return static_cast<uint32_t>(event - 1);
}

void Z80Ctc::RunQuiet(uint32_t cycles) {
  if (cycles == 0) return;
  for (int n = 0; n < kChannels; ++n) {
    Channel& c = channels_[n];
    if (c.control & kReset) continue;
    uint32_t counts = 0;
    if (Running(c)) {
      if (cycles < c.prescaler) {
        c.prescaler = static_cast<uint16_t>(c.prescaler - cycles);
      } else {
        // Prescaler 5, period 16 and 40 cycles: after is 35, counts is 1 + 2 = 3 (cycles 5, 21 and
        // 37), and the prescaler is left at 16 - 3 = 13.
        const uint32_t period = Prescale(c.control), after = cycles - c.prescaler;
        counts = 1 + after / period;
        c.prescaler = static_cast<uint16_t>(period - after % period);
      }
    } else if ((n == 1 || n == 2) && (c.control & kCounterMode)) {
      counts = half_rate_ ? cycles / 2 : (cycles + 1) / 2;
    }
    // A down of 0 stands for 256, and with no counts the cast turns it back into 0.
    c.down = static_cast<uint8_t>(Count(c.down) - counts);  // never reaches zero here
  }
  if (cycles & 1) half_rate_ = !half_rate_;
}

// Cycles until a running timer's next zero count.
uint32_t Z80Ctc::TimerCycles(int n) const {
  const Channel& c = channels_[n];
  return (Count(c.down) - 1) * Prescale(c.control) + c.prescaler;
}

uint32_t Z80Ctc::CyclesToNextInterrupt() const {
  uint64_t best = kNever;
  for (int n = 0; n < kChannels; ++n) {
    const Channel& c = channels_[n];
    if (!(c.control & kInterruptEnable) || (c.control & kReset)) continue;
    uint64_t due = kNever;
    if (!(c.control & kCounterMode)) {
      due = TimerCycles(n);
    } else if (n == 1 || n == 2) {
      // Counts on the cycles whose half-rate toggle starts false.
      due = 2 * Count(c.down) - (half_rate_ ? 0 : 1);
    } else if (n == 3) {
      const Channel& c0 = channels_[0];
      if (c0.control & (kCounterMode | kWaitTrigger | kReset)) continue;
      const uint64_t period0 = uint64_t(Count(c0.time_constant)) * Prescale(c0.control);
      // Channel 3 needs one zero count of channel 0 per step. If that is 50 cycles away and then
      // repeats every 160, a down of 3 is due after 50 + 2 * 160 = 370.
      due = TimerCycles(0) + (Count(c.down) - 1) * period0;
    }
    best = std::min(best, due);
  }
  return static_cast<uint32_t>(best);
}

// Serves the lowest-numbered pending channel and drops the line. Other requests stay in pending_
// until ReturnFromInterrupt or a new zero count raises the line again.
int Z80Ctc::Acknowledge() {
  state_ = kInService;
  SetLine(0);
  for (int n = 0; n < kChannels; ++n) {
    if (pending_ & (1u << n)) {
      pending_ &= ~(1u << n);
      return channels_[n].vector;
    }
  }
  return channels_[0].vector;
}

void Z80Ctc::ReturnFromInterrupt() {
  if (pending_ == 0) return;
  state_ = kRequesting;
  SetLine(1);
}

namespace {

// With no CTC bound, the chain reports state 0, answers 0xFF and ignores the return.
int DaisyState(int) { return Z80Ctc::Bound() ? Z80Ctc::Bound()->GetState() : 0; }
int DaisyAcknowledge(int) { return Z80Ctc::Bound() ? Z80Ctc::Bound()->Acknowledge() : 0xFF; }
void DaisyReturn(int) {
  if (Z80Ctc::Bound()) Z80Ctc::Bound()->ReturnFromInterrupt();
}

const Z80DaisyEntry kDaisyChain[] = {
    {nullptr, &DaisyState, &DaisyAcknowledge, &DaisyReturn, 0},
    {nullptr, nullptr, nullptr, nullptr, -1},
};

}  // namespace

const Z80DaisyEntry* Z80Ctc::DaisyChain() { return kDaisyChain; }
