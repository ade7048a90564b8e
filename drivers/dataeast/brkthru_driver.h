// Data East 6809 sound boards: Break Thru and Express Raider (a YM2203 and a
// YM3526) and Lemmings (a YM2151 and an MSM6295). The main board writes a
// code into a latch in the 6809's memory and announces it with an NMI, or
// on Lemmings with the FIRQ, which the program drops by writing the latch's
// address. The YM3526's or the YM2151's timers drive the IRQ; the YM2203's
// never interrupt.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMSM6295;
class ssYM2151;
class ssYM2203;
class ssYM3526;

class BrkthruDriver : public ssBoardDriver {
 public:
  enum Board : int { kBrkthru = 1, kExprraid = 2, kLemmings = 3 };
  static constexpr int kImageSize = 0x10000;
  static constexpr int kSampleRomSize = 0x20000;
  static constexpr int kOpnTimerA = 1;
  static constexpr int kOpnTimerB = 2;
  static constexpr int kIrqTimerA = 3;  // the YM3526's or the YM2151's
  static constexpr int kIrqTimerB = 4;
  static constexpr int kIrqRelease = 5;

  SS_BOARD_FACTORY_DECL;
  static BrkthruDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // State, for the tests.
  int GetBoard() const { return board_; }
  int GetCpuClock() const { return cpu_clock_; }
  int GetLatchAddress() const { return latch_address_; }
  const uint8_t* GetImage() const { return image_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssYM3526* GetOpl() const { return opl_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki() const { return oki_; }

 private:
  explicit BrkthruDriver(int board);
  void MapMemory();
  uint8_t Read(uint16_t address);
  void Write(uint16_t address, uint8_t value);

  friend uint32_t brkthru_read(uint32_t address);
  friend void brkthru_write(uint32_t address, uint32_t value);

  static inline BrkthruDriver* instance_ = nullptr;

  int board_;
  int cpu_clock_ = 1500000;
  ssYM2203* opn_ = nullptr;
  ssYM3526* opl_ = nullptr;
  ssYM2151* opm_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  uint8_t image_[kImageSize] = {};
  uint8_t sample_rom_[kSampleRomSize] = {};
  int latch_address_ = 0;
  int fm_address_ = 0;
  int opl_address_ = 0;
};

uint32_t brkthru_read(uint32_t address);
void brkthru_write(uint32_t address, uint32_t value);
