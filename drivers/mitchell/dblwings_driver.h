// Double Wings' sound board: a Z80 at 3.58 MHz with a YM2151 and an
// MSM6295 over a 512 KB sample ROM. One interrupt line serves two sources,
// the YM2151 and the sound latch; a flags byte at 0xD000 tells the program
// which is pending (bit 0 the YM2151, bit 1 the latch), and reading the
// latch at 0xC000 withdraws only the latch's part.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssMSM6295;
class ssYM2151;

class DblWingsDriver : public ssBoardDriver {
 public:
  static constexpr int kMemorySize = 0x10000;
  static constexpr int kPcmSize = 0x80000;
  static constexpr double kCpuClock = 3580000.0;
  static constexpr uint32_t kOpmClock = 3580000;
  static constexpr int kOkiRate = 7575;
  static constexpr int kBootCycles = 3000000;
  static constexpr int kOpmTimerA = 0;
  static constexpr int kOpmTimerB = 1;
  static constexpr int kOpmIrqRelease = 2;
  static constexpr uint8_t kOpmFlag = 0x01;
  static constexpr uint8_t kLatchFlag = 0x02;
  static constexpr uint16_t kLatchAddress = 0xC000;
  static constexpr uint16_t kFlagsAddress = 0xD000;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The board's I/O area 0xA000-0xF000.
  static uint32_t Read(uint32_t address);
  static void Write(uint32_t address, uint32_t value);

  // State, for the tests.
  uint8_t GetFlags() const { return flags_; }
  const uint8_t* GetCode() const { return code_.get(); }
  const uint8_t* GetRam() const { return ram_.get(); }
  const uint8_t* GetPcm() const { return pcm_.get(); }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki() const { return oki_; }

 private:
  DblWingsDriver();
  // The line follows the flags: asserted while any source is pending.
  void UpdateLine();

  friend uint8_t dblwings_port_read(uint16_t port);
  friend int dblwings_irq_ack(int line);

  static inline DblWingsDriver* instance_ = nullptr;

  ssYM2151* opm_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  uint8_t latch_ = 0;
  uint8_t flags_ = 0;
  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> pcm_;
};

uint8_t dblwings_port_read(uint16_t port);
int dblwings_irq_ack(int line);
