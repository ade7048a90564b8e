// The PCM8 driver call of X68000 music programs (D0 function and voice, D1
// volume, rate code and pan, D2 length, D3 the free rate), shared by the
// X68000 player and the MDX player, which differ only in where the sample
// comes from.
#pragma once

#include <cstdint>

class ssPCM8;

struct X68kPcm8Call {
  uint32_t d0 = 0, d1 = 0, d2 = 0, d3 = 0;
};

// Applies the call's volume, rate, format, chip level (`pcm_mix` for the
// ADPCM rates, `pcm_mix` / 8 for the PCM ones) and pan. Returns the voice
// that now plays D2 bytes (stopped first), or -1 when the call is done: a
// function other than 0x0000 (play) and 0x0070 (set only), a voice above 7,
// a set-only call, or a play of length 0 (which stops the voice).
int x68k_pcm8_call(ssPCM8& pcm8, int pcm_mix, const X68kPcm8Call& call);

// The IOCS ADPCM rates of codes 0-4 (D1 bits 8-15).
inline constexpr uint32_t kX68kAdpcmRates[5] = {3900, 5200, 7800, 10400, 15600};
