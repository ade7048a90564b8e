#!/bin/sh
# Writes the AY-3-8910 register stream the AY engine benchmark plays: a
# YM5 file (interleaved, no digidrums, 2 MHz, 50 frames a second) of 30,000
# frames, ten minutes of a tune made of rules: a melody on A (its own
# volume, with a tremolo of volume steps), a bass on B under the envelope
# generator (its shape and period changing every section, restarted on each
# note), a drum track on C (noise bursts with falling volume, a tone under
# some), and a mixer that moves the noise between channels. Register 13 is
# 0xFF where the frame does not restart the envelope.
#   make_ay_stream.sh OUT [FRAMES]
set -eu
out=${1:?usage: make_ay_stream.sh OUT [FRAMES]}
frames=${2:-30000}
LC_ALL=C awk -v frames="$frames" '
function byte(v) { printf "%c", v % 256 }
function be32(v) { byte(int(v / 16777216)); byte(int(v / 65536)); byte(int(v / 256)); byte(v) }
function be16(v) { byte(int(v / 256)); byte(v) }
function text(s) { printf "%s", s; byte(0) }
# A small generator whose products stay exact in floating point.
function next_rand() { seed = (seed * 75 + 74) % 65537; return seed }
BEGIN {
  # Tone periods of two octaves of a minor scale at 2 MHz (A3 up).
  split("1136 1012 956 851 758 716 638 568 506 478 426 379 358 319 284", scale, " ")
  split("8 10 12 14 9 11 13 15", shapes, " ")
  seed = 4321
  for (f = 0; f < frames; ++f) {
    section = int(f / 1500)
    step = int(f / 6)
    # Melody: a new note every six frames, a rest one step in eight.
    note = scale[1 + (step * 5 + int(step / 8) * 3 + (next_rand() % 3)) % 15]
    rest = (step % 8) == 7
    r[0, f] = note % 256; r[1, f] = int(note / 256)
    # Bass two octaves down under the envelope, a note every 24 frames.
    bass = scale[1 + (int(f / 24) * 3) % 8] * 4
    if (bass > 4095) bass = 4095
    r[2, f] = bass % 256; r[3, f] = int(bass / 256)
    # Drum tone on C, low and falling through each beat.
    beat = f % 12
    drum = 600 + beat * 90
    r[4, f] = drum % 256; r[5, f] = int(drum / 256)
    r[6, f] = (beat < 3) ? 1 + beat * 2 : 8 + (section % 4) * 6 + (next_rand() % 4)
    # Mixer (bits clear = enabled): tones on A and B always; C takes the
    # noise on the beat, its tone in odd sections; every third section the
    # noise also rides on B.
    mixer = 56  # 0x38: the noise off everywhere
    if (beat < 4) mixer -= 32
    if (section % 2 == 0) mixer += 4
    if (section % 3 == 2 && beat < 2) mixer -= 16
    r[7, f] = mixer
    r[8, f] = rest ? 0 : 11 + ((f % 6) < 3 ? 4 : 2) - (step % 2)
    r[9, f] = 16  # the envelope
    r[10, f] = beat < 4 ? 15 - beat * 3 : (section % 2 ? 6 : 0)
    eperiod = 180 + (section % 5) * 220 + (section % 2) * 3000
    r[11, f] = eperiod % 256; r[12, f] = int(eperiod / 256)
    r[13, f] = (f % 24 == 0) ? shapes[1 + section % 8] : 255
    r[14, f] = 0; r[15, f] = 0
  }
  printf "YM5!LeOnArD!"
  be32(frames); be32(1); be16(0); be32(2000000); be16(50); be32(0); be16(0)
  text("mirl AY benchmark stream"); text("mirl"); text("tones, noise and envelopes by rule")
  for (k = 0; k < 16; ++k) for (f = 0; f < frames; ++f) byte(r[k, f])
  printf "End!"
}' > "$out"
