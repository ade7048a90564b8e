// Nichibutsu's Cop 01 family of sound boards: a Z80 with three AY-3-8910s
// (Cop 01, MagMax, Tube Panic) or with a YM3526, a DAC and the custom sample
// chip (Mighty Guy). The main processor's code waits in a latch read on port
// 6; the boards differ in clock, memory map, how the code is latched and
// what their periodic timer does:
//   cop01     code x 2, with an interrupt; the tick sets bit 0 of the latch
//   magmax    code x 2, with an interrupt; the tick raises a flag read as
//             bit 0 of port 6 while AY #1 port B holds bit 0
//   tubep     code | 0x80, no interrupt; the tick interrupts; port 7 clears
//   mightguy  code x 2 + 1; the 7680 Hz tick sets bit 0 of the latch; the
//             YM3526 timers interrupt
// An interrupt stays asserted until the program reads the board's clear
// address.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class MightyGuySampleChip;
class ssAY8910;
class ssDAC;
class ssDriverRegistry;
class ssTimer;
class ssYM3526;

class Cop01Driver : public Z80VectorBoard<Cop01Driver> {
 public:
  enum Variant { kCop01 = 0, kMagMax = 1, kTubePanic = 2, kMightyGuy = 3 };
  static constexpr int kPsgCount = 3;
  static constexpr int kLatchPort = 6;
  static constexpr int kLatchClearPort = 7;  // Tube Panic
  static constexpr int kSampleSelectPort = 2;  // Mighty Guy
  static constexpr int kSampleDataPort = 3;
  static constexpr int kSampleRomSize = 0x8000;
  // Timer ids: the YM3526's two, the periodic tick, the pacing timer of the
  // AY boards, and on Mighty Guy the sample chip's flag and sample timers.
  static constexpr int kOplTimerA = 0;
  static constexpr int kOplTimerB = 1;
  static constexpr int kTickTimerId = 2;
  static constexpr int kPacingTimerId = 3;
  static constexpr int kSampleFlagTimerId = 3;
  static constexpr int kSampleTimerId = 4;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // State, for the tests.
  int GetVariant() const { return variant_; }
  double GetClock() const { return clock_; }
  uint8_t GetLatch() const { return ports_[kLatchPort]; }
  uint8_t GetVector() const { return static_cast<uint8_t>(vector_); }
  int GetTimerFlag() const { return timer_flag_; }
  const uint8_t* GetImage() const { return image_; }
  ssAY8910* GetPsg(int n) const { return psg_[n]; }
  ssYM3526* GetOpl() const { return opl_; }
  ssDAC* GetDac() const { return dac_; }
  MightyGuySampleChip* GetSampleChip() const { return sample_.get(); }
  ssTimer* GetTickTimer() const { return tick_timer_; }
  ssTimer* GetPacingTimer() const { return pacing_timer_; }

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static uint32_t InterruptClearRead(uint32_t address);

 private:
  explicit Cop01Driver(int variant);
  void MakePsgs(ssIfDriverConfig* config);
  void MakeMightyGuyChips(ssIfDriverConfig* config);
  void Interrupt();
  void OnTick();
  static void MagMaxFlagWrite(uint8_t data);
  static void IgnorePortWrite(uint8_t) {}

  int variant_;
  double clock_ = 4000000.0;
  int timer_flag_ = 0;  // MagMax
  int timer_enable_ = 0;
  ssAY8910* psg_[kPsgCount] = {};
  ssYM3526* opl_ = nullptr;
  ssDAC* dac_ = nullptr;
  std::unique_ptr<MightyGuySampleChip> sample_;
  ssTimer* tick_timer_ = nullptr;
  ssTimer* pacing_timer_ = nullptr;
  uint8_t image_[0x10000] = {};
  uint8_t sample_rom_[kSampleRomSize] = {};
  uint8_t ports_[256];  // the last byte written to each port; 6 is the latch
};
