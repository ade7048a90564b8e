// The PC-8801's priority interrupt controller (an i8214-style unit with
// eight request levels) and its interrupt-enable port. Port 0xE4 sets the
// priority level, port 0xE6 enables the serial (0), retrace (1) and clock
// (2) levels; levels 3-7 are always enabled. The Z80's interrupt line is
// asserted exactly while pending AND enable AND level mask is not zero.
// After an acknowledge no level is allowed until the program writes port
// 0xE4 again. The vector of level c is 2c (interrupt mode 2): 0 serial, 2
// retrace, 4 clock, 8 sound.
#pragma once

#include <cstdint>

class ssBoardCpu;

class Pc88InterruptController {
 public:
  // Levels the PC-8801 raises.
  static constexpr int kSerial = 0;
  static constexpr int kRetrace = 1;
  static constexpr int kClock = 2;
  static constexpr int kSound = 4;

  // `cpu` receives the line (null: only the state is kept).
  explicit Pc88InterruptController(ssBoardCpu* cpu = nullptr) : cpu_(cpu) {}

  // Nothing pending, level 7 (levels 0-6), only levels 3-7 enabled.
  bool Reset();
  // Port 0xE4: level = value AND 0x0F; the level mask allows levels below
  // min(value, 8).
  void WriteLevel(uint8_t value);
  // Port 0xE6: bit 0 enables level 2, bit 1 level 1, bit 2 level 0;
  // requests of levels just disabled are dropped.
  void WriteEnable(uint8_t value);
  // A request; one on a disabled level is lost.
  void Raise(int level);
  void Clear(int level);
  // The Z80's acknowledge: the lowest qualifying level is taken (its vector
  // returned) and every level blocked until the next port 0xE4 write; 0 and
  // no change when none qualifies.
  int Acknowledge();

  uint8_t GetLevel() const { return level_; }
  uint32_t GetLevelMask() const { return level_mask_; }
  uint32_t GetEnableMask() const { return enable_mask_; }
  uint32_t GetPending() const { return pending_; }
  bool IsLineAsserted() const { return line_; }

 private:
  void UpdateLine();
  void SetLine(bool asserted);

  ssBoardCpu* cpu_;
  uint8_t level_ = 0;
  uint32_t level_mask_ = 0;
  uint32_t enable_mask_ = 0;
  uint32_t pending_ = 0;
  bool line_ = false;
};
