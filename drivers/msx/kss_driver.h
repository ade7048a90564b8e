// KSS files: rips of MSX, Master System and Game Gear music that carry the
// game's Z80 sound code and data, an init and a play address, optional
// banks and the list of sound chips the code uses. The code runs in a 64 KB
// RAM with a few bytes of BIOS (WRTPSG, RDPSG and an idle loop); the init
// routine takes the song in A and returns into the idle loop, and the play
// routine is called from the NMI at 60 Hz (50 Hz when a "KSSX" file asks).
//
// The file's layout: kss_header.h.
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
#include "drivers/base/board_sound_driver.h"
#include "drivers/msx/kss_header.h"

class ssDriverRegistry;
class ssDriverConfig;
class ssAY8910;
class ssSN76496;
class ss051649;
class ssYM2413;
class ssY8950;
class ssTimer;

class KssDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kPsgClock = 1789772;
  static constexpr uint32_t kFmClock = 3579545;
  static constexpr uint32_t kSegaClock = 3579540;
  static constexpr uint32_t kRamSize = KssHeader::kRamSize;
  static constexpr uint32_t kFileSize = 0x80000;   // the largest file taken
  static constexpr uint32_t kAdpcmSize = 0x40000;  // the Y8950's sample memory
  static constexpr int kTickTimerId = 1;
  static constexpr int kSliceTimerId = 2;
  static constexpr int kInitRuns = 5;  // seconds of Z80 time the init gets
  // The idle loop the init routine returns into.
  static constexpr uint16_t kIdleStack = 0xF377;
  static constexpr uint16_t kIdleLoop = 0xF379;
  static constexpr uint8_t kIdlePort = 0xF4;

  SS_BOARD_FACTORY_DECL;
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

  static inline KssDriver* instance_ = nullptr;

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
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> file_;   // the whole KSS file
  std::unique_ptr<uint8_t[]> adpcm_;
  std::unique_ptr<uint8_t[]> banks_;  // null when the file has no banks
  uint8_t ports_[256] = {};
};
