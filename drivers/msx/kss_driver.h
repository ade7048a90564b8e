// KSS files: rips of MSX, Master System and Game Gear music that carry the
// game's Z80 sound code and data, an init and a play address, optional
// banks and the list of sound chips the code uses. The code runs in a 64 KB
// RAM with a few bytes of BIOS (WRTPSG, RDPSG and an idle loop); the init
// routine takes the song in A and returns into the idle loop, and the play
// routine is called from the NMI at 60 Hz (50 Hz when a "KSSX" file asks).
//
// File layout (little-endian words):
//
//   0x00  "KSCC" or "KSSX"
//   0x04  load address, 0x06 load size, 0x08 init address, 0x0A play address
//   0x0C  first bank, 0x0D bank count (bit 7: 8 KB banks, else 16 KB)
//   0x0E  "KSSX": size of the extra header after the 16 bytes
//   0x0F  device flags (kFlag* below)
//   0x10  extra header ("KSSX": first song at 0x18, last song at 0x1A)
//   then the load data, then the banks (the first bank's first)
//
// Chips by the flags: the AY-3-8910 or the SN76489 (Sega), the SCC when
// none of bits 1, 2 and 7 is set, the YM2413 as "FM-PAC" (MSX) or "FM UNIT"
// (Sega), the Y8950 ("MSX AUDIO").
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "drivers/base/board_driver.h"
#include "drivers/base/sound_driver.h"

class ssDriverRegistry;
class ssDriverConfig;
class ssAY8910;
class ssSN76496;
class ss051649;
class ssYM2413;
class ssY8950;
class ssTimer;

// The header of a KSS file and where its parts lie, every offset and size
// bounded by the bytes at hand.
struct KssHeader {
  static constexpr size_t kSize = 0x10;
  static constexpr uint8_t kFlagFm = 0x01;
  static constexpr uint8_t kFlagSega = 0x02;
  static constexpr uint8_t kFlagGameGear = 0x04;
  static constexpr uint8_t kFlagMsxAudio = 0x08;
  static constexpr uint8_t kFlag50Hz = 0x40;
  static constexpr uint8_t kNoSccMask = 0x86;

  bool extended = false;  // "KSSX"
  uint16_t load_address = 0;
  uint16_t load_size = 0;
  uint16_t init_address = 0;
  uint16_t play_address = 0;
  uint8_t first_bank = 0;
  uint8_t bank_count = 0;
  bool bank_8k = false;
  uint8_t extra_size = 0;
  uint8_t flags = 0;
  // Songs from the extra header; false: codes 0 to 255.
  bool has_song_range = false;
  uint16_t first_song = 0;
  uint16_t last_song = 0;

  // False when the bytes do not start with a KSS magic (or are too short
  // for the header).
  static bool Parse(const uint8_t* data, size_t size, KssHeader& out);

  size_t LoadOffset() const { return kSize + extra_size; }
  size_t BankSize() const { return bank_8k ? 0x2000 : 0x4000; }
  size_t BankOffset() const { return LoadOffset() + load_size; }
  size_t BankBytes() const { return size_t(bank_count) * BankSize(); }
  // Load data bytes that go into RAM: cut at the end of the 64 KB and at
  // the end of the file's `size` bytes.
  size_t LoadLength(size_t size) const;
  // Bank bytes the file holds (the rest of the banks stays zero).
  size_t BankLength(size_t size) const;
  bool HasScc() const { return (flags & kNoSccMask) == 0; }
  bool IsSega() const { return (flags & kFlagSega) != 0; }
  double TickSeconds() const { return extended && (flags & kFlag50Hz) ? 0.02 : 1.0 / 60.0; }
};

class KssDriver : public ssSoundDriver {
 public:
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kPsgClock = 1789772;
  static constexpr uint32_t kFmClock = 3579545;
  static constexpr uint32_t kSegaClock = 3579540;
  static constexpr uint32_t kRamSize = 0x10000;
  static constexpr uint32_t kFileSize = 0x80000;   // the largest file taken
  static constexpr uint32_t kAdpcmSize = 0x40000;  // the Y8950's sample memory
  static constexpr int kTickTimerId = 1;
  static constexpr int kSliceTimerId = 2;
  static constexpr int kInitRuns = 5;  // seconds of Z80 time the init gets
  // The idle loop the init routine returns into.
  static constexpr uint16_t kIdleStack = 0xF377;
  static constexpr uint16_t kIdleLoop = 0xF379;
  static constexpr uint8_t kIdlePort = 0xF4;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static KssDriver* GetInstance() { return instance_; }

  ~KssDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  // Functions given to the Z80.
  static void WriteBankArea(uint32_t address, uint32_t value);
  static void WriteHighMemory(uint32_t address, uint32_t value);
  static uint8_t ReadPort(uint16_t port);
  static void WritePort(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  const KssHeader& GetHeader() const { return header_; }
  const uint8_t* GetRam() const { return ram_.get(); }
  uint8_t GetPortLatch(uint8_t port) const { return ports_[port]; }
  ssAY8910* GetPsg() const { return psg_; }
  ssSN76496* GetDcsg() const { return dcsg_; }
  ss051649* GetScc() const { return scc_; }
  ssYM2413* GetOpll() const { return opll_; }
  ssY8950* GetMsxAudio() const { return msx_audio_; }
  ssTimer* GetTickTimer() const { return tick_timer_; }
  bool IsStarted() const { return started_; }
  bool IsIdle() const { return idle_; }
  ssBoardCpu& GetCpu() { return cpu_; }

 private:
  KssDriver();
  bool LoadFile(ssDriverConfig* entry);
  bool LoadFromArchive(ssDriverConfig* entry);
  void AddSongTitles(ssDriverConfig* entry) const;
  void MakeChips(ssIfDriverConfig* config);
  void MapMemory();
  void SelectBank16(uint8_t value);
  void SelectBank8(uint16_t window, uint8_t value);
  void WriteBoot();
  void SilenceChips();

  static KssDriver* instance_;

  ssBoardCpu cpu_;
  ssAY8910* psg_ = nullptr;
  ssSN76496* dcsg_ = nullptr;
  ss051649* scc_ = nullptr;
  ssYM2413* opll_ = nullptr;
  ssY8950* msx_audio_ = nullptr;
  ssTimer* tick_timer_ = nullptr;   // id 1: the NMI
  ssTimer* slice_timer_ = nullptr;  // id 2: a few output samples
  KssHeader header_;
  size_t file_size_ = 0;
  bool started_ = false;
  bool idle_ = false;
  bool cpu_ready_ = false;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> file_;   // the whole KSS file
  std::unique_ptr<uint8_t[]> adpcm_;
  std::unique_ptr<uint8_t[]> banks_;  // null when the file has no banks
  uint8_t ports_[256] = {};
};
