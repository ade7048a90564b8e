// The Z80 CTC: four counter/timer channels counting on the Z80's clock, the
// X1's only interrupt source. Channel 0's zero count clocks channel 3, and
// the clock inputs of channels 1 and 2 run at half the Z80 clock.
//
// The CTC is stepped in Z80 cycles. The rule is per cycle (each cycle ticks
// channels 0 to 3, then the half-rate inputs; a step stops after the cycle
// that raised an interrupt), which AdvanceEachCycle follows literally.
// Advance gives the same counts and stops at the same cycle, but runs the
// stretches in which no channel reaches zero and no trigger starts a timer
// in one go. CyclesToNextInterrupt tells the player how far it may run the
// Z80 before the next interrupt. The interrupt reaches the Z80
// through a line handler and the daisy-chain entry of cpu/kit/z80/z80.h.
#pragma once

#include <cstdint>

struct Z80DaisyEntry;

class Z80Ctc {
 public:
  // Control-word bits.
  static constexpr uint8_t kControlWord = 0x01;
  static constexpr uint8_t kReset = 0x02;
  static constexpr uint8_t kConstantFollows = 0x04;
  static constexpr uint8_t kWaitTrigger = 0x08;
  static constexpr uint8_t kTriggerEdge = 0x10;  // kept, not used
  static constexpr uint8_t kPrescale256 = 0x20;
  static constexpr uint8_t kCounterMode = 0x40;
  static constexpr uint8_t kInterruptEnable = 0x80;

  // Interrupt states (the daisy-chain state bits).
  enum State : int { kIdle = 0, kRequesting = 1, kInService = 2 };

  static constexpr int kChannels = 4;
  static constexpr uint32_t kNever = 0x7FFFFFFF;

  struct Channel {
    uint8_t control = kReset;
    uint8_t vector = 0;
    uint8_t time_constant = 0;
    uint8_t down = 0;
    uint16_t prescaler = 16;
  };

  struct AdvanceResult {
    bool all_run;   // false: stopped after the cycle that raised an interrupt
    uint32_t run;   // cycles run, that cycle included
  };

  // Asserts (1) or clears (0) the Z80's interrupt line 0.
  using LineFn = void (*)(void* context, int state);

  Z80Ctc();

  void SetLineHandler(LineFn fn, void* context) {
    line_ = fn;
    line_context_ = context;
  }

  // Open's load of a channel's time constant and down counter.
  void LoadConstant(int channel, uint8_t value);
  // A write to port 0x1FA0 + channel.
  void Write(int channel, uint8_t value);
  uint8_t ReadCounter(int channel) const { return channels_[channel & 3].down; }

  AdvanceResult Advance(uint32_t cycles);
  AdvanceResult AdvanceEachCycle(uint32_t cycles);
  // Cycles until the next interrupt of an enabled channel (the cycle that
  // raises it included), kNever when none is due.
  uint32_t CyclesToNextInterrupt() const;

  // Daisy chain.
  int GetState() const { return state_; }
  int Acknowledge();
  void ReturnFromInterrupt();
  // The two entries the Z80 takes at init: the CTC (parameter 0) and the end
  // of the list. They reach the CTC through `Bind`.
  static const Z80DaisyEntry* DaisyChain();
  static void Bind(Z80Ctc* ctc) { bound_ = ctc; }
  static Z80Ctc* Bound() { return bound_; }

  const Channel& GetChannel(int n) const { return channels_[n & 3]; }
  uint32_t GetPending() const { return pending_; }
  bool GetHalfRate() const { return half_rate_; }

 private:
  static constexpr uint16_t Prescale(uint8_t control) { return (control & kPrescale256) ? 256 : 16; }
  static uint32_t Count(uint8_t v) { return v ? v : 256u; }

  void Tick(int n);
  void CountDown(int n);
  void Trigger(int n);
  void SetLine(int state) {
    if (line_) line_(line_context_, state);
  }
  uint32_t TimerCycles(int n) const;
  void StepCycle();
  // Cycles from now on in which only prescalers, half-rate inputs and
  // counts that do not reach zero move; RunQuiet applies that many.
  uint32_t QuietCycles() const;
  void RunQuiet(uint32_t cycles);
  static bool Running(const Channel& c) { return !(c.control & (kCounterMode | kWaitTrigger | kReset)); }

  Channel channels_[kChannels];
  int state_ = kIdle;
  uint32_t pending_ = 0;
  uint32_t wiring_[kChannels] = {0x13, 0, 0, 0};  // channel 0's zero count triggers channel 3
  bool half_rate_ = false;
  bool raised_ = false;
  LineFn line_ = nullptr;
  void* line_context_ = nullptr;

  static Z80Ctc* bound_;
};
