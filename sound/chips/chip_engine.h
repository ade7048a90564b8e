// Engine numbers that the chip factories take.
#pragma once

enum ssChipEngine : int {
  SS_ENGINE_SETTING = -1,  // the chip's own setting decides
  SS_ENGINE_FMSYN = 0,     // fmsyn (the emu OPLL engine for the YM2413)
  SS_ENGINE_CLASSIC = 1,
  SS_ENGINE_EMU = 2,       // the emu PSG engine, or x68opm for the YM2151
  SS_ENGINE_X68OPM_LIBRARY = 3,
  SS_ENGINE_FMX = 4,
};
