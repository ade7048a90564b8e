// The clock of the x86 cores that run in slices (the IA-32 kit core and the
// 80286/V30 core), as templates over the core's state and its fields:
// `clocks_left` counts down as the instructions charge their clocks (negative
// after an overrun, which the next slice pays), `slice_clocks` is what the
// current slice was granted and `past_clocks` what the earlier slices ran.
// An instruction that lets more instructions run, or ends the slice early,
// moves the grant with the count, so the clocks run stay exact.
#pragma once

#include <cstdint>

namespace cpu_slice {

// A slice of n clocks starts; an earlier overrun is paid out of it.
template <class State>
inline void open(State& s, int32_t n) {
  s.past_clocks += s.slice_clocks;
  s.slice_clocks = n;
  s.clocks_left += n;
}

// The slice of n clocks has run: the clocks it ran. An instruction that
// lengthened the slice leaves the extension as overrun that the next slice
// pays.
template <class State>
inline int32_t close(State& s, int32_t n) {
  if (s.slice_clocks > n) {
    s.clocks_left += n - s.slice_clocks;
    s.slice_clocks = n;
    return n;
  }
  return s.slice_clocks;
}

// Clocks run since the start, the current slice's included.
template <class State>
inline int64_t clocks64(const State& s) {
  return s.past_clocks + s.slice_clocks - s.clocks_left;
}

// At least one more instruction runs in the slice (after MOV SS, POP SS).
template <class State>
inline void at_least_one_more(State& s) {
  if (s.clocks_left < 1) {
    s.slice_clocks += 1 - s.clocks_left;
    s.clocks_left = 1;
  }
}

// Exactly one more instruction runs (after an STI that sets IF).
template <class State>
inline void exactly_one_more(State& s) {
  if (s.clocks_left != 1) {
    s.slice_clocks += 1 - s.clocks_left;
    s.clocks_left = 1;
  }
}

// The slice ends after this instruction (IF turned on, HLT).
template <class State>
inline void end(State& s) {
  if (s.clocks_left > 0) {
    s.slice_clocks -= s.clocks_left;
    s.clocks_left = 0;
  }
}

}  // namespace cpu_slice
