// Motorola MC68901 multi-function peripheral, the part X68000 music programs
// use: the sixteen-channel interrupt controller (enable, pending, in-service
// and mask words, the vector register, one interrupt output), timer A (delay
// mode, or event mode counting the vertical-display pulses at 55.45 Hz) and
// timer D (delay mode). Timers B and C, the port direction logic and the
// serial unit keep their registers and do nothing else.
//
// Channel n is bit n of each word; register A of a pair is the high byte
// (channels 8-15), register B the low byte. The vector of channel n is
// (vector register AND 0xF0) + n.
//
// A request signalled on the processor line keeps its pending bit until the
// processor acknowledges it, as on the chip: later inputs, timer expiries
// and register writes re-evaluate the controller without losing it. Only
// software clearing its pending or mask bit, or a higher channel, takes the
// line from it before the acknowledge.
#pragma once

#include <cstdint>

class ssTimer;

class Mfp68901 {
 public:
  // Registers (number = (address >> 1) AND 0x1F on the X68000).
  enum Register : int {
    kGpip = 0,
    kActiveEdge = 1,
    kDataDirection = 2,
    kEnableA = 3,
    kEnableB = 4,
    kPendingA = 5,
    kPendingB = 6,
    kInServiceA = 7,
    kInServiceB = 8,
    kMaskA = 9,
    kMaskB = 10,
    kVector = 11,
    kTimerAControl = 12,
    kTimerBControl = 13,
    kTimerCDControl = 14,
    kTimerAData = 15,
    kTimerBData = 16,
    kTimerCData = 17,
    kTimerDData = 18,
  };
  // Channels the X68000 uses.
  static constexpr int kChannelOpm = 3;  // general-purpose input 3
  static constexpr int kChannelTimerD = 4;
  static constexpr int kChannelTimerA = 13;
  // Timer numbers of OnTimerExpired.
  static constexpr int kTimerA = 0;
  static constexpr int kTimerD = 3;
  // Vector register bit 3: software end of interrupt.
  static constexpr uint8_t kSoftwareEoi = 0x08;
  // Timer A control bit 3: event mode (vertical-display pulses).
  static constexpr uint8_t kEventMode = 0x08;
  static constexpr double kVerticalRate = 55.45;
  // The acknowledge's answer when nothing is signalled.
  static constexpr int kSpurious = -2;

  // The interrupt output: (context, level, 1 assert / 0 clear).
  using LineHandler = void (*)(void* context, int level, int state);

  Mfp68901() = default;
  ~Mfp68901();
  Mfp68901(const Mfp68901&) = delete;
  Mfp68901& operator=(const Mfp68901&) = delete;

  // Stores clock and level, creates both timers disabled and sets every
  // register to its initial value.
  void Init(int clock, int level, int timer_a_id, int timer_d_id);
  // Deletes the timers and resets the registers.
  void Release();
  void SetLineHandler(LineHandler handler, void* context) {
    line_handler_ = handler;
    line_context_ = context;
  }

  void WriteRegister(int reg, uint8_t value);
  uint8_t ReadRegister(int reg) const;
  // A device's interrupt input: nonzero latches a request on an enabled
  // channel; zero withdraws one not yet acknowledged.
  void SetInput(int channel, int level);
  // The owner's OnTimer for the timer ids: kTimerA or kTimerD.
  void OnTimerExpired(int timer);
  // The processor's acknowledge: the vector, or kSpurious.
  int Acknowledge();

  // Seconds between expiries of timer A or D for the present registers.
  double TimerPeriod(int timer) const;

  // State, for the register view and tests.
  uint16_t enable() const { return enable_; }
  uint16_t pending() const { return pending_; }
  uint16_t in_service() const { return in_service_; }
  uint16_t mask() const { return mask_; }
  uint16_t requests() const { return requests_; }
  int signalled_channel() const { return signalled_ < 0 ? -1 : channel_; }
  const ssTimer* timer(int timer) const { return timer == kTimerA ? timer_a_ : timer == kTimerD ? timer_d_ : nullptr; }

 private:
  static constexpr int kPrescale[8] = {1, 4, 10, 16, 50, 64, 100, 200};

  void Reset();
  void Evaluate();
  void SetLine(int state);
  static void ReplaceByte(uint16_t& word, bool high, uint8_t value);
  void ArmTimer(ssTimer* timer, double period);
  void WriteTimerAControl(uint8_t value);
  void WriteTimerCDControl(uint8_t value);

  // Port and edge registers.
  uint8_t gpip_ = 0xFF;
  uint8_t active_edge_ = 0;
  uint8_t data_direction_ = 0;
  // The interrupt controller.
  uint16_t enable_ = 0;
  uint16_t pending_ = 0;
  uint16_t in_service_ = 0;
  uint16_t mask_ = 0;
  uint16_t requests_ = 0;  // latched, not yet pending
  uint8_t vector_ = 0;
  int signalled_ = -1;  // the bit on the processor line, -1 none
  uint8_t channel_ = 0;
  // Timers A-D.
  uint8_t timer_a_control_ = 0;
  uint8_t timer_b_control_ = 0;
  uint8_t timer_c_prescale_ = 0;
  uint8_t timer_d_control_ = 0;
  uint16_t data_[4] = {1, 1, 1, 1};
  uint16_t count_[4] = {0, 0, 0, 0};

  int level_ = 6;
  int clock_ = 4000000;
  ssTimer* timer_a_ = nullptr;
  ssTimer* timer_d_ = nullptr;
  LineHandler line_handler_ = nullptr;
  void* line_context_ = nullptr;
};
