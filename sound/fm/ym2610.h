// YM2610 (OPNB) chip class and its YMF286 variant: four FM channels (the
// middle two channel slots of each part), a three-channel SSG, six ADPCM-A
// channels and one ADPCM-B channel playing from ROM images, behind four
// ports: 0/1 address and data of part 1 (0x000-0x0FF), 2/3 of part 2
// (0x100-0x1FF). The YM2610B (ym2610b.h) is the same front end with all six
// FM channels.
//
// The front end keeps the 512-byte register mirror, runs timers A and B
// through ssFMTimer, feeds the channel view and the note table, mirrors
// writes to a real chip (a direct device or the ROMEO/GIMIC stream) and
// uploads the ADPCM ROMs to it. One subclass per engine renders:
//   ssym2610_fmsyn  FM::OPNB for FM and ADPCM on output 0, the inner SSG on
//                   the outputs after it                 (0 and others)
//   ssym2610_fmx    fmx::ym2610: FM, ADPCM and SSG in one output
//                   (ym2610_fmx.h)                       (engine 4)
//
// Channel order (mute bits, GetChannelInfo): FM 1-4, SSG A-C, ADPCM-A 1-6,
// ADPCM-B.
//
// Drivers: Create -> Init with the ROMs -> SetIrqTarget -> SetVolume ->
// SetPartVolume -> the mixer's AddChip -> UploadAdpcmToRealChip -> Write /
// Read and Render. The ROMs stay the driver's and must outlive the chip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/sound_chip.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/fm_timer.h"
#include "sound/fm/fmsyn_opn_adaptor.h"
#include "sound/fm/opn_chip.h"
#include "sound/fm/opn_real_chip.h"

class ssYM2610 : public ssOPNTwoPartChip, public ssFMTimer {
 public:
  static constexpr int kAdpcmAChannels = 6;
  // Engine mute mask (the layout of FM::OPNB and fmx::ym2610).
  static constexpr int kEngineAdpcmB = 9;
  static constexpr int kEngineAdpcmAShift = 10;
  // fmsyn YM2610s that have an engine at a time (the YM2610B's apart).
  static constexpr int kFmsynEngineSlots = 1;
  enum Model : int { kYM2610 = 0, kYMF286 = 1 };

  // engine: SS_ENGINE_SETTING takes `ym2610_type` of settings; 4 fmx, every
  // other number fmsyn. model 1 names the chip "YMF286". The chip keeps
  // settings for its engine and its SSG. The caller owns it.
  static ssYM2610* Create(int timer_a_id, int timer_b_id, int model, int engine, const ssChipSettings& settings);

  int GetChannelCount() override;
  ssChannelInfo* GetChannelInfo(int channel) override;
  void SetMuteMask(uint64_t mask) override;

  // Family operations. Init binds real hardware, sets the timer tick and
  // names the channels; each engine's Init calls it first, starts its engine
  // at output_rate (Hz) and decides the result (false: no engine, silence on
  // every later call).
  virtual bool Init(uint32_t clock, int output_rate, const uint8_t* adpcm_a = nullptr, size_t adpcm_a_length = 0,
                    const uint8_t* adpcm_b = nullptr, size_t adpcm_b_length = 0);
  // Part 0 FM, 1 SSG, 2 ADPCM-A total, 3 ADPCM-B; half-decibel steps.
  virtual void SetPartVolume(int part, int level) = 0;

  // Bus access, ports 0-3.
  void Write(int port, int data);
  uint8_t Read(int port);
  // false: every pan value sent to a direct device afterwards has both
  // sides on.
  void SetStereo(bool on) { pan_force_ = on ? 0 : 0xC0; }
  // Copies the ADPCM ROMs into a real chip's sample memory (direct device
  // only), with the "ADPCM-A" and "ADPCM-B" progress lines on progress;
  // stops where it stands when progress asks to quit.
  void UploadAdpcmToRealChip(const uint8_t* adpcm_a, size_t adpcm_a_length, const uint8_t* adpcm_b,
                             size_t adpcm_b_length, ssUploadProgress& progress);
  // Rebuilds the note table for an FM divider and sets the SSG clock.
  void SetClockDividers(int fm_divider, int ssg_divider);

  // State, for drivers and tests.
  int GetFmChannels() const { return fm_channels_; }
  uint8_t GetPanForcing() const { return pan_force_; }
  // Engine mute mask of a chip mute mask.
  uint32_t EngineMask(uint64_t mask) const;

 protected:
  // six_channels: the YM2610B's layout (six FM channels, its routing and
  // real-chip rules).
  ssYM2610(int timer_a_id, int timer_b_id, const ssChipSettings& settings, bool six_channels = false,
           int real_chip = 1);

  // For the engine subclasses: the inner SSG (type and engine of
  // ssAY8910::Create), its start at a quarter of the clock and its read path.
  void MakeSsg(int type, int engine);
  void StartSsg(uint32_t clock, int output_rate);
  uint8_t ReadSsgPort() { return ReadSsgRegister(latch1_); }
  // Every part at its volume from the chip settings (an engine's Init).
  void SetPartVolumesFromSettings();
  // Offset added to carrier levels sent to real hardware (the YM2610B's).
  void SetRealGain(int gain) { real_gain_ = gain; }
  int RealGain() const { return real_gain_; }

  // FM 1-4 (or 1-6), ADPCM-A 1-6, ADPCM-B.
  ssChannelInfo channels_[6 + kAdpcmAChannels + 1];

 private:
  void WritePart(int part, int r, int data);
  void Bookkeep(int part, int r, uint8_t data);
  bool RouteToEngine(int part, int r, int data);
  bool RouteDirect(int part, int r, int& data) const;
  bool RouteRomeo(int part, int r) const;
  bool SentToDevice(int part, int r) const;
  bool SentToStream(int part, int r) const;

  // Bits of the chip mute mask.
  int SsgBit() const { return fm_channels_; }
  int AdpcmABit() const { return fm_channels_ + 3; }
  int AdpcmBBit() const { return fm_channels_ + 3 + kAdpcmAChannels; }
  bool Muted(int bit) const { return (mute_mask_.load() >> bit) & 1; }
  unsigned SsgMuteBits() const { return unsigned(mute_mask_.load() >> SsgBit()) & 7; }
  // FM channel (0-based) of a key register value; -1 for none.
  int KeyChannel(int data) const;
  // Record of FM channel slot c of a part; -1 for a slot the chip lacks.
  int FmRecord(int part, int c) const;
  // First register of FM channel i's total levels (0x40 + slot, in its part).
  int FmLevelBase(int i) const;

  opn_real::FmView RealView(int part) const;
  // The value for real hardware before the device-only rules; an
  // algorithm write sends the total levels it changes first.
  int RealChipValue(int part, int r, int data);
  int DeviceOnlyValue(int part, int r, int value) const;
  void SendReal(int part, int r, int value);
  void ResendToRealChip(int full_reg);
  void ResendMuted(uint64_t changed, uint64_t now);

  void UpdateFmDisplay(int part, int r, uint8_t data);
  void UpdateAdpcmB(int r, uint8_t data);
  void UpdateAdpcmA(int r, uint8_t data);

  bool six_;
  int fm_channels_;
  int adpcm_a_record_;
  int adpcm_b_record_;
  uint8_t last_data_ = 0;
  uint8_t pan_force_ = 0;
  int real_gain_ = 0;
};

namespace FM {
class OPNB;
}

// fmsyn engine: FM::OPNB with FM and ADPCM on output 0 (32-bit stereo), the
// inner SSG on the outputs after it. One fmsyn YM2610 has an engine at a
// time; a second answers false from Init and stays silent.
class ssym2610_fmsyn : public ssFmsynOpnAdaptor<ssYM2610, FM::OPNB, ssYM2610::kFmsynEngineSlots> {
 public:
  ssym2610_fmsyn(int timer_a_id, int timer_b_id, const ssChipSettings& settings);

  bool Init(uint32_t clock, int output_rate, const uint8_t* adpcm_a = nullptr, size_t adpcm_a_length = 0,
            const uint8_t* adpcm_b = nullptr, size_t adpcm_b_length = 0) override;
  void SetPartVolume(int part, int level) override;
  uint8_t ReadEngine(int port) override;

 protected:
  // The YM2610B: its own registry and layout.
  ssym2610_fmsyn(int timer_a_id, int timer_b_id, bool six_channels, int real_chip, const ssChipSettings& settings);
  bool StartEngine(uint32_t clock, int output_rate, const uint8_t* adpcm_a, size_t adpcm_a_length, const uint8_t* adpcm_b,
                   size_t adpcm_b_length);
};
