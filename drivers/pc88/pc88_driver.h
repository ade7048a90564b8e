// NEC PC-8801 and PC-8001mkIISR titles that bring their own Z80 sound
// program. The driver builds the machine's sound side around the Z80: 64 KB
// of RAM with the text window at 0x8000-0x83FF, the optional graphic planes
// at 0xC000 and BASIC ROM at 0x0000, the sound chips of one of six models,
// the interrupt sources (1/600 s clock, vertical retrace, the FM timers)
// through Pc88InterruptController, and the song-request ports:
//   0x00  read: the command (0 idle, 1 play, 2 stop); the read ends the slice
//   0x01  read: the code's low byte; write N: copy song N into RAM
//   0x80  read: bits 24-31 of the code
//
// Models (family / subtype): 0 pc88/opna YM2608 at 0x44-0x47; 1 pc88/opn and
// 2 pc80sr/opn YM2203 at 0x44-0x45; 3 pc88/8801-10 two AY-3-8910 at
// 0xA0-0xA3; 4 pc88/8801-11 YM2203 at 0xA8-0xA9; 5 pc88/hibiki YM2151 at
// 0x88-0x89.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_driver.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/pc88/pc88_common.h"
#include "drivers/pc88/pc88_interrupt.h"

class ssDriverRegistry;
class ssAY8910;
class ssMemoryDump;
class ssTimer;
class ssYM2151;
class ssYM2203;
class ssYM2608;
class S98Writer;

class PC88Driver : public ssBoardDriver {
 public:
  enum Model : int { kFA = 0, kSR = 1, kPc80SR = 2, kBoard10 = 3, kBoard11 = 4, kHibiki = 5 };
  static constexpr double kClockUnit = 998400.0;
  static constexpr size_t kAdpcmSize = 0x40000;
  static constexpr size_t kRomSize = 0x8000;
  static constexpr size_t kPlaneSize = 0x4000;
  // Timer ids: the FM chip's timers A and B and its release, the retrace,
  // the 1/600 s clock, the S98 tick and the fine-step timer.
  enum TimerId : int { kTimerA = 1, kTimerB = 2, kIrqRelease = 3, kRetraceId = 4, kClockId = 5, kS98Id = 6, kFineId = 7 };

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static PC88Driver* Instance() { return instance_; }
  // The model of a family and subtype (exact, case included), -1 for none.
  static int ModelOf(const char* family, const char* subtype);

  ~PC88Driver() override;
  bool IsDeferredStart(ssIfDriverConfig*) override { return true; }
  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  // The Z80's bus.
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static uint32_t WindowRead(uint32_t address);
  static void WindowWrite(uint32_t address, uint32_t value);
  static int Acknowledge(int line);
  uint8_t ReadPort(uint8_t port);
  void WritePort(uint8_t port, uint8_t value);
  // The masking bit of ports 0x32, 0x33 or 0xAA.
  void SetSoundMask(bool masked);

  // State, for tests.
  int GetModel() const { return model_; }
  double GetClock() const { return clock_; }
  uint8_t* Ram() { return ram_.get(); }
  uint8_t Port(uint8_t p) const { return ports_[p]; }
  uint8_t GetWindow() const { return window_; }
  bool IsSoundIrqActive() const { return sound_irq_active_; }
  bool IsSoundIrqMasked() const { return sound_irq_masked_; }
  Pc88InterruptController& Interrupts() { return pic_; }
  ssBoardCpu& Cpu() { return cpu_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssYM2608* GetOpna() const { return opna_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssAY8910* GetPsg(int i) const { return psg_[i & 1]; }
  ssTimer* GetClockTimer() const { return clock_timer_; }
  ssTimer* GetRetraceTimer() const { return retrace_timer_; }
  ssTimer* GetFineTimer() const { return fine_timer_; }
  uint32_t GetSongOffset() const { return song_offset_; }
  const pc88::Slots& Songs() const { return songs_; }

 private:
  explicit PC88Driver(int model);
  struct Options;
  bool ReadOptions(ssIfDriverConfig* config, Options& o);
  bool LoadItems(ssIfDriverConfig* config);
  bool LoadBasicRom();
  void InitCpu();
  void CreateChips(const Options& o);
  void CreateLog(ssIfDriverConfig* config);
  void CreateTimers(const Options& o);
  void CreateViews(const Options& o);
  void RequestSong(uint8_t n);
  void MapBasic(bool ram);
  void MapPlane(int plane);
  void WriteChip(uint8_t port, uint8_t value);
  uint8_t ReadChip(uint8_t port);

  static inline PC88Driver* instance_ = nullptr;

  const int model_;
  Pc88InterruptController pic_{&cpu_};
  uint16_t init_pc_ = 0;
  uint16_t mdata_addr_ = 0x4000, vdata_addr_ = 0xF000;
  uint32_t mdata_size_ = 8192, mfile_size_ = 8192, vdata_size_ = 1024, vfile_size_ = 1024;
  uint32_t mdata_num_ = 64;
  double clock_ = 8 * kClockUnit;
  bool sound_irq_active_ = false;
  bool sound_irq_masked_ = false;
  bool adpcm_loaded_ = false;
  int use_pcmx8_ = 0, use_gvram_ = 0, use_n88rom_ = 0;
  uint32_t song_offset_ = 0;
  uint8_t window_ = 0;

  ssYM2203* opn_ = nullptr;
  ssYM2608* opna_ = nullptr;
  ssYM2151* opm_ = nullptr;
  ssAY8910* psg_[2] = {};
  ssMemoryDump* song_view_ = nullptr;
  ssMemoryDump* debug_view_ = nullptr;
  ssMemoryDump* port_view_ = nullptr;
  ssTimer* clock_timer_ = nullptr;
  ssTimer* retrace_timer_ = nullptr;
  ssTimer* fine_timer_ = nullptr;
  S98Writer* log_ = nullptr;

  pc88::PortCells ports_;
  pc88::Slots songs_, voices_;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> planes_;  // three planes of kPlaneSize
  std::unique_ptr<uint8_t[]> rom_;
  std::unique_ptr<uint8_t[]> adpcm_ram_;
  std::unique_ptr<uint8_t[]> adpcm_image_;
};
