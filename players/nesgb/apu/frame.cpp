// Quarter-frame clocking: lengths and sweeps on steps 0 and 2, envelopes and
// the linear counter on steps 0-3; step 4 of the five-step sequence does
// nothing. Each channel keeps its own accumulator and runs its quarter frames
// at the start of its sample.
#include "players/nesgb/apu/channels.h"

namespace nesapu {

namespace {

void clock_length(uint32_t& length, bool halt) {
  if (length && !halt) --length;
}

void clock_envelope(Envelope& e, bool loop) {
  if (e.divider & 0x1F) {
    e.divider = static_cast<uint8_t>((e.divider & 0x1F) - 1);
    return;
  }
  e.divider = e.period;
  if (e.decay) {
    --e.decay;
  } else if (loop) {
    e.decay = 15;
  }
}

// The period stops growing once past 11 bits: the channel is silent from
// there on, and the period never wraps.
void clock_sweep(Pulse& p) {
  Sweep& s = p.sweep;
  if (!s.enable || s.shift == 0) return;
  const uint8_t before = s.divider;
  s.divider = static_cast<uint8_t>(before - 1);
  if (before != 0 && before <= 8) return;
  s.divider = s.period;
  const uint32_t change = p.period >> s.shift;
  if (!s.negate) {
    if (p.period <= 0x7FF) p.period += change;
  } else if (!p.ones_complement) {
    p.period -= change;
  } else if (p.period) {
    p.period = p.period - change - 1;
  }
}

void clock_linear_counter(Triangle& t) {
  if (t.reload_flag) {
    t.linear_counter = t.linear_reload;
    t.reload_flag = t.control;
    t.control_copy = t.control;
  } else if (t.linear_counter) {
    --t.linear_counter;
  }
}

void half_frame(Pulse& p) {
  clock_length(p.length, p.halt);
  clock_sweep(p);
}
void half_frame(Triangle& t) { clock_length(t.length, t.halt); }
void half_frame(Noise& n) { clock_length(n.length, n.halt); }

void quarter_frame(Pulse& p) { clock_envelope(p.envelope, p.halt); }
void quarter_frame(Triangle& t) { clock_linear_counter(t); }
void quarter_frame(Noise& n) { clock_envelope(n.envelope, n.halt); }

template <class Channel>
void run_quarter_frames(Channel& c) {
  FrameSequencer& f = c.frame;
  f.accumulator += c.step;
  while (f.accumulator >= apu.quarter_frame) {
    f.accumulator -= apu.quarter_frame;
    if (f.step <= 3) {
      if ((f.step & 1) == 0) half_frame(c);
      quarter_frame(c);
    }
    if (++f.step >= 4 + apu.frame_mode) f.step = 0;
  }
}

// Step 0 again, due at once.
template <class Channel>
void restart(Channel& c) {
  c.frame.step = 0;
  c.frame.accumulator = apu.quarter_frame > c.step ? apu.quarter_frame - c.step : 0;
  run_quarter_frames(c);
}

}  // namespace

void clock_frame(Pulse& p) { run_quarter_frames(p); }
void clock_frame(Triangle& t) { run_quarter_frames(t); }
void clock_frame(Noise& n) { run_quarter_frames(n); }

// Runs with the old frame mode; the new one takes effect afterwards.
void restart_frame(uint32_t value) {
  restart(apu.pulse[0]);
  restart(apu.pulse[1]);
  restart(apu.triangle);
  restart(apu.noise);
  apu.frame_mode = (value >> 7) & 1;
}

}  // namespace nesapu
