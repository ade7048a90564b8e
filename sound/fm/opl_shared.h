// What the OPL-family front ends share (ssOPLChip for the YM3526, YM3812
// and Y8950, ssYMF262 for the OPL3 and the FM part of the OPL4): the two
// timers lent to the classic core with the interrupt-release notification,
// the operator and rhythm maps of a register bank, the channel-record key
// rule and the note table.
#pragma once

#include <cstdint>
#include <memory>

#include "core/timer.h"

class ssSoundDriver;
struct ssChannelInfo;

// ---- timers and interrupt ---------------------------------------------------------

// Timer A (the core's timer 1) and timer B (timer 2), created enabled with
// placeholder periods until the core first starts or stops them, and the
// driver told when the core's interrupt line falls.
class ssOplTimers {
 public:
  static constexpr double kInitialPeriodA = 0.0125;
  static constexpr double kInitialPeriodB = 0.003125;

  ssOplTimers(int timer_a_id, int timer_b_id);

  ssTimer* A() const { return a_.get(); }
  ssTimer* B() const { return b_.get(); }
  // The core's timer handler: a period starts the timer from the time of its
  // last expiry; 0 stops it.
  void Arm(int timer, double period);
  void SetIrqTarget(ssSoundDriver* driver, int id) {
    target_ = driver;
    id_ = id;
  }
  // The core's interrupt handler: a rising line calls nothing; a falling one
  // calls the target's OnTimer with the release id.
  void OnIrq(int state);
  // Drops both timers (before the rest of the chip goes).
  void Release();

 private:
  std::unique_ptr<ssTimer> a_;
  std::unique_ptr<ssTimer> b_;
  ssSoundDriver* target_ = nullptr;
  int id_ = 0;
};

// ---- register maps of one bank -------------------------------------------------------

// Channel (0-8) of the operator addressed by the low five bits of an
// operator register (-1: no operator).
inline constexpr int8_t kOplSlotChannel[32] = {0,  1,  2,  0,  1,  2,  -1, -1, 3,  4,  5,  3,  4,  5,  -1, -1,
                                               6,  7,  8,  6,  7,  8,  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// The second operator (the carrier) of its channel.
inline bool opl_is_carrier(int low) { return (low & 7) >= 3 && (low & 7) <= 5; }

// Rhythm voices in record and mute-bit order.
enum OplRhythmVoice : int { kOplBD = 0, kOplSD = 1, kOplTOM = 2, kOplTC = 3, kOplHH = 4, kOplRhythmVoices = 5 };
inline constexpr uint8_t kOplRhythmKey[5] = {0x10, 0x08, 0x04, 0x02, 0x01};  // register 0xBD bits
inline constexpr const char* kOplRhythmName[5] = {"BD", "SD", "TOM", "TC", "HH"};
constexpr int kOplRhythmMode = 0x20;  // register 0xBD bit 5
constexpr int kOplKeyOn = 0x20;       // register 0xB0-0xB8 bit 5

// Rhythm voice of an operator of channels 6-8 in rhythm mode by its low
// five bits: BD both operators of channel 6, HH and SD the operators of 7,
// TOM and TC those of 8; -1 for the others.
int opl_rhythm_voice(int low);

// Rhythm voices that follow channel c's note and level (6: BD; 7: SD, HH;
// 8: TOM, TC).
struct OplFollowers {
  int n;
  int voice[2];
};
OplFollowers opl_followers(int channel);

// Level registers (first and second operator) of channel c of a bank, and of
// a rhythm voice (one or two), re-sent to a real chip when a mute bit changes.
struct OplLevelRegs {
  int n;
  uint8_t reg[2];
};
OplLevelRegs opl_channel_levels(int channel);
OplLevelRegs opl_rhythm_levels(int voice);

// ---- channel view --------------------------------------------------------------------

// A key-on shows as a new event only while the record is not keyed; a
// key-off keeps only the event bit.
void opl_set_record_key(ssChannelInfo& info, bool on);

// notes[block x 1024 + F] of the tone clock / divider x F x 2^(block - 1) /
// 2^19 Hz (57 = 440 Hz), rounded, 0-127; F-number 0 gives 0.
void opl_build_note_table(uint8_t* notes, uint32_t clock, double divider);
