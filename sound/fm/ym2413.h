// YM2413 (OPLL) chip class and its variant the YMZ281B (an OPLL with its own
// built-in instrument set): the front end that drivers write. It keeps a
// mirror of the 256 registers, feeds fourteen channel records (nine melody
// channels and five rhythm voices), mirrors every write to a real YM2413
// when one is bound (the ROMEO/GIMIC stream or a direct device) and
// otherwise hands the write to a synthesis engine. The chip has no timers.
//
// Drivers get a chip from ssYM2413::Create, call Init with the clock and
// the second-kind flag, set the volume and add the chip to the mixer.
//
// Real hardware: a write goes to the hardware only, with the key bits of
// muted channels and rhythm voices cleared; the engine then receives no
// writes and stays silent.
//
// Threads: writes come from the driver's code under its lock; Render runs on
// the sound thread under the mixing lock. No lock of its own.
#pragma once

#include <cstdint>

#include "core/chip_settings.h"
#include "core/sound_chip.h"
#include "sound/chips/chip_engine.h"

class ssRomeoStream;
class ssIDirectDevice;
struct emuopll;
struct ym2413_state;

class ssYM2413 : public ssSoundChip {
 public:
  static constexpr int kChannels = 14;
  static constexpr int kRegisters = 256;
  static constexpr int kNoteTableSize = 8 * 512;  // block x 512 + 9-bit F-number
  // Channel records and chip mute bits: 0-8 melody channels 1-9, then the
  // rhythm voices.
  enum Record : int { kBD = 9, kSD = 10, kTOM = 11, kTC = 12, kHH = 13 };
  // Engine mute mask (the layout both engines take): bits 0-8 the melody
  // channels, then the rhythm voices in this order.
  enum EngineBit : uint32_t {
    kEngineHH = 1u << 9,
    kEngineTC = 1u << 10,
    kEngineTOM = 1u << 11,
    kEngineSD = 1u << 12,
    kEngineBD = 1u << 13,
  };

  // engine: SS_ENGINE_SETTING takes `ym2413_type` of settings; 1 the classic
  // core; every other number the emu OPLL engine. The caller owns the result.
  static ssYM2413* Create(int engine, const ssChipSettings& settings);

  ~ssYM2413() override;

  // ---- ym2413.cpp: ssSoundChip ---------------------------------------------
  int GetChannelCount() override { return kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  // Stores the mask and passes it on in the engine layout; with real
  // hardware the changed channels' registers are sent again, so that a
  // muted channel is keyed off at once and an unmuted one keyed again.
  void SetMuteMask(uint64_t mask) override;

  // ---- family operations ------------------------------------------------------
  // Resets the engine, binds real hardware, names the chip ("YMZ281B" with
  // the second-kind flag, else "YM2413") and its records and builds the note
  // table. Engine classes start their engine at output_rate (Hz) and then
  // call this.
  virtual bool Init(uint32_t clock, int output_rate, bool second_kind);
  virtual void Reset() = 0;
  virtual void WriteEngine(int reg, int data) = 0;
  // Takes a mask in the engine layout; returns the previous one.
  virtual uint32_t SetEngineMuteMask(uint32_t mask) = 0;

  // ---- bus (ym2413.cpp) ----------------------------------------------------------
  // Even port latches the register number, odd port writes it.
  void Write(int port, int data);
  // The chip has no readable registers: 0xFF. A direct device is still asked.
  uint8_t Read(int port);
  // What drivers call to reset the chip.
  void CallReset() { Reset(); }

  // The value a real chip receives: muted channels lose their key bit
  // (0x20-0x28), muted rhythm voices their key bit in 0x0E in rhythm mode.
  uint8_t RealChipValue(int reg, int data) const;
  // A chip mute mask in the engine layout.
  static uint32_t EngineMask(uint64_t chip_mask);

  // ---- state, for drivers and tests ---------------------------------------------
  uint8_t GetRegister(int reg) const { return mirror_[reg & 0xFF]; }
  uint8_t GetLatch() const { return latch_; }
  uint8_t GetNote(int index) const { return index >= 0 && index < kNoteTableSize ? notes_[index] : 0; }
  bool IsRomeoBound() const { return romeo_bound_; }
  ssIDirectDevice* GetDirectDevice() const { return device_; }
  bool HasRealChip() const { return romeo_bound_ || device_ != nullptr; }
  bool IsSecondKind() const { return second_kind_; }
  // Whether an engine instance is running.
  virtual bool HasEngine() const = 0;

 protected:
  ssYM2413();

 private:
  void BindRealChip(uint32_t clock);
  void InitRecords();
  void BuildNoteTable(uint32_t clock);
  void SendReal(int reg, int data);
  void UpdateView(int reg, int data);
  void UpdateNote(int channel);
  void SetRecordKey(int record, bool on);
  void SetRecordLevel(int record, int nibble);
  bool IsMuted(int bit) const { return (mute_mask_.load() >> bit) & 1; }

  ssChannelInfo channels_[kChannels];
  uint8_t latch_ = 0;
  uint8_t mirror_[kRegisters] = {};
  uint8_t notes_[kNoteTableSize] = {};
  uint8_t previous_rhythm_ = 0;  // last value written to 0x0E
  bool second_kind_ = false;
  ssRomeoStream* stream_ = nullptr;
  bool romeo_bound_ = false;
  ssIDirectDevice* device_ = nullptr;
};

// emu OPLL engine (engine 0 and every number but 1): one 16-bit mono output.
class ssym2413_emu : public ssYM2413 {
 public:
  ssym2413_emu() = default;
  ~ssym2413_emu() override;

  int GetOutputCount() override { return 1; }
  ssOutputFormat GetOutputFormat(int) override { return SS_OUTPUT_MONO16; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  // Makes the engine for the clock and output_rate, with instrument set 2
  // for the second kind (else 0).
  bool Init(uint32_t clock, int output_rate, bool second_kind) override;
  // Resets the engine and reloads the instrument set chosen at Init.
  void Reset() override;
  void WriteEngine(int reg, int data) override;
  uint32_t SetEngineMuteMask(uint32_t mask) override;
  bool HasEngine() const override { return engine_ != nullptr; }

  emuopll* GetEngine() const { return engine_; }
  int GetInstrumentSet() const { return instrument_set_; }

 private:
  emuopll* engine_ = nullptr;
  int instrument_set_ = 0;
};

// Classic-engine YM2413 core (engine 1): one 32-bit mono output. Without the
// core Init answers false and the chip renders silence.
class ssym2413_classic : public ssYM2413 {
 public:
  ssym2413_classic() = default;
  ~ssym2413_classic() override;

  int GetOutputCount() override { return 1; }
  ssOutputFormat GetOutputFormat(int) override { return SS_OUTPUT_MONO32; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  bool Init(uint32_t clock, int output_rate, bool second_kind) override;
  void Reset() override;
  // Every register but 15 (the test register) reaches the core.
  void WriteEngine(int reg, int data) override;
  uint32_t SetEngineMuteMask(uint32_t mask) override;
  bool HasEngine() const override { return core_ != nullptr; }

  ym2413_state* GetCore() const { return core_; }

 private:
  uint32_t core_clock_ = 0;
  uint32_t engine_mask_ = 0;
  ym2413_state* core_ = nullptr;
};
