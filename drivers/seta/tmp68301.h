// The on-chip interrupt controller and the three timers of the TMP68301 (a
// 68000 with peripherals), as far as a game program uses them on the X1-010
// boards with that processor: the register window at 0xFFFC00, the timers
// as ssTimers, the timer interrupts and the board's vertical blank on
// external interrupt 0 with the vectors the program set, and the answers to
// the processor's interrupt-acknowledge cycles.
//
// A word write to a timer's group (TCR, MAX1, MAX2) evaluates the timer from
// the registers as they stood before the write, then stores the word: the
// new value takes effect at the next write to that group. Byte writes only
// store.
//
// The model drives the processor's lines through a line handler; the owner
// initialises the 68000 with an acknowledge callback that forwards to
// Acknowledge.
#pragma once

#include <cstdint>
#include <memory>

class ssTimer;

class Tmp68301 {
 public:
  static constexpr uint32_t kBase = 0xFFFC00;
  static constexpr uint32_t kMappedEnd = 0xFFFE4F;  // the part the boards map
  static constexpr uint32_t kIcr0 = 0xFFFC80;
  static constexpr uint32_t kTimerControl0 = 0xFFFC8E;  // +2 per timer
  static constexpr uint32_t kImr = 0xFFFC94;
  static constexpr uint32_t kIvnr = 0xFFFC9A;
  static constexpr uint32_t kTimerBase = 0xFFFE00;  // +0x20 per timer
  static constexpr uint32_t kTcr = 0, kMax1 = 4, kMax2 = 6;
  static constexpr int kTimers = 3;
  static constexpr int kTimerIds[kTimers] = {3, 2, 4};
  static constexpr uint16_t kImrAfterReset = 0x07F7;
  static constexpr int kAutovectorLevel = 5;
  static constexpr int kAutovector = -1;  // the 68000 core's autovector answer

  // (context, line, state): state as the CPU environment's line states.
  using LineHandler = void (*)(void* context, int line, int state);

  explicit Tmp68301(double input_clock_hz);
  ~Tmp68301();
  Tmp68301(const Tmp68301&) = delete;
  Tmp68301& operator=(const Tmp68301&) = delete;

  void SetLineHandler(LineHandler handler, void* context) {
    line_handler_ = handler;
    line_context_ = context;
  }
  // After the processor reset: every source masked, nothing pending.
  void AfterReset();

  static constexpr bool Contains(uint32_t address) { return address >= kBase && address <= kMappedEnd; }
  uint8_t ReadByte(uint32_t address) const;
  uint16_t ReadWord(uint32_t address) const;
  void WriteByte(uint32_t address, uint8_t data);
  void WriteWord(uint32_t address, uint16_t data);

  void UpdateTimer(int n);
  // Timer n's ssTimer fired.
  void OnTimerExpired(int n);
  // The board's vertical blank on external interrupt 0.
  void RaiseExternal0();
  // The interrupt-acknowledge cycle of `line`: the autovector for level 5,
  // the stored vector of the level otherwise; the line is cleared.
  int Acknowledge(int line);

  // The timer number (0-2) of an ssTimer id, -1 for another id.
  static int TimerOfId(int id);

  bool External0Pending() const { return pending_external0_; }
  int VectorOf(int level) const { return vectors_[level & 7]; }
  double DurationOf(int n) const { return durations_[n]; }
  ssTimer& GetTimer(int n) const { return *timers_[n]; }

 private:
  static constexpr size_t kWords = 1024;  // 2048 bytes
  static size_t IndexOf(uint32_t address) { return ((address - kBase) >> 1) & (kWords - 1); }
  uint16_t Reg(uint32_t address) const { return regs_[IndexOf(address)]; }
  uint16_t TimerReg(int n, uint32_t offset) const { return Reg(kTimerBase + 0x20u * uint32_t(n) + offset); }
  void Hold(int level);

  uint16_t regs_[kWords] = {};
  std::unique_ptr<ssTimer> timers_[kTimers];
  double durations_[kTimers] = {};
  int vectors_[8] = {};
  bool pending_external0_ = false;
  double clock_;
  LineHandler line_handler_ = nullptr;
  void* line_context_ = nullptr;
};
