// YM2151 (OPM) chip class: the front end that drivers write and read. It
// keeps a mirror of the 256 registers, runs the timers through ssFMTimer,
// feeds the channel view, mirrors every write to a real YM2151 when one is
// bound (a direct device or the ROMEO/GIMIC stream) and hands each write to
// a synthesis engine. One subclass per engine renders.
//
// Drivers get a chip from ssYM2151::Create, call Init with the clock, then
// SetIrqTarget (through the ssFMTimer base), SetRealChipFmGain and the
// volume, and add the chip to the mixer.
#pragma once

#include <cstdint>

#include "core/chip_settings.h"
#include "core/sound_chip.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/classic_adaptor.h"
#include "sound/chips/one_output_chip.h"
#include "sound/fm/fm_timer.h"
#include "sound/fm/wrapped_chip.h"

class ssRomeoStream;
class ssIDirectDevice;
struct ym2151_state;
namespace FM {
class OPM;
}

class ssYM2151 : public ssOneOutputChip<SS_OUTPUT_STEREO32>, public ssFMTimer {
 public:
  static constexpr int kChannels = 8;
  static constexpr int kRegisters = 256;
  static constexpr int kNoteTableSize = 8 * 12 * 64 + 64;

  // Called for writes to register 0x1B (the chip's CT output port).
  using PortWriteFn = void (*)(uint8_t data, uint8_t reg);

  // engine: SS_ENGINE_SETTING takes `ym2151_type` of settings; 1 classic
  // core, 2 x68opm, 3 the x68opm library, 4 fmx; 0 and every other number
  // fmsyn. An engine that cannot run shows at Init (false, silence) or, for
  // the outside library, as silence; nothing is substituted.
  // real_chip: 1-based module on the real-chip stream, 0 none. The chip
  // keeps settings for its engine (volume, interpolation, library). The
  // caller owns the result.
  static ssYM2151* Create(int timer_a_id, int timer_b_id, int real_chip, int engine,
                          const ssChipSettings& settings);

  ~ssYM2151() override;

  // Stores level x GetEngineGain() / 256 for the mixer.
  void SetVolume(int output, int gain, int level) override;
  int GetChannelCount() override { return kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void SetMuteMask(uint64_t mask) override;

  // Family operations. Init binds a real chip, sets the timer tick, names
  // the chip and its channels and builds the note table; engine classes
  // call it first and then start their engine at output_rate (Hz).
  virtual bool Init(uint32_t clock, int output_rate);
  virtual void OnTimerA() {}
  virtual void OnTimerB() {}
  virtual void SetPortWriteHandler(PortWriteFn fn) { port_write_ = fn; }
  // Output gain of the engine, 256 = unity.
  virtual int GetEngineGain() { return 256; }
  virtual void WriteEngine(int reg, int data) = 0;

  // Bus access: even port latches the register number, odd port writes it.
  void Write(int port, int data);
  // Even port 0; odd port the timer status (busy bit from a real chip).
  uint8_t Read(int port);
  // Offset added to carrier total levels sent to a real chip.
  void SetRealChipFmGain(int gain) { real_chip_gain_ = gain; }

  // State, for drivers and tests.
  uint8_t GetRegister(int reg) const { return mirror_[reg & 0xFF]; }
  uint8_t GetLatch() const { return latch_; }
  uint8_t GetNote(int index) const { return index >= 0 && index < kNoteTableSize ? notes_[index] : 0; }
  bool IsRomeoBound() const { return romeo_bound_; }
  ssIDirectDevice* GetDirectDevice() const { return direct_device_; }
  bool HasRealChip() const { return romeo_bound_ || direct_device_; }
  // Whether an engine instance is running.
  virtual bool HasEngine() const = 0;

  // Carrier operators of a connection, bit j for operator j in register
  // order (M1, M2, C1, C2).
  static uint8_t CarrierMask(int connection);

 protected:
  ssYM2151(int timer_a_id, int timer_b_id, int real_chip, const ssChipSettings& settings);

  const ssChipSettings& Settings() const { return settings_; }

  uint8_t mirror_[kRegisters] = {};
  PortWriteFn port_write_ = nullptr;
  bool romeo_bound_ = false;

 private:
  void UpdateChannelLevel(int channel);
  void UpdateChannelNote(int channel);
  int RealChipLevel(int tl, bool muted) const;
  int RealChipValue(int reg, int data) const;
  void ResendRoleChanges(int channel, int old_connection, int new_connection);
  void SendReal(int reg, int data);

  ssChannelInfo channels_[kChannels];
  uint8_t latch_ = 0;
  ssRomeoStream* stream_;
  int real_index_ = 0;
  int address_code_ = 0;
  int data_code_ = 1;
  int real_chip_gain_ = 0;
  ssIDirectDevice* direct_device_ = nullptr;
  uint8_t notes_[kNoteTableSize] = {};
  ssChipSettings settings_;
};

// fmsyn engine (engine 0): FM::OPM, one interleaved 32-bit stereo output.
// At most kEngineSlots of these run at a time in the process.
class ssym2151_fmsyn : public ssYM2151 {
 public:
  static constexpr int kEngineSlots = 2;

  ssym2151_fmsyn(int timer_a_id, int timer_b_id, int real_chip, const ssChipSettings& settings)
      : ssYM2151(timer_a_id, timer_b_id, real_chip, settings) {}
  ~ssym2151_fmsyn() override;

  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  void SetMuteMask(uint64_t mask) override;
  bool Init(uint32_t clock, int output_rate) override;
  void WriteEngine(int reg, int data) override;
  bool HasEngine() const override { return engine_ != nullptr; }
  // CSM: each timer-A expiry reaches the engine.
  void TimerAOverflow() override;

  FM::OPM* GetEngine() const { return engine_; }
  int GetSlot() const { return slot_; }

 private:
  int slot_ = -1;
  FM::OPM* engine_ = nullptr;
};

// Classic-engine YM2151 core (engine 1), one interleaved 32-bit stereo
// output.
class ssym2151_classic : public ssClassicAdaptor<ssYM2151, ym2151_state> {
 public:
  ssym2151_classic(int timer_a_id, int timer_b_id, int real_chip, const ssChipSettings& settings)
      : ssClassicAdaptor(timer_a_id, timer_b_id, real_chip, settings) {}

  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  void SetMuteMask(uint64_t mask) override;
  bool Init(uint32_t clock, int output_rate) override;
  void WriteEngine(int reg, int data) override;
};

// A thin chip that owns a YM2151 made by the factory (engine from the
// settings, real chip 1) and forwards to it. It is not an ssFMTimer: its
// driver forwards the timer ids to OnTimerA and OnTimerB.
class ssMono2151 : public ssWrappedChip<ssYM2151> {
 public:
  ssMono2151(int timer_a_id, int timer_b_id, const ssChipSettings& settings);

  bool Init(uint32_t clock, int output_rate) { return chip_->Init(clock, output_rate); }
  void OnTimerA() { chip_->OnTimerA(); }
  void OnTimerB() { chip_->OnTimerB(); }
  void Write(int port, int data) { chip_->Write(port, data); }
  uint8_t Read(int port) { return chip_->Read(port); }
};
