// AY-3-8910 family chip class: the AY-3-8910, YM2149, YMZ284 and the SSG
// part of the OPN-family FM chips. The front end keeps the register mirror,
// answers reads, feeds the channel view and binds real hardware; one
// subclass per synthesis engine renders (fmsyn, classic core, emu PSG).
#pragma once

#include <cstdint>
#include <string>

#include "core/chip_settings.h"
#include "core/sound_chip.h"
#include "sound/chips/chip_engine.h"

class ssRomeoStream;
class ssIDirectDevice;
class ssFmsynPsg;
struct ay8910_state;
struct emupsg;

class ssAY8910 : public ssSoundChip {
 public:
  // Chip types. Bit 4 marks an object that makes no sound of its own.
  enum Type : int {
    kAY8910 = 0,
    kYM2149 = 1,
    kYMZ284 = 2,
    kSSG = 3,            // SSG part of an OPN chip, played by this object
    kSSGMirror = 17,     // SSG part whose FM engine plays the SSG itself
  };
  static constexpr int kSilentBit = 16;
  static constexpr int kEngineSlots = 5;  // per engine kind, process-wide

  using PortReadFn = uint8_t (*)();
  using PortWriteFn = void (*)(uint8_t data);

  // engine: SS_ENGINE_SETTING takes `ay38910_type` of settings; 1 classic,
  // 2 emu PSG, anything else fmsyn. real_chip: 1-based module on the
  // real-chip stream (0 none), used for types 0-2 only. The caller owns the
  // result.
  static ssAY8910* Create(int type, int engine, int real_chip, const ssChipSettings& settings);

  ~ssAY8910() override;

  int GetChannelCount() override { return 3; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void SetMuteMask(uint64_t mask) override;

  // Family operations. Init starts the engine at output_rate (Hz).
  virtual bool Init(uint32_t clock, int output_rate, int use_stream, int hardware_only);
  virtual void SetClock(int tone_clock) = 0;
  virtual void Write(int port, int data) = 0;
  virtual void SetPan(int left_a, int right_a, int left_b, int right_b, int left_c,
                      int right_c) = 0;
  virtual void SetEngineGain(int16_t half_db) = 0;

  uint8_t Read();
  void SetPortReadHandler(int port, PortReadFn fn);
  void SetPortWriteHandler(int port, PortWriteFn fn);
  void SetDisplayName(const std::string& name) { display_name_ = name; }

  int GetType() const { return type_; }
  int GetToneClock() const { return tone_clock_; }
  uint8_t GetLatchedRegister() const { return latched_; }
  uint8_t GetRegister(int reg) const { return mirror_[reg & 15]; }
  uint8_t GetNoteForPeriod(int period) const { return notes_[period & 0xFFF]; }
  bool IsStreamEnabled() const { return stream_enabled_ != 0; }
  bool IsHardwareOnly() const { return hardware_only_ != 0; }
  ssIDirectDevice* GetDirectDevice() const { return direct_device_; }
  const std::string& GetDisplayName() const { return display_name_; }
  // Whether an engine instance is running (false without a free slot, and
  // for objects that make no sound).
  virtual bool HasEngine() const = 0;

 protected:
  ssAY8910(int type, int real_chip);

  bool IsSilentType() const { return (type_ & kSilentBit) != 0; }
  // Base part of SetClock: stores the tone clock, selects the hardware clock
  // and rebuilds the note table. False when the clock is unchanged.
  bool UpdateClock(int tone_clock);
  // Register mirror, latch, channel view and port handlers.
  void WriteMirror(int port, int data);
  // Sends the latched register to real hardware with the mute mask applied.
  void WriteHardware(int data);
  bool HasHardwarePath() const { return stream_enabled_ || direct_device_; }
  void SendHardware(int reg, int data);

  ssChannelInfo channels_[3];
  std::string display_name_;
  int type_;
  int tone_clock_ = -1;
  uint8_t notes_[4096] = {};
  uint8_t latched_ = 0;
  uint8_t mirror_[16] = {};
  PortWriteFn port_a_write_ = nullptr;
  PortReadFn port_a_read_ = nullptr;
  PortWriteFn port_b_write_ = nullptr;
  PortReadFn port_b_read_ = nullptr;
  ssRomeoStream* stream_;
  int stream_enabled_ = 0;
  int stream_module_ = 0;
  int address_code_ = 0x10;
  int data_code_ = 0x11;
  ssIDirectDevice* direct_device_ = nullptr;
  int hardware_only_ = 0;
  int sample_rate_ = 44100;

 private:
  void UpdateChannelView(int channel, bool retrigger);
};

// An engine that mixes its three channels into one output of a fixed
// layout, so the pan has nothing to place.
template <ssOutputFormat Format>
class ssAY8910OneOutput : public ssAY8910 {
 public:
  int GetOutputCount() override { return 1; }
  ssOutputFormat GetOutputFormat(int) override { return Format; }
  void SetPan(int, int, int, int, int, int) override {}

 protected:
  using ssAY8910::ssAY8910;
};

// fmsyn PSG engine (engine 0): one interleaved 32-bit stereo output.
class ssay8910_fmsyn : public ssAY8910OneOutput<SS_OUTPUT_STEREO32> {
 public:
  ssay8910_fmsyn(int type, int real_chip) : ssAY8910OneOutput(type, real_chip) {}
  ~ssay8910_fmsyn() override;

  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  void SetMuteMask(uint64_t mask) override;
  bool Init(uint32_t clock, int output_rate, int use_stream, int hardware_only) override;
  void SetClock(int tone_clock) override;
  void Write(int port, int data) override;
  void SetEngineGain(int16_t half_db) override;
  bool HasEngine() const override { return engine_ != nullptr; }

  ssFmsynPsg* GetEngine() const { return engine_; }
  int GetInstance() const { return instance_; }

 private:
  int instance_ = -1;
  ssFmsynPsg* engine_ = nullptr;
};

// Classic AY-3-8910 core (engine 1): six 32-bit mono outputs, channel A
// left, A right, B left, B right, C left, C right.
class ssay8910_classic : public ssAY8910 {
 public:
  ssay8910_classic(int type, int real_chip) : ssAY8910(type, real_chip) {}
  ~ssay8910_classic() override;

  int GetOutputCount() override { return 6; }
  ssOutputFormat GetOutputFormat(int output) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  void SetMuteMask(uint64_t mask) override;
  bool Init(uint32_t clock, int output_rate, int use_stream, int hardware_only) override;
  void SetClock(int tone_clock) override;
  void Write(int port, int data) override;
  void SetPan(int left_a, int right_a, int left_b, int right_b, int left_c, int right_c) override;
  void SetEngineGain(int16_t half_db) override;
  bool HasEngine() const override { return core_ != nullptr; }

  int GetInstance() const { return instance_; }
  ay8910_state* GetCore() const { return core_; }

 private:
  int instance_ = -1;
  ay8910_state* core_ = nullptr;
};

// emu PSG engine (engine 2): one 32-bit mono output to both sides.
class ssay8910_emu : public ssAY8910OneOutput<SS_OUTPUT_MONO32> {
 public:
  ssay8910_emu(int type, int real_chip) : ssAY8910OneOutput(type, real_chip) {}
  ~ssay8910_emu() override;

  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  void SetMuteMask(uint64_t mask) override;
  bool Init(uint32_t clock, int output_rate, int use_stream, int hardware_only) override;
  void SetClock(int tone_clock) override;
  void Write(int port, int data) override;
  void SetEngineGain(int16_t half_db) override;
  bool HasEngine() const override { return engine_ != nullptr; }

  emupsg* GetEngine() const { return engine_; }

 private:
  emupsg* engine_ = nullptr;
};
