// YM2203 (OPN) chip class: three FM channels and a three-channel SSG behind
// one address port and one data port, two timers with a status port, the
// prescaler selected by addresses 0x2D-0x2F, and the SSG's two I/O ports.
//
// The front end keeps the 256-byte register mirror, runs the timers through
// ssFMTimer, feeds the channel view and the note table, mirrors writes to a
// real chip (a direct device or the ROMEO/GIMIC stream) and plays the SSG
// registers through an inner ssAY8910. One subclass per engine renders the
// FM part:
//   ssym2203_fmsyn   FM::OPN                 (engines 0, 2, 3 and others)
//   ssym2203_classic the classic OPN core     (engine 1)
//   ssym2203_fmx     fmx::ym2203, FM and SSG  (engine 4)
//   ssStereo2203     FM::OPNStereo, panned FM (made directly by drivers)
//
// Channel order (mute bits, GetChannelInfo): FM 1-3 then SSG A-C; with the
// channel-3 slot view FM 1-2, channel 3's slots 1-4, then SSG A-C.
//
// Drivers: Create -> port handlers -> Init -> SetIrqTarget -> SetVolume for
// outputs 0 (FM) and 1 (SSG) -> SetPartVolume -> SetRealChipFmGain -> the
// mixer's AddChip -> Write / Read and Render.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/classic_adaptor.h"
#include "sound/fm/fm_timer.h"
#include "sound/fm/fmsyn_opn_adaptor.h"
#include "sound/fm/opn_chip.h"
#include "sound/fm/opn_real_chip.h"

class ssYM2203 : public ssOPNChip, public ssFMTimer {
 public:
  static constexpr int kRegisters = 256;
  static constexpr int kRecords = 9;
  // Engine mute mask: bits 0-2 FM channels 1-3, bits 6-8 SSG A-C
  // (kEngineSsgShift).

  // engine: SS_ENGINE_SETTING takes `ym2203_type` of settings; 1 classic,
  // 4 fmx, every other number fmsyn. real_chip: 1-based stream module, 0
  // none. The chip keeps settings for its engine and its SSG. The caller
  // owns the result.
  static ssYM2203* Create(int timer_a_id, int timer_b_id, int real_chip, bool prescaler,
                          bool slot_view, int engine, const ssChipSettings& settings);

  int GetChannelCount() override;
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void SetMuteMask(uint64_t mask) override;

  // Family operations. Init binds real hardware, sets the timer tick and
  // names the channels; each engine's Init calls it first, starts its engine
  // at output_rate (Hz) and decides the result (false: no engine, silence).
  virtual bool Init(uint32_t clock, int output_rate);
  // Part 0 FM, part 1 SSG; half-decibel steps.
  virtual void SetPartVolume(int part, int level) = 0;

  // Bus access: port bit 0 clear = address, set = data.
  void Write(int port, int data);
  // Even port: timer status; odd port: the SSG register latched, else the
  // last byte written.
  uint8_t Read(int port);
  void SetPortReadHandler(int port, ssAY8910::PortReadFn fn) { ssg_->SetPortReadHandler(port, fn); }
  void SetPortWriteHandler(int port, ssAY8910::PortWriteFn fn) { ssg_->SetPortWriteHandler(port, fn); }
  // Offset added to carrier total levels sent to a real chip (ignored on a
  // full YM2608 module).
  void SetRealChipFmGain(int gain);
  // Rebuilds the note table for an FM divider and sets the SSG clock.
  void SetClockDividers(int fm_divider, int ssg_divider);

  // State, for drivers and tests.
  uint8_t GetRegister(int reg) const { return mirror_[reg & 0xFF]; }
  uint8_t GetLatch() const { return latch_; }
  int GetFmViewCount() const { return fm_views_; }
  bool HasSlotView() const { return slot_view_; }
  int GetRealChipFmGain() const { return real_gain_; }
  const ssOPNRealChip& RealChip() const { return real_; }
  bool HasRealChip() const { return real_.IsBound(); }
  uint16_t GetPan() const { return pan_; }

  // Engine mute mask of a chip mute mask.
  uint32_t EngineMask(uint64_t mask) const;
  // What a real chip receives for a register (0: not sent) and what the
  // engine still receives while a real chip plays (0: nothing).
  static uint8_t RealChipMask(int reg);
  static uint8_t EngineMaskWithRealChip(int reg);

 protected:
  ssYM2203(int timer_a_id, int timer_b_id, int real_chip, bool prescaler, bool slot_view,
           const ssChipSettings& settings);

  // For the engine subclasses: the inner SSG made by the engine's
  // constructor (engine: the ssAY8910 engine number) and its read path
  // (port 1).
  void MakeSsg(int engine);
  uint8_t ReadSsgPort();
  void SetSsgStreamVolume(int level) { real_.SetSsgVolume(level); }
  // Every part at its volume from the chip settings (an engine's Init).
  void SetPartVolumesFromSettings();
  // Level display of an FM record after a total-level or algorithm write.
  void UpdateLevel(int c);

  uint16_t pan_ = 128;
  ssChannelInfo channels_[kRecords];
  uint8_t mirror_[kRegisters] = {};

 private:
  void SelectPrescaler(int reg);
  int SsgMuteBits() const;
  bool ChannelMuted(int view_channel) const { return (mute_mask_.load() >> view_channel) & 1; }
  // Transforms for the real chip, from the mirror before it takes the write.
  opn_real::FmView RealView() const;
  int RealChipValue(int reg, int data);
  void SendReal(int reg, int value);
  void ResendToRealChip(int reg);
  uint8_t UpdateKeyDisplay(uint8_t data);
  void UpdateDisplay(int reg, uint8_t data);

  int fm_views_;
  bool slot_view_;
  bool prescaler_;
  uint8_t latch_ = 0;
  uint8_t last_data_ = 0;
  int real_gain_ = 0;
  ssOPNRealChip real_;
};

namespace FM {
class OPN;
class OPNStereo;
}

// The fmsyn-engine adaptors (FM::OPN and FM::OPNStereo): FM on output 0
// (32-bit stereo), the inner SSG on the outputs after it. Each engine class
// has a process-wide registry of kEngineSlots engines, taken at Init and
// given back by the destructor.
template <class Engine>
class ssYM2203Fmsyn : public ssFmsynOpnAdaptor<ssYM2203, Engine, 2> {
 public:
  void SetPartVolume(int part, int level) override;

 protected:
  ssYM2203Fmsyn(int timer_a_id, int timer_b_id, int real_chip, bool prescaler, bool slot_view,
                const ssChipSettings& settings);
  // The inner SSG at half the clock with the `ym2203_volume_psg` gain.
  void StartSsg(uint32_t clock, int output_rate);
};

// fmsyn engine: FM::OPN.
class ssym2203_fmsyn : public ssYM2203Fmsyn<FM::OPN> {
 public:
  ssym2203_fmsyn(int timer_a_id, int timer_b_id, int real_chip, bool prescaler, bool slot_view,
                 const ssChipSettings& settings)
      : ssYM2203Fmsyn(timer_a_id, timer_b_id, real_chip, prescaler, slot_view, settings) {}

  bool Init(uint32_t clock, int output_rate) override;
  // Port 0 the engine's timer flags, 1 the SSG, 2 and 3 0xFF.
  uint8_t ReadEngine(int port) override;
};

// Classic OPN core: mono FM on output 0, the inner SSG after it.
struct ym2203_state;

class ssym2203_classic : public ssClassicAdaptor<ssYM2203, ym2203_state> {
 public:
  ssym2203_classic(int timer_a_id, int timer_b_id, int real_chip, bool prescaler, bool slot_view,
                   const ssChipSettings& settings);

  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  bool Init(uint32_t clock, int output_rate) override;
  void SetPartVolume(int part, int level) override;
  void WriteEngine(int reg, int data) override;
  uint8_t ReadEngine(int port) override;
  void SetEngineMuteMask(uint32_t mask) override;
  void TimerAOverflow() override;
};

// Stereo YM2203: FM::OPNStereo with its FM placed between left (255) and
// right (0); prescaler handling on, no slot view.
class ssStereo2203 : public ssYM2203Fmsyn<FM::OPNStereo> {
 public:
  ssStereo2203(int timer_a_id, int timer_b_id, int real_chip, const ssChipSettings& settings)
      : ssYM2203Fmsyn(timer_a_id, timer_b_id, real_chip, true, false, settings) {}

  bool Init(uint32_t clock, int output_rate) override;
  void WriteEngine(int reg, int data) override;
  // Port 1 the SSG, every other port 0xFF.
  uint8_t ReadEngine(int port) override;

  // 0 full right, 128 centre, 255 nearly full left.
  void SetPan(int pan);

 private:
  uint8_t slot4_tl_[3] = {};
};
