// Banpresto and Marble Z80 sound boards (Air Gallet, Oni / Metamoqester,
// Mazinger Z, Hotdog Storm): a Z80 with banked program ROM, one Yamaha FM
// chip (a YM2151 or a YM2203) whose timers interrupt the program, and one or
// two MSM6295 that play from a 256 KB window filled from banked sample ROM.
// The code reaches the program through ports 0x30 and 0x40 with an NMI; the
// byte order and the extra sends differ by board.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssYM2203;
class ssMSM6295;
class ssTimer;
class S98Writer;

class AirGalletDriver : public ssBoardDriver {
 public:
  enum Subtype : int { kAgallet = 1, kMazinger = 2, kHotdogst = 3, kMetmqstr = 4 };
  static constexpr int kCodeSize = 0x80000;
  static constexpr int kRamSize = 0x10000;  // by Z80 address
  static constexpr int kWindowSize = 0x40000;
  static constexpr int kSampleRomSize = 0x200000;
  static constexpr int kSampleAreaSize = kWindowSize + kSampleRomSize;
  static constexpr int kSampleBankSize = 0x20000;
  static constexpr uint32_t kFmClock = 4000000;
  // Timer ids: the frame timer, the FM chip's timers, its interrupt release
  // and the S98 log's tick.
  static constexpr int kFrameTimerId = 1;
  static constexpr int kFmTimerA = 2;
  static constexpr int kFmTimerB = 3;
  static constexpr int kFmIrqRelease = 4;
  static constexpr int kS98TickId = 5;
  static constexpr double kFramePeriod = 0.017376;
  static constexpr int kPreSongCycles = 2000;
  static constexpr int kBootSendCycles = 1000;

  // What one board is made of.
  struct Board {
    const char* title;
    const char* fm_name;
    const char* pcm_name;
    int cpu_clock;
    bool opm;  // a YM2151, else a YM2203
    int oki_count;
    uint32_t oki_rate;
    int stop_code;
  };

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  // Files the factory and its records under "banpresto" and "marble".
  static void Register(ssDriverRegistry& registry);
  static AirGalletDriver* Instance() { return instance_; }

  ~AirGalletDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board ports (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  void WritePort(uint8_t port, uint8_t value);

  int GetSubtype() const { return subtype_; }
  const Board& GetBoard() const;
  bool IsCommandPending() const { return pending_ != 0; }
  const uint8_t* GetPorts() const { return ports_; }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetSampleArea(int chip) const { return samples_[chip & 1]; }
  ssYM2151* GetOpm() const { return opm_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssMSM6295* GetOki(int chip) const { return oki_[chip & 1]; }
  S98Writer* GetS98() const { return s98_; }

 private:
  explicit AirGalletDriver(int subtype);
  uint8_t ReadPort(uint8_t port);
  void MapRam();
  void SelectRomBank(uint8_t value);
  void SelectSampleBank(int chip, int low, int high);
  // Ports 0x40 and 0x30, then the NMI.
  void Send(uint8_t port40, uint8_t port30);
  void PlayMetmqstr(int code);

  static inline AirGalletDriver* instance_ = nullptr;

  int subtype_;
  int cpu_clock_ = 0;
  int pending_ = 0;
  ssYM2151* opm_ = nullptr;
  ssYM2203* opn_ = nullptr;
  ssMSM6295* oki_[2] = {};
  ssTimer* frame_timer_ = nullptr;
  S98Writer* s98_ = nullptr;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[256];
  uint8_t samples_[2][kSampleAreaSize] = {};
};
