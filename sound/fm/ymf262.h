// YMF262 (OPL3) chip class: the classic YMF262 core (classic/sound/ymf262.*)
// behind a 512-byte register mirror, two timers lent to the core, the
// channel view (18 FM channels and the five rhythm voices), muting and the
// mirroring of writes to a real OPL3. ssYMF278B builds one with model 1 for
// its FM part.
//
// Ports: even ports latch a register (port 0 bank 0, port 2 bank 1), odd
// ports write it. While OPL3 mode (0x105 bit 0) is off, a write after a
// port-2 latch lands in bank 0, except for 0x105 itself.
//
// Timers follow the OPL family front end (opl_shared.h): the core arms timer
// A and B, an expiry makes the scheduler call the driver's OnTimer with the
// timer's id, the driver calls OnTimerA or OnTimerB and raises its processor
// interrupt when they return 1; when the core's line falls the target
// driver's OnTimer is called with the interrupt id. No CSM.
//
// Real hardware: OPL3 module 0 of the ROMEO/GIMIC stream (chip kind 8) or a
// direct YMF262 device (kind 9). Writes go to it with muted channels' and
// rhythm voices' key bits cleared and their levels forced to 63; the core
// then gets no key-on register (0xB0-0xB8) and only the LFO depths of 0xBD,
// so its timers and status keep working while only the hardware sounds.
//
// Output: one 32-bit interleaved stereo output, the core's A (left) and B
// (right); C and D are dropped.
//
// Threads: writes, reads and timer expiries come from the driver under its
// lock; Render runs on the sound thread under the mixing lock.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"
#include "sound/fm/opl_shared.h"

struct ymf262_chip_state;
class ssRomeoStream;
class ssIDirectDevice;
class ssSoundDriver;

class ssYMF262 : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  static constexpr int kRegisters = 512;
  static constexpr int kNoteTableSize = 8 * 1024;  // block x 1024 + F-number
  // Records and mute bits: 0-17 channels 1-18 (9-17 bank 1), then the rhythm voices.
  enum Record : int { kBD = 18, kSD = 19, kTOM = 20, kTC = 21, kHH = 22, kRecords = 23 };
  // Constructor models: 1 names the chip "YMF278B", 2 "YMF297", others "YMF262".
  enum Model : int { kModelYMF262 = 0, kModelYMF278B = 1, kModelYMF297 = 2 };

  ssYMF262(int timer_a_id, int timer_b_id, int model = kModelYMF262);
  ~ssYMF262() override;

  // ---- ymf262.cpp: set-up and the bus ---------------------------------------
  // Binds the real hardware, makes (or keeps) and resets the core at `clock`
  // Hz, clears the control registers of both banks, fills the records and
  // the note table. False only when the core cannot be made.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate);
  void Write(int port, int data);
  // The core's status on port 0, else 0.
  uint8_t Read(int port);
  void SetIrqTarget(ssSoundDriver* driver, int id) { timers_.SetIrqTarget(driver, id); }
  // Expiry of timer A or B: returns the core's interrupt bit.
  int OnTimerA();
  int OnTimerB();

  // ---- ssSoundChip ------------------------------------------------------------
  int GetChannelCount() override { return kRecords; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  // Outputs A and B of the core as the left and right of the pair.
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  // Passes the mask to the core; with real hardware re-sends the level
  // registers of every channel and voice whose bit changed.
  void SetMuteMask(uint64_t mask) override;

  // ---- ymf262_view.cpp: real-chip transform and channel view ----------------
  // The value a real chip receives for register `reg` (0x000-0x1FF).
  uint8_t MaskForRealChip(int reg, int data) const;

  // ---- state, for drivers and tests -------------------------------------------
  ymf262_chip_state* GetCore() const { return core_; }
  uint8_t GetRegister(int reg) const { return mirror_[reg & 0x1FF]; }
  uint8_t GetNote(int index) const { return index >= 0 && index < kNoteTableSize ? notes_[index] : 0; }
  bool IsOpl3Mode() const { return opl3_mode_ != 0; }
  ssTimer* GetTimerA() const { return timers_.A(); }
  ssTimer* GetTimerB() const { return timers_.B(); }
  bool IsStreamBound() const { return stream_bound_; }
  ssIDirectDevice* GetDirectDevice() const { return device_; }
  bool HasRealChip() const { return stream_bound_ || device_ != nullptr; }

 private:
  static void OnCoreTimer(void* self, int timer, double period);
  static void OnCoreIrq(void* self, int state);
  bool IsMuted(int bit) const { return (mute_mask_.load() >> bit) & 1; }
  // Four-operator pair flag of pair p (0-2) of a bank (0 or 0x100) in OPL3 mode.
  bool PairJoined(int bank, int p) const { return opl3_mode_ && four_op_[(bank >> 8) * 3 + p]; }
  void BindRealChip(uint32_t clock);
  void ClearControlRegisters();
  void InitRecords();
  void SendReal(int reg, int value);
  // ymf262_view.cpp
  int OperatorOwner(int reg) const;  // mute bit of an operator register's channel or voice, -1 none
  void UpdateView(int reg, int data);
  void ShowKey(int bank, int c, int data);
  void ShowCarrierLevel(int bank, int c, int data);
  void ShowRhythm(int data);
  void ShowPan(int bank, int c, int data);
  void SetRecordLevel(int record, int level);
  void ResendLevels(int bit);

  const int model_;
  ssOplTimers timers_;
  ymf262_chip_state* core_ = nullptr;
  ssChannelInfo channels_[kRecords];
  int carrier_level_[kRecords] = {};  // last level shown, kept across pan changes
  uint8_t mirror_[kRegisters] = {};
  uint8_t notes_[kNoteTableSize] = {};
  uint16_t latch_ = 0;
  uint16_t bank_ = 0;
  uint8_t opl3_mode_ = 0;
  uint8_t four_op_[6] = {};  // register 0x104 bits 0-5: pairs 1+4, 2+5, 3+6 of bank 0, then of bank 1
  ssRomeoStream* stream_ = nullptr;
  bool stream_bound_ = false;
  ssIDirectDevice* device_ = nullptr;
};
