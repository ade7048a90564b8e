// Time-stamped register streams to real sound chips (ROMEO/GIMIC) and MIDI
// modules, and the (port code, data) pairs and chip kinds that the chip
// classes use to reach real chips.
//
// The stream singleton starts out as a closed stream that accepts every call
// and does nothing; the real-hardware back end (or a test) installs its own
// stream with ssRomeoStream::SetInstance.
#pragma once

#include <cstdint>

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
  SS_PORT_OPNA_ADDRESS1 = 3,
  SS_PORT_OPNA_DATA1 = 4,
  SS_PORT_OPNA_ADDRESS2 = 5,
  SS_PORT_OPNA_DATA2 = 6,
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

// The process-wide register stream to ROMEO or GIMIC hardware. This base is
// a closed stream: every operation does nothing and reports no chip.
class ssRomeoStream : public ssIfScheduledStream {
 public:
  // The installed stream, or the closed default stream.
  static ssRomeoStream* GetInstance();
  // Installs a stream (not owned; null restores the closed default).
  static void SetInstance(ssRomeoStream* stream);

  int Open() override { return 0; }
  void Close() override {}
  int IsChipPresent(int, int) override { return 0; }
  void Reset(int) override {}
  double SetLatency(double) override { return 0.0; }
  void Advance(double) override {}
  void Flush() override {}
  void Wake() override {}
  virtual void PrepareChip(int, int) {}
  virtual void ReleaseChip(int, int) {}

  // Chip-class operations.
  void OpenChip(int kind, int module) { PrepareChip(kind, module); }
  void CloseChip(int kind, int module) { ReleaseChip(kind, module); }
  virtual void Write(int, int) {}
  virtual void WriteNow(int, int, int) {}
  virtual bool SupportsClock(int, uint32_t, int) { return false; }
  virtual bool SupportsOpmClock(uint32_t) { return false; }
  virtual void SelectClock(int, uint32_t, int) {}
  virtual void SelectOpmClock(uint32_t, int) {}
  virtual void SelectOplClock(uint32_t, int) {}
  virtual void SetSsgVolume(int, int) {}
};
