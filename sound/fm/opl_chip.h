// Front end shared by the OPL-family chip classes (ssYM3526, ssYM3812,
// ssY8950): the classic OPL core, two timers of its own, the interrupt
// release notification, the channel view (9 FM channels, 5 rhythm voices and
// the Y8950's ADPCM channel), a mirror of the 256 registers and the
// mirroring of writes to a real OPL-family chip.
//
// Timers: the core arms and stops timer A (its timer 1) and timer B (its
// timer 2) through its timer handler; an expiry makes the scheduler call the
// current driver's OnTimer with the timer's id, and the driver calls
// OnTimerA or OnTimerB, which runs the core's expiry (flags, CSM key-on,
// re-arming) and returns the interrupt bit. When the core's interrupt line
// falls, the target driver's OnTimer is called with the release id; a rising
// line calls nothing.
//
// Real hardware: a module of the ROMEO/GIMIC stream (chip kind 8) or a
// direct device. Every write then goes to the hardware through a register
// mask, with muted channels' levels forced to silence and their key bits
// cleared, while the core receives only what keeps timers and status
// running, so that only the hardware sounds.
//
// Threads: writes, reads and timer expiries come from the driver's code
// under its lock; Render runs on the sound thread under the mixing lock. No
// lock of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "core/sound_chip.h"
#include "core/timer.h"
#include "sound/fm/opl_shared.h"

struct opl_chip_state;
class ssRomeoStream;
class ssIDirectDevice;
class ssSoundDriver;

class ssOPLChip : public ssSoundChip {
 public:
  static constexpr int kRegisters = 256;
  static constexpr int kNoteTableSize = 8 * 1024;  // block x 1024 + F-number
  static constexpr int kMaxChannels = 15;
  // Channel records and mute bits: 0-8 FM channels 1-9, then the rhythm
  // voices, then (Y8950) the ADPCM channel.
  enum Record : int { kBD = 9, kSD = 10, kTOM = 11, kTC = 12, kHH = 13, kADPCM = 14 };
  // Periods the timers run at until the core first starts or stops them.
  static constexpr double kInitialPeriodA = ssOplTimers::kInitialPeriodA;
  static constexpr double kInitialPeriodB = ssOplTimers::kInitialPeriodB;

  // What differs between the chips of the family.
  struct Model {
    const char* name;
    uint8_t core_type;  // OPL_TYPE_*
    int channel_count;
    bool close_stream_chip;  // the destructor releases the stream's OPL modules
  };
  // A direct-device kind to ask for, at clock x multiplier.
  struct DeviceChoice {
    int kind;
    uint32_t clock_multiplier;
  };

  ~ssOPLChip() override;

  // ---- opl_chip.cpp: ssSoundChip ------------------------------------------
  int GetOutputCount() override { return 1; }
  ssOutputFormat GetOutputFormat(int) override { return side_; }
  int GetChannelCount() override { return channel_count_; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  // The core's mono 32-bit samples, clamped to the 16-bit range, into the
  // first output (silence without a core).
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  // Passes the mask to the core; with real hardware, re-sends the level
  // registers of every voice whose bit changed.
  void SetMuteMask(uint64_t mask) override;

  // Family operation: even port selects a register, odd port writes it.
  virtual void Write(int port, int data);

  // Status (even port) or data (odd port) of the core.
  uint8_t Read(int port);
  // The driver told when the interrupt line falls, and the id it gets.
  void SetIrqTarget(ssSoundDriver* driver, int id);
  // Expiry of timer A or B: returns the core's interrupt bit (1 asserted).
  int OnTimerA();
  int OnTimerB();
  // The value a real chip receives for a write: muted channels lose their
  // key bit, muted rhythm voices their rhythm key, muted operators' levels
  // become 0x3F (silent); the Y8950's ADPCM level becomes 0 while muted.
  uint8_t MaskForRealChip(int reg, int data) const;

  // ---- state, for drivers and tests -------------------------------------------
  opl_chip_state* GetCore() const { return core_; }
  uint8_t GetRegister(int reg) const { return mirror_[reg & 0xFF]; }
  uint8_t GetLatch() const { return latch_; }
  uint8_t GetNote(int index) const { return index >= 0 && index < kNoteTableSize ? notes_[index] : 0; }
  ssTimer* GetTimerA() const { return timers_.A(); }
  ssTimer* GetTimerB() const { return timers_.B(); }
  bool IsStreamBound() const { return stream_bound_; }
  ssIDirectDevice* GetDirectDevice() const { return device_; }
  bool HasRealChip() const { return stream_bound_ || device_ != nullptr; }

 protected:
  // side: SS_OUTPUT_MONO32, SS_OUTPUT_MONO32_LEFT or SS_OUTPUT_MONO32_RIGHT.
  ssOPLChip(const Model& model, int timer_a_id, int timer_b_id, uint16_t side);
  // 4 and 0x200 give the left side, 8 and 0x400 the right, anything else both.
  static uint16_t NormaliseSide(int side);

  // Binds the stream module (index stream_module, none when negative) and the
  // first free direct device of the list, makes (or keeps) and resets the
  // core, hands it the ADPCM memory, fills the channel records and the note
  // table. False when there is no core.
  bool InitChip(uint32_t clock, int output_rate, int stream_module, const DeviceChoice* devices, int device_count,
                uint8_t* adpcm_memory = nullptr, uint32_t adpcm_size = 0);

  // What the core receives of a register while real hardware plays: no
  // key-on registers (0xB0-0xB8: 0), of 0xBD only the LFO depths (0xC0).
  static int CoreMaskWithRealChip(int reg);
  // Core write, when there is a core.
  void WriteCore(int port, int data);
  // To the stream module (address and data codes) and the direct device.
  void SendStream(int reg, int value);
  void SendDevice(int reg, int value);
  void SendReal(int reg, int value);
  // Latches an even-port write in the front end and the core; true for an
  // odd-port write, whose data the mirror has taken.
  bool LatchWrite(int port, int data);
  // Channel view after a register write (FM keys and notes, carrier levels,
  // rhythm keys).
  void UpdateView(int reg, int data);

  ssChannelInfo channels_[kMaxChannels];
  uint8_t mirror_[kRegisters] = {};
  uint8_t latch_ = 0;
  opl_chip_state* core_ = nullptr;
  ssRomeoStream* stream_ = nullptr;
  bool stream_bound_ = false;
  int stream_index_ = 0;
  ssIDirectDevice* device_ = nullptr;

 private:
  static void OnCoreTimer(void* self, int timer, double period);
  static void OnCoreIrq(void* self, int state);
  bool IsMuted(int bit) const { return (mute_mask_.load() >> bit) & 1; }
  void InitRecords();

  const Model model_;
  const int channel_count_;
  const ssOutputFormat side_;
  ssOplTimers timers_;
  int address_code_ = 0;
  int data_code_ = 0;
  uint8_t notes_[kNoteTableSize] = {};
};
