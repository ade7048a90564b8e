/*
 * Turns timer expiries and input levels into prioritised interrupts on one processor line.
 * SetInput and OnTimerExpired latch a channel's bit in requests_, Evaluate moves it to pending_
 * and signals the highest channel that is ready, and Acknowledge retires it and returns its
 * vector. Register writes to the enable, pending, in-service and mask words run Evaluate as well.
 * Timers A and D are backed by ssTimers created in Init; B and C only store what is written.
 */
#include "drivers/sharp/mfp68901.h"

#include "core/timer.h"

Mfp68901::~Mfp68901() { Release(); }

void Mfp68901::Init(int clock, int level, int timer_a_id, int timer_d_id) {
  // Frees the timers of an earlier Init before the pointers are overwritten.
  Release();
  // The fallback keeps TimerPeriod from dividing by zero.
  clock_ = clock > 0 ? clock : 4000000;
  level_ = level;
  timer_a_ = new ssTimer(timer_a_id);
  timer_d_ = new ssTimer(timer_d_id);
  timer_a_->enabled = false;
  timer_d_->enabled = false;
  Reset();
}

void Mfp68901::Release() {
  delete timer_a_;
  delete timer_d_;
  timer_a_ = timer_d_ = nullptr;
  Reset();
}

void Mfp68901::Reset() {
  gpip_ = 0xFF;
  active_edge_ = data_direction_ = 0;
  enable_ = pending_ = in_service_ = mask_ = requests_ = 0;
  vector_ = 0;
  // signalled_ holds the channel's bit, not its number, and -1 when nothing is signalled; channel_
  // holds the number.
  signalled_ = -1;
  channel_ = 0;
  timer_a_control_ = timer_b_control_ = timer_c_prescale_ = timer_d_control_ = 0;
  for (int i = 0; i < 4; ++i) {
    data_[i] = 1;
    count_[i] = 0;
  }
}

void Mfp68901::SetLine(int state) {
  if (line_handler_) line_handler_(line_context_, level_, state);
}

// An A register is the high byte (channels 15-8), a B register the low byte (7-0): writing 0x20 to
// the high half of 0x0013 gives 0x2013.
void Mfp68901::ReplaceByte(uint16_t& word, bool high, uint8_t value) {
  word = high ? uint16_t((word & 0x00FF) | value << 8) : uint16_t((word & 0xFF00) | value);
}

// A data byte of 0 counts as 256. Data 20 with a prescale factor of 200 and a 4 MHz clock gives
// 4000 / 4000000 = 1 ms; in event mode timer A counts vertical periods instead of clocks.
double Mfp68901::TimerPeriod(int timer) const {
  if (timer == kTimerA) {
    const double data = data_[0] ? data_[0] : 256;
    if (timer_a_control_ & kEventMode) return data / kVerticalRate;
    return data * kPrescale[timer_a_control_ & 7] / clock_;
  }
  if (timer == kTimerD) {
    const double data = data_[3] ? data_[3] : 256;
    return data * kPrescale[timer_d_control_ & 7] / clock_;
  }
  return 0.0;
}

void Mfp68901::ArmTimer(ssTimer* timer, double period) {
  if (!timer) return;
  timer->period = period;
  timer->due = timer->current + period;
}

void Mfp68901::WriteTimerAControl(uint8_t value) {
  // Writing the same control value again must not restart a running timer.
  if ((value & 0x0F) == timer_a_control_) return;
  timer_a_control_ = value & 0x0F;
  if (!timer_a_) return;
  timer_a_->enabled = timer_a_control_ != 0;
  if (timer_a_->enabled) ArmTimer(timer_a_, TimerPeriod(kTimerA));
}

// One register serves two timers: 0x52 sets C to 5 and D to 2, and ReadRegister rebuilds it as 5 *
// 16 + 2. Only D's half arms a timer.
void Mfp68901::WriteTimerCDControl(uint8_t value) {
  if ((timer_c_prescale_ & 0x0F) != value >> 4) timer_c_prescale_ = (value >> 4) & 7;
  if ((value & 0x0F) == timer_d_control_) return;
  timer_d_control_ = value & 7;
  if (!timer_d_) return;
  timer_d_->enabled = timer_d_control_ != 0;
  if (timer_d_->enabled) ArmTimer(timer_d_, TimerPeriod(kTimerD));
}

void Mfp68901::WriteRegister(int reg, uint8_t value) {
  reg &= 0x1F;
  switch (reg) {
    case kGpip: gpip_ = value & data_direction_; break;
    case kActiveEdge: active_edge_ = value; break;
    case kDataDirection: data_direction_ = value; break;
    case kEnableA:
    case kEnableB: ReplaceByte(enable_, reg == kEnableA, value); Evaluate(); break;
    case kPendingA:
    case kPendingB: ReplaceByte(pending_, reg == kPendingA, value); Evaluate(); break;
    case kInServiceA:
    // An in-service bit holds back its own channel. Clearing it lets Evaluate signal that channel
    // again if it became pending meanwhile.
    case kInServiceB: ReplaceByte(in_service_, reg == kInServiceA, value); Evaluate(); break;
    case kMaskA:
    case kMaskB: ReplaceByte(mask_, reg == kMaskA, value); Evaluate(); break;
    case kVector: vector_ = value; break;
    case kTimerAControl: WriteTimerAControl(value); break;
    case kTimerBControl: timer_b_control_ = value; break;
    case kTimerCDControl: WriteTimerCDControl(value); break;
    case kTimerAData:
    case kTimerBData:
    case kTimerCData:
    // Storing a data byte does not touch a running timer: the new period is picked up at the next
    // expiry, or when a changed control value arms the timer.
    case kTimerDData: data_[reg - kTimerAData] = value; break;
    default: break;  // the serial unit
  }
}

uint8_t Mfp68901::ReadRegister(int reg) const {
  reg &= 0x1F;
  switch (reg) {
    case kGpip: return gpip_;
    case kActiveEdge: return active_edge_;
    case kDataDirection: return data_direction_;
    case kEnableA: return uint8_t(enable_ >> 8);
    case kEnableB: return uint8_t(enable_);
    case kPendingA: return uint8_t(pending_ >> 8);
    case kPendingB: return uint8_t(pending_);
    case kInServiceA: return uint8_t(in_service_ >> 8);
    case kInServiceB: return uint8_t(in_service_);
    case kMaskA: return uint8_t(mask_ >> 8);
    case kMaskB: return uint8_t(mask_);
    case kVector: return vector_;
    case kTimerAControl: return timer_a_control_ & 0x0F;
    case kTimerBControl: return timer_b_control_;
    case kTimerCDControl: return uint8_t(timer_c_prescale_ * 16 + timer_d_control_);
    case kTimerAData:
    case kTimerBData:
    case kTimerCData:
    // Returns the data byte copied at the last expiry, 0 before the first, not a running count.
    case kTimerDData: return uint8_t(count_[reg - kTimerAData]);
    default: return 0;
  }
}

// A high level on a disabled channel is dropped, not remembered for a later enable. A low level
// withdraws a request that has not been acknowledged, and Evaluate releases the line if that
// request was the signalled one.
void Mfp68901::SetInput(int channel, int level) {
  if (channel < 0 || channel > 15) return;
  const uint16_t m = uint16_t(1u << channel);
  if (level) {
    if ((requests_ & m) || !(enable_ & m)) return;
    requests_ |= m;
    Evaluate();
    return;
  }
  if (!((requests_ | pending_) & m)) return;
  requests_ &= uint16_t(~m);
  pending_ &= uint16_t(~m);
  Evaluate();
}

void Mfp68901::OnTimerExpired(int timer) {
  int index;
  uint16_t bit;
  ssTimer* t;
  if (timer == kTimerA) {
    index = 0;
    bit = uint16_t(1u << kChannelTimerA);
    t = timer_a_;
  } else if (timer == kTimerD) {
    index = 3;
    bit = uint16_t(1u << kChannelTimerD);
    t = timer_d_;
  } else {
    return;
  }
  if (!t || !t->enabled) return;
  count_[index] = data_[index];
  // The scheduler has already moved the due time by the old period.
  const double period = TimerPeriod(timer);
  if (period != t->period) {
    // With an expiry at 10 ms and an old period of 2 ms, due is already 12; a new period of 5
    // moves it to 15, which is 10 + 5.
    t->due += period - t->period;
    t->period = period;
  }
  // The timer keeps running while its channel is disabled; only the request is lost.
  if ((requests_ & bit) || !(enable_ & bit)) return;
  requests_ |= bit;
  Evaluate();
}

void Mfp68901::Evaluate() {
  // A signalled request whose pending or mask bit software cleared leaves
  // the line.
  if (signalled_ >= 0 && (!(pending_ & signalled_) || !(mask_ & signalled_))) {
    signalled_ = -1;
    SetLine(0);
  }
  // Latched requests of enabled channels become pending; a disabled
  // channel drops both.
  pending_ = uint16_t((pending_ | requests_) & enable_);
  requests_ = 0;
  // The highest channel that is pending, unmasked and not in service.
  const uint16_t ready = uint16_t(pending_ & mask_ & ~in_service_);
  if (!ready) return;
  // The loop ends because ready is not zero here.
  int n = 15;
  while (!(ready & (1u << n))) --n;
  const int bit = 1 << n;
  if (signalled_ == bit) return;
  const bool was_signalled = signalled_ >= 0;
  signalled_ = bit;
  channel_ = uint8_t(n);
  // A higher channel takes over without a new line change: if channel 5 is signalled and 13
  // becomes ready, the line stays up and Acknowledge answers for 13.
  if (!was_signalled) SetLine(1);
}

int Mfp68901::Acknowledge() {
  if (signalled_ < 0) return kSpurious;
  // Copied first because Evaluate below may put the next channel's number in channel_.
  const uint8_t channel = channel_;
  pending_ &= uint16_t(~signalled_);
  if (vector_ & kSoftwareEoi) in_service_ |= uint16_t(signalled_);
  else in_service_ &= uint16_t(~signalled_);
  signalled_ = -1;
  SetLine(0);
  // Runs after the line is dropped, so another waiting channel raises it again.
  Evaluate();
  // A vector register of 0x48 and channel 13 give 0x4D.
  return (vector_ & 0xF0) + channel;
}
