// The Mega Drive's sound side as both Mega Drive players build it: the
// YM2612 (with a DAC beside it on every engine but fmx, which plays its own
// DAC), the PSG and the DAC's low-pass filter, added to the sound task.
#pragma once

#include <cstdint>

class ssDAC;
class ssLowPassFilter;
class ssSN76496;
class ssYM2612;

struct MegaDriveSoundSetup {
  double master = 0;  // the board's master clock: FM at master / 7, PSG at master / 15
  int engine = 0;     // YM2612 engine (SS_ENGINE_SETTING: the user's setting)
  int showfm3ex = 0;
  int opn_mix = 0, dac_mix = 0, ssg_mix = 0;
  int lpf_order = 0, lpf_freq = 0;  // the DAC's filter; either 0: none
  bool dac_pan = false;             // register 0xB6 pans the DAC
};

// Creates the YM2612 into fm and, on engines other than fmx, the DAC into
// dac; initialises the PSG and the filter the caller made; keys register
// 0x29 to 0x83. dac is held by reference: the FM's DAC handler reads it.
void ssMegaDriveStartSound(const MegaDriveSoundSetup& setup, ssYM2612*& fm, ssDAC*& dac, ssSN76496* psg,
                           ssLowPassFilter* filter);
