// Time-stamped register streams to real sound chips (ROMEO/GIMIC) and MIDI
// modules, and the (port code, data) pairs and chip kinds that the chip
// classes use to reach real chips.
//
// The chip classes append (port code, data) pairs on the sound thread; the
// sound task closes the pairs of each emulated time step into a batch stamped
// with the wall-clock millisecond at which its audio is heard; a sender thread
// hands each batch, whole and in order, to the hardware when its time has
// come. The process-wide stream is closed until the sound task opens it at
// start-up (a test may install a stream of its own with SetInstance).
//
// Threads: the sound thread fills the ring and queues batches; the sender
// reads only inside queued batches; the title-change thread resets. The ring
// is single-producer, single-consumer without a lock: the producer publishes
// entries by queueing a batch under the stream lock, the sender gives slots
// back by moving its send index (release) after it has read them, and the
// producer never fills a slot the sender has not given back (acquire): a
// write that finds the ring full is dropped and counted.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "hwout/real_chip_settings.h"
#include "platform/sync.h"

class ssHwClock;
class ssIfRomeoAccess;

// Chip kinds: bits in reset masks and values for IsChipPresent,
// PrepareChip / ReleaseChip.
enum ssRealChipKind : int {
  SS_REAL_OPN3L = 1,  // YMF288, OPNA-compatible module (the OPN family)
  SS_REAL_OPM = 2,    // YM2151
  SS_REAL_OPNA = 4,   // full YM2608 with ADPCM memory (asked after kind 1)
  SS_REAL_OPL3 = 8,
  SS_REAL_OPLL = 16,
  SS_REAL_SSG = 32,   // YM2149
  SS_REAL_PSG = 128,  // AY-3-8910
};
constexpr int kRealChipDefaultResetMask = 0xAF;

// Clock kinds of SupportsClock / SelectClock.
enum ssRealClockKind : int {
  SS_CLOCK_YM2608 = 0,
  SS_CLOCK_YM2203 = 1,
  SS_CLOCK_AY8910 = 2,
};

// Port codes: the low 8 bits name the port, bits 8-11 the module index.
enum ssRealPort : int {
  SS_PORT_OPM_ADDRESS = 0,
  SS_PORT_OPM_DATA = 1,
  SS_PORT_OPM_CONTROL = 2,  // ROMEO only: 32-bit control word
  SS_PORT_OPNA_ADDRESS1 = 3,
  SS_PORT_OPNA_DATA1 = 4,
  SS_PORT_OPNA_ADDRESS2 = 5,
  SS_PORT_OPNA_DATA2 = 6,
  SS_PORT_OPNA_CONTROL = 7,  // ROMEO only: 32-bit control word
  SS_PORT_OPM_FIFO = 8,      // ROMEO only: OPM FIFO counter
  SS_PORT_CARD_WORD = 9,     // ROMEO only: card word at 0x18
  SS_PORT_OPL_ADDRESS0 = 10,
  SS_PORT_OPL3_ADDRESS1 = 11,
  SS_PORT_OPL_DATA0 = 12,
  SS_PORT_OPL3_DATA1 = 13,
  SS_PORT_OPLL_ADDRESS = 14,
  SS_PORT_OPLL_DATA = 15,
  SS_PORT_SSG_ADDRESS = 0x10,
  SS_PORT_SSG_DATA = 0x11,
};
inline constexpr int ssRealPortCode(int port, int module) { return port | ((module & 0xF) << 8); }

// The stream interface that both the real-chip stream and the MIDI stream
// implement; the sound task drives the timing operations.
class ssIfScheduledStream {
 public:
  virtual ~ssIfScheduledStream() = default;
  virtual int Open() = 0;
  virtual void Close() = 0;
  virtual int IsChipPresent(int kind, int module) = 0;
  virtual void Reset(int kind_mask) = 0;
  virtual double SetLatency(double seconds) = 0;
  virtual void Advance(double seconds) = 0;
  virtual void Flush() = 0;
  virtual void Wake() = 0;
};

// The process-wide register stream to ROMEO or GIMIC hardware. Created
// closed: until Open finds hardware every operation but Open and Close does
// nothing and no chip is present.
class ssRomeoStream : public ssIfScheduledStream {
 public:
  static constexpr uint32_t kRingEntries = 262144;
  static constexpr int kMaxWaitMs = 16;  // longest sleep of the sender

  ssRomeoStream();  // on the system clock
  explicit ssRomeoStream(ssHwClock& clock);
  ~ssRomeoStream() override;
  ssRomeoStream(const ssRomeoStream&) = delete;
  ssRomeoStream& operator=(const ssRomeoStream&) = delete;

  // The installed stream, or the process-wide one (created on first use).
  static ssRomeoStream* GetInstance();
  // Installs a stream (not owned; null restores the process-wide one).
  static void SetInstance(ssRomeoStream* stream);

  // ---- scheduled_stream.cpp: life cycle and forwards to the access ------
  // Settings that Open hands the access objects.
  void Configure(const ssRealChipSettings& settings) { settings_ = settings; }
  // Tries the ROMEO card, then GIMIC modules; starts the sender when one
  // answers. The result is the open flag (0: no hardware, stream closed).
  int Open() override;
  // The same with given access objects (tried in that order; the second
  // counts as GIMIC) and, for tests, without the sender thread.
  int OpenWith(std::unique_ptr<ssIfRomeoAccess> romeo, std::unique_ptr<ssIfRomeoAccess> gimic,
               bool run_sender = true);
  // Stops the sender, closes and drops the access; the stream is closed
  // again and may be opened anew.
  void Close() override;
  int IsChipPresent(int kind, int slot) override;
  virtual void PrepareChip(int kind, int slot);
  virtual void ReleaseChip(int kind, int slot);
  void OpenChip(int kind, int slot) { PrepareChip(kind, slot); }
  void CloseChip(int kind, int slot) { ReleaseChip(kind, slot); }
  // Register 0-255 of the first part or 256-511 of the second, at once.
  virtual void WriteNow(int reg, int data, int slot);
  virtual bool SupportsClock(int clock_kind, uint32_t clock, int slot);
  virtual bool SupportsOpmClock(uint32_t clock);
  virtual bool SupportsOplClock(uint32_t clock);
  virtual void SelectClock(int clock_kind, uint32_t clock, int slot);
  virtual void SelectOpmClock(uint32_t clock, int slot);
  virtual void SelectOplClock(uint32_t clock, int slot);
  virtual void SetSsgVolume(int level, int slot);

  // ---- stream_batches.cpp: ring, batches and the sender ------------------
  // One register access into the ring (no lock).
  virtual void Write(int port_code, int data);
  // Base time = now + seconds; returns it (milliseconds).
  double SetLatency(double seconds) override;
  // Closes the writes since the last batch into one stamped with the base
  // time, which then moves on by `seconds`; nothing when nothing was written.
  void Advance(double seconds) override;
  void Flush() override;
  void Wake() override;
  // One pass of the sender: sends every batch that is due; returns the wait
  // until the next pass in milliseconds.
  int SendDueBatches();

  // ---- stream_reset.cpp ---------------------------------------------------
  // Silences the chips of the kinds in the mask (0: the default 0xAF),
  // restarts the timing and drops everything queued.
  void Reset(int kind_mask) override;

  // ---- state ----------------------------------------------------------------
  bool IsOpen() const { return open_.load(std::memory_order_acquire) != 0; }
  bool IsGimic() const { return gimic_ != 0; }
  bool IsSenderRunning() const { return sender_.started() && !sender_.finished(); }
  // Writes dropped because the ring held kRingEntries - 1 unsent entries.
  uint64_t GetDroppedWrites() const { return dropped_.load(std::memory_order_relaxed); }
  size_t GetQueuedBatches();
  double GetBaseTime() const { return base_time_.load(std::memory_order_relaxed); }

 private:
  struct Batch {
    uint32_t due;  // milliseconds, wrapping
    uint32_t begin, end;
  };
  struct Entry {
    int32_t port;
    int32_t data;
  };

  void SenderMain();
  void SendBatch(const Batch& batch);
  // stream_reset.cpp: the silencing sequences, straight to the access.
  void WriteSilence(int kind_mask);
  void Pair(int address_port, int reg, int data_port, int value);

  ssHwClock* clock_;
  ssRealChipSettings settings_;
  std::unique_ptr<ssIfRomeoAccess> access_;
  std::atomic<int> open_{0};
  int gimic_ = 0;
  int immediate_ = 0;  // never set: the sender is woken after each step only for GIMIC
  plat::Event wake_;
  plat::Event stop_;
  plat::Thread sender_;
  plat::CriticalSection lock_;  // the batch queue and the sending of one batch
  std::atomic<double> base_time_{0.0};
  std::vector<Entry> ring_;
  std::atomic<uint32_t> batch_start_{0};  // first entry not yet in a batch
  std::atomic<uint32_t> write_index_{0};  // next entry to fill
  std::atomic<uint32_t> send_index_{0};   // first entry the sender has not read
  std::deque<Batch> queue_;
  std::atomic<uint64_t> dropped_{0};
  bool drop_reported_ = false;
};
