// What the sound chips take of the player's settings besides the output rate:
// the synthesis engine each chip family plays through, the engines' volumes
// and interpolation, and the outside libraries two engines load. The sound
// task fills one from its settings (ssSoundTask::GetChipSettings); a driver
// hands it to the factory of each chip it makes, and the chip keeps its copy
// for its engines (and for the chips inside it, the SSG of an OPN). The
// player's settings (core/settings.h) hold these fields as their chips'
// part, so the record is that part as it stands; volumes are in dB,
// interpolation 0 off.
//
// The output rate is no part of it: a chip takes that in Init.
#pragma once

#include <string>

struct ssChipSettings {
  // Engine choices (SS_ENGINE_*, sound/chips/chip_engine.h) for a factory
  // given SS_ENGINE_SETTING.
  int ay38910_type = 0;
  int ym2151_type = 0, ym2203_type = 0, ym2608_type = 0, ym2610_type = 0, ym2612_type = 0, ym2413_type = 0;

  int ym2151_interpolation = 1, ym2151_volume = 0;
  int ym2203_interpolation = 1, ym2203_volume_fm = 0, ym2203_volume_psg = 0;
  int ym2608_interpolation = 1, ym2608_volume_fm = 0, ym2608_volume_psg = 0, ym2608_volume_rhythmt = 0;
  int ym2608_volume_rhythm[6] = {0, 0, 0, 0, 0, 0};  // ym2608_volume_rhythm0..5
  int ym2608_volume_adpcm = 0;
  int ym2610_interpolation = 1, ym2610_volume_fm = 0, ym2610_volume_psg = 0, ym2610_volume_adpcma = 0,
      ym2610_volume_adpcmb = 0;

  // The outside X68Opm library of YM2151 engine 3.
  std::string x68opm_dll = "X68Opm.dll";
  // The outside SNES sound library the SPC titles play through (an empty
  // value gives the default), its interpolation and DSP options.
  std::string snesapu_dll = "SNESAPU.DLL";
  int snesapu_interpolationtype = 3, snesapu_dspsettings = 1;
};

// What a long start that sends data to real hardware (the ADPCM memory of a
// Y8950, YM2608 or YM2610) reports to: a progress line, and whether the
// player is quitting, which ends the upload where it is. The sound task is
// one.
class ssUploadProgress {
 public:
  virtual void BeginProgress(const std::string& text, int total) = 0;
  virtual void SetProgress(int done) = 0;
  virtual bool IsQuitRequested() const = 0;

 protected:
  ~ssUploadProgress() = default;
};
