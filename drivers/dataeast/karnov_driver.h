// Data East and Wood Place 6502 sound boards (Karnov, Last Mission, Cobra
// Command, DragonNinja, Trio the Punch, Side Pocket, Shoot Out, Captain
// Silver, Pocket Gal, Bandit, Fire Trap, The Deep and Makyou Senshi): a
// 6502 at 1.5 MHz running the board's program with a YM2203 and a YM3526 or
// YM3812, some with an MSM6295 or an MSM5205. The main board latches a code
// and pulses the NMI; the program's timing comes from the FM chips' timer
// interrupts, or from the sample clock on the MSM5205 boards. One class
// serves the thirteen boards through a table of their chips, addresses,
// latch, interrupt source and stop code.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class S98Writer;
class ssDriverRegistry;
class ssMSM5205;
class ssMSM6295;
class ssOPLChip;
class ssTimer;
class ssYM2203;
class ssYM3526;
class ssYM3812;

class KarnovDriver : public ssBoardDriver {
 public:
  enum Board : int {
    kKarnov = 1,
    kLastMission = 2,
    kCobraCommand = 3,
    kMakyouSenshi = 4,
    kDragonNinja = 5,
    kTrioThePunch = 6,
    kSidePocket = 7,
    kShootOut = 8,
    kCaptainSilver = 9,
    kFireTrap = 10,
    kTheDeep = 11,
    kPocketGal = 12,
    kBandit = 13,
  };
  static constexpr size_t kImageSize = 0x18000;  // 64 KB of addresses + 32 KB of banks
  static constexpr size_t kSampleRomSize = 0x20000;
  static constexpr double kCpuClock = 1500000.0;
  static constexpr uint32_t kOpnClock = 1500000;
  static constexpr uint32_t kOplClock = 3000000;
  static constexpr int kSampleClockId = 7;
  static constexpr int kS98TimerId = 8;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static KarnovDriver* GetInstance(int board);
  static KarnovDriver* Instance() { return instance_; }

  ~KarnovDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  uint8_t ReadMemory(uint16_t address);
  void WriteMemory(uint16_t address, uint8_t value);

  // State, for the tests.
  int GetBoard() const { return board_; }
  int GetStopCode() const { return stop_code_; }
  int GetLatchAddress() const { return latch_address_; }
  bool GetOplTimerFlag() const { return opl_timer_flag_ != 0; }
  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetSampleRom() const { return sample_rom_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssOPLChip* GetOpl() const;
  ssMSM6295* GetOki() const { return oki_; }
  ssMSM5205* GetAdpcm() const { return adpcm_; }
  ssTimer* GetSampleClock() const { return sample_clock_; }
  S98Writer* GetLog() const { return log_; }

 private:
  explicit KarnovDriver(int board);
  void MapMemory();
  void MapBank(uint32_t image_offset);
  void WriteOpl(uint16_t address, uint8_t value);
  void OpenLog(ssIfDriverConfig* config);

  static inline KarnovDriver* instance_ = nullptr;

  int board_;
  ssYM2203* opn_ = nullptr;
  ssYM3526* opl_ = nullptr;
  ssYM3812* opl2_ = nullptr;
  ssMSM5205* adpcm_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  ssTimer* sample_clock_ = nullptr;
  S98Writer* log_ = nullptr;
  int latch_address_ = 0;
  int opn_address_ = -1;
  int opl_address_ = -1;
  int stop_code_ = 1;
  int opl_register_ = 0;
  int opl_log_port_ = 2;
  uint8_t irq_from_opn_ = 0;
  uint8_t opl_timer_flag_ = 0;
  uint8_t image_[kImageSize] = {};
  uint8_t sample_rom_[kSampleRomSize] = {};
};

uint32_t karnov_read(uint32_t address);
void karnov_write(uint32_t address, uint32_t value);
