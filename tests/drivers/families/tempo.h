// A board's sound tick measured by ear: a program that keys a note on at
// one tick, off `ticks` ticks later and on again `ticks` after that, so the
// two onsets in the recording lie 2 x ticks periods of the board's interrupt
// apart, and the check that holds that distance to 0.5 % of what the
// board's clock and divider give. Onsets are taken where the note first
// rises past a quarter of the recording's peak, so a release tail does not
// count.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"

namespace tempotest {

inline constexpr double kTempoError = 0.005;

// What a tempo row states: where the board's tick comes from (its timer,
// the vertical blank, a chip's timer), how many a second the hardware gives,
// and how many ticks a note and a rest last.
struct Tempo {
  const char* source = nullptr;
  double rate_hz = 0;
  int ticks = 0;
  // The time from the first onset to the second.
  double Seconds() const { return 2.0 * ticks / rate_hz; }
};

// The two onsets of the note in `left` (frames), or {0, 0} when there are
// not two: the first frame past a quarter of the peak, then the first past
// it again after at least `gap` frames below a twentieth of it.
struct Onsets {
  size_t first = 0, second = 0;
};
inline Onsets FindOnsets(const std::vector<double>& left, size_t gap) {
  Onsets o;
  if (left.empty()) return o;
  // The level at rest: the median (the notes swing both ways around it, the
  // rests and the tail hold it), not the first frame, which may already
  // belong to the first note when the recording starts at its onset.
  std::vector<double> sorted = left;
  std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
  const double rest = sorted[sorted.size() / 2];
  double peak = 0;
  for (double v : left) peak = std::max(peak, std::fabs(v - rest));
  if (peak <= 0) return o;
  const double loud = peak / 4, quiet = peak / 20;
  size_t i = 0;
  while (i < left.size() && std::fabs(left[i] - rest) <= loud) ++i;
  if (i == left.size()) return o;
  o.first = i;
  // A rest once `gap` frames in a row lay below the floor; the onset after
  // it is the first frame past a quarter (the rise may pass the floor some
  // frames earlier).
  size_t silent = 0;
  bool rested = false;
  for (++i; i < left.size(); ++i) {
    const double a = std::fabs(left[i] - rest);
    if (rested && a > loud) {
      o.second = i;
      return o;
    }
    silent = a < quiet ? silent + 1 : 0;
    rested = rested || silent >= gap;
  }
  o.first = 0;
  return o;
}

inline void ExpectTempo(const boardtest::CataloguePlay& p, const Tempo& t) {
  for (const std::string& problem : p.problems) ADD_FAILURE() << problem;
  ASSERT_TRUE(p.opened) << p.error;
  ASSERT_GT(p.rate, 0u);
  // The rest lasts `ticks` periods: a fifth of it below the floor is a rest.
  const size_t gap = static_cast<size_t>(p.rate * t.ticks / t.rate_hz / 5);
  const Onsets o = FindOnsets(p.left, gap);
  ASSERT_GT(o.second, o.first) << "two notes were not heard (" << t.source << ")";
  const double seconds = double(o.second - o.first) / p.rate;
  EXPECT_NEAR(seconds, t.Seconds(), t.Seconds() * kTempoError)
      << "2 x " << t.ticks << " ticks of " << t.source << " at " << t.rate_hz << " Hz; heard at "
      << 2.0 * t.ticks / seconds << " Hz";
}

// A Z80 program for a tempo row. The tick is the IM 1 interrupt at 0038h or
// the NMI; the code comes in one of three ways: polled by the main loop
// (kPoll), read in the tick's handler (kInTick) or read in the NMI's handler
// while the interrupt ticks (kNmi). `read` leaves the code in A. Once the
// code is seen, a state byte at `state` (RAM) counts ticks from 1: the note
// is keyed on at 2, off at 2 + ticks, on at 2 + 2 x ticks, off at
// 2 + 3 x ticks. `ack` runs first in the tick's handler (the board's
// acknowledge), `setup` at reset before interrupts are enabled. The parts
// the tick runs (`ack`, the keys, `read` for kInTick) may use A only; the
// NMI's `read` of kNmi may use B too (the main loop only idles), `setup`
// any register.
//
// With `poll_tick` the tick is a flag the main loop polls instead (a
// timer's status bit): `poll_tick` leaves NZ when a tick is due, the tick
// runs as a subroutine (its `ack` clears the flag) and interrupts stay off.
struct Z80Tempo {
  enum Arm { kPoll, kInTick, kNmi };
  size_t size = 0x4000;
  uint16_t stack = 0;
  uint16_t state = 0;
  bool tick_nmi = false;
  Arm arm = kPoll;
  std::vector<uint8_t> read = {};
  uint8_t code = 0x10;
  std::vector<uint8_t> ack = {}, setup = {}, key_on = {}, key_off = {};
  int ticks = 15;
  std::vector<uint8_t> poll_tick = {};
};

inline std::vector<uint8_t> Z80TempoProgram(const Z80Tempo& z) {
  boardtest::Image p(z.size);
  const uint8_t lo = uint8_t(z.state), hi = uint8_t(z.state >> 8);
  // The places: reset's set-up at 0100h, the main loop at 0600h, the NMI's
  // code check at 0680h, the tick at 0700h, the key routines at 0800h.
  constexpr uint16_t kInit = 0x0100, kMain = 0x0600, kNmiCheck = 0x0680, kTick = 0x0700, kOn = 0x0800;
  const uint16_t off = uint16_t(kOn + z.key_on.size() + 1);
  p.at(kOn).emit(z.key_on).emit({0xC9}).emit(z.key_off).emit({0xC9});
  // Arming: LD A,(state) / OR A / JR NZ,+5 / LD A,1 / LD (state),A.
  const std::vector<uint8_t> arm = {0x3A, lo, hi, 0xB7, 0x20, 0x05, 0x3E, 0x01, 0x32, lo, hi};
  // The code check: read / CP code / JR NZ past the arming / the arming.
  std::vector<uint8_t> check = z.read;
  check.insert(check.end(), {0xFE, z.code, 0x20, uint8_t(arm.size())});
  check.insert(check.end(), arm.begin(), arm.end());
  // The tick: PUSH AF / ack / (the check) / LD A,(state) / OR A / JR Z,done /
  // INC A / LD (state),A / then per step LD A,(state) / CP n / CALL Z,key /
  // done: POP AF / EI / RETI (RETN for the NMI).
  std::vector<uint8_t> tick = {0xF5};
  tick.insert(tick.end(), z.ack.begin(), z.ack.end());
  if (z.arm == Z80Tempo::kInTick) tick.insert(tick.end(), check.begin(), check.end());
  std::vector<uint8_t> steps = {0x3C, 0x32, lo, hi};
  const int at[4] = {2, 2 + z.ticks, 2 + 2 * z.ticks, 2 + 3 * z.ticks};
  for (int s = 0; s < 4; ++s) {
    const uint16_t key = (s % 2 == 0) ? kOn : off;
    steps.insert(steps.end(), {0x3A, lo, hi, 0xFE, uint8_t(at[s]), 0xCC, uint8_t(key), uint8_t(key >> 8)});
  }
  tick.insert(tick.end(), {0x3A, lo, hi, 0xB7, 0x28, uint8_t(steps.size())});
  tick.insert(tick.end(), steps.begin(), steps.end());
  tick.push_back(0xF1);
  const bool polled = !z.poll_tick.empty();
  if (polled) tick.push_back(0xC9);
  else if (z.tick_nmi) tick.insert(tick.end(), {0xED, 0x45});
  else tick.insert(tick.end(), {0xFB, 0xED, 0x4D});

  // Reset: DI / LD SP,stack / IM 1 / JP init; init: setup / XOR A /
  // LD (state),A / EI (an interrupt tick) / JP main. The vectors jump to
  // the handlers.
  p.at(0).emit({0xF3, 0x31, uint8_t(z.stack), uint8_t(z.stack >> 8), 0xED, 0x56, 0xC3, uint8_t(kInit), uint8_t(kInit >> 8)});
  p.at(kInit).emit(z.setup).emit({0xAF, 0x32, lo, hi});
  if (!z.tick_nmi && !polled) p.emit({0xFB});
  p.emit({0xC3, uint8_t(kMain), uint8_t(kMain >> 8)});
  p.at(0x0038).emit({0xC3, uint8_t(kTick), uint8_t(kTick >> 8)});
  if (z.tick_nmi) {
    p.at(0x0066).emit({0xC3, uint8_t(kTick), uint8_t(kTick >> 8)});
  } else if (z.arm == Z80Tempo::kNmi) {
    p.at(0x0066).emit({0xC3, uint8_t(kNmiCheck), uint8_t(kNmiCheck >> 8)});
    p.at(kNmiCheck).emit({0xF5}).emit(check).emit({0xF1, 0xED, 0x45});
  } else {
    p.at(0x0066).emit({0xED, 0x45});
  }
  p.at(kTick).emit(tick);
  // Main: the polled check in a loop, or idling; a polled tick: poll_tick /
  // JR Z,+3 / CALL tick, in the loop.
  p.at(kMain);
  if (z.arm == Z80Tempo::kPoll) p.emit(check);
  if (polled) p.emit(z.poll_tick).emit({0x28, 0x03, 0xCD, uint8_t(kTick), uint8_t(kTick >> 8)});
  if (z.arm == Z80Tempo::kPoll || polled) {
    p.emit({0xC3, uint8_t(kMain), uint8_t(kMain >> 8)});
  } else {
    p.emit({0x18, 0xFE});
  }
  return p.bytes;
}

}  // namespace tempotest
