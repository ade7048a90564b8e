// YM2612 (OPN2) chip class and its YM3438 and YMF276 variants: six FM
// channels in two parts of three, the DAC that takes channel 6's place
// (registers 0x2A and 0x2B), timers A and B, behind four ports: 0/1
// address and data of part 1 (0x000-0x0FF), 2/3 of part 2 (0x100-0x1FF).
//
// The front end keeps the 512-byte register mirror, runs the timers through
// ssFMTimer, feeds the channel view and the note table and mirrors writes to
// a real YM2612 (a direct device). One subclass per engine renders:
//   ssym2612_fmsyn / _ex      FM::OPNA (no DAC)                 (0, others)
//   ssym2612_classic / _ex    the classic YM2612 core and DAC   (engine 1)
//   ssym2612_fmx              fmx::ym2612 and its DAC           (engine 4)
// The "_ex" variants show channel 3's four operators as channels of their
// own (channel-3 special mode) and mute them one by one.
//
// Channel order (mute bits, GetChannelInfo): plain FM 1-6 (the DAC shows on
// channel 6); "_ex" FM 1, 2, channel 3's SLOT1-SLOT4, FM 4-6.
//
// A driver that plays the DAC itself installs a DAC write handler: it gets
// 0x2A, 0x2B and channel 6's pan (part-2 0xB6) instead of the chip's view.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/sound_chip.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/classic_adaptor.h"
#include "sound/fm/fm_timer.h"
#include "sound/fm/fmsyn_opn_adaptor.h"
#include "sound/fm/opn_chip.h"
#include "sound/fm/opn_real_chip.h"

class ssYM2612 : public ssOPNTwoPartChip, public ssFMTimer {
 public:
  static constexpr int kRecords = 10;
  enum Model : int { kYM2612 = 0, kYM3438 = 1, kYMF276 = 2 };
  // fmsyn chips of each of the two fmsyn classes that have an engine at a
  // time.
  static constexpr int kFmsynEngineSlots = 4;
  enum Variant : int { kPlain = 0, kSlotView = 1 };
  using DacWriteFn = std::function<void(int reg, int data)>;

  // engine: SS_ENGINE_SETTING takes `ym2612_type` of settings; 1 classic,
  // 4 fmx (no "_ex" variant), every other number fmsyn. variant 1 picks the
  // "_ex" class (callers pass the setting `showfm3ex`). The chip keeps
  // settings for its engine. The caller owns it.
  static ssYM2612* Create(int timer_a_id, int timer_b_id, int model, int engine, const ssChipSettings& settings,
                          int variant = kPlain);

  int GetOutputCount() override { return 1; }
  ssOutputFormat GetOutputFormat(int) override { return SS_OUTPUT_STEREO32; }
  // One output: the base level.
  void SetVolume(int output, int gain, int level) override { ssSoundChip::SetVolume(output, gain, level); }
  int16_t GetVolume(int output, int gain) override { return ssSoundChip::GetVolume(output, gain); }
  int GetChannelCount() override { return channel_count_; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  void SetMuteMask(uint64_t mask) override;

  // Family operations. Init binds a real chip, sets the timer tick and
  // names the channels; each engine's Init calls it first, starts its engine
  // at output_rate (Hz) and decides the result (false: no engine, silence on
  // every later call).
  virtual bool Init(uint32_t clock, int output_rate);
  // WriteEngine takes data port 1 (part-1 latch) or 3 (part-2 latch); the
  // engine mute mask has bits 0-5 for channels 1-6.

  // Bus access, ports 0-3.
  void Write(int port, int data);
  uint8_t Read(int port);
  // Installs or (with an empty function) removes the DAC write handler.
  void SetDacWriteHandler(DacWriteFn fn) { dac_handler_ = std::move(fn); }

  // State, for drivers and tests.
  bool IsSlotView() const { return ex_; }
  int GetDacRecord() const { return ex_ ? 8 : 5; }
  // Engine mute mask of a chip mute mask.
  uint32_t EngineMask(uint64_t mask) const;

 protected:
  ssYM2612(int timer_a_id, int timer_b_id, bool slot_view, const ssChipSettings& settings);

  bool HasDacHandler() const { return bool(dac_handler_); }
  bool DacEnabled() const { return mirror_[0x2B] & 0x80; }

 private:
  int WritePart(int part, int r, int data);
  uint8_t UpdateKeyDisplay(uint8_t data);
  void UpdateDac(int r, uint8_t data, uint8_t old_dac_enable);
  void UpdateDisplay(int part, int r, uint8_t data);
  void UpdateLevel(int record, int part, int c);
  bool Muted(int bit) const { return (mute_mask_.load() >> bit) & 1; }

  static uint8_t SendMask(int part, int r);
  opn_real::FmView RealView(int part) const;
  void SendReal(int part, int r, int data);
  void ResendToRealChip(int full_reg);

  ssChannelInfo channels_[kRecords];
  int channel_count_;
  bool ex_;
  DacWriteFn dac_handler_;
};

namespace FM {
class OPNA;
}

// fmsyn engine: FM::OPNA with the six FM channels; it has no DAC. At most
// kEngineSlots chips of each of the two fmsyn classes have an engine at a
// time.
class ssym2612_fmsyn : public ssFmsynOpnAdaptor<ssYM2612, FM::OPNA, ssYM2612::kFmsynEngineSlots> {
 public:
  ssym2612_fmsyn(int timer_a_id, int timer_b_id, const ssChipSettings& settings)
      : ssym2612_fmsyn(timer_a_id, timer_b_id, false, settings) {}

  // No SSG: output 0 only, zeros without an engine.
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  bool Init(uint32_t clock, int output_rate) override;
  void WriteEngine(int port, int data) override;
  uint8_t ReadEngine(int port) override;

 protected:
  ssym2612_fmsyn(int timer_a_id, int timer_b_id, bool slot_view, const ssChipSettings& settings);
};

class ssym2612_fmsyn_ex : public ssym2612_fmsyn {
 public:
  ssym2612_fmsyn_ex(int timer_a_id, int timer_b_id, const ssChipSettings& settings)
      : ssym2612_fmsyn(timer_a_id, timer_b_id, true, settings) {}
};

// The classic YM2612 core: FM and the DAC on output 0.
struct ym2612_state;

class ssym2612_classic : public ssClassicAdaptor<ssYM2612, ym2612_state> {
 public:
  ssym2612_classic(int timer_a_id, int timer_b_id, const ssChipSettings& settings)
      : ssym2612_classic(timer_a_id, timer_b_id, false, settings) {}

  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  bool Init(uint32_t clock, int output_rate) override;
  void WriteEngine(int port, int data) override;
  uint8_t ReadEngine(int port) override;
  void SetEngineMuteMask(uint32_t mask) override;
  void TimerAOverflow() override;

 protected:
  ssym2612_classic(int timer_a_id, int timer_b_id, bool slot_view, const ssChipSettings& settings)
      : ssClassicAdaptor(timer_a_id, timer_b_id, slot_view, settings) {}
};

class ssym2612_classic_ex : public ssym2612_classic {
 public:
  ssym2612_classic_ex(int timer_a_id, int timer_b_id, const ssChipSettings& settings)
      : ssym2612_classic(timer_a_id, timer_b_id, true, settings) {}
};
