// Alpha Denshi's Z80 sound boards of Kyros no Yakata and Super Stingray
// (a YM2203, two AY-3-8910 and a DAC), Jongbou (one AY-3-8910) and
// Meijinsen (one AY-3-8910 and a DAC). The main processor only leaves the
// sound code in a latch that the program polls (at a memory address, or
// through the PSG's port A) and clears; board timers give the periodic
// interrupts.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDAC;
class ssDriverRegistry;
class ssTimer;
class ssYM2203;

class KyrosDriver : public ssBoardDriver {
 public:
  enum Variant : int { kSuperStingray = 1, kKyros = 2, kJongbou = 3, kMeijinsen = 4 };
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kChipClock = 2000000;
  static constexpr uint32_t kCodeSize = 0xC000;
  static constexpr int kBootCycles = 2000000;
  static constexpr uint8_t kStopCode = 0x10;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static KyrosDriver* Instance() { return instance_; }

  ~KyrosDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  int GetVariant() const { return variant_; }
  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetPorts() const { return ports_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssAY8910* GetPsg(int n) const { return psg_[n & 1]; }
  ssDAC* GetDac() const { return dac_; }

 private:
  explicit KyrosDriver(int variant);
  void MapBoard();
  void MakeChips(ssIfDriverConfig* config);
  ssTimer* MakeTimer(int id, double period);
  static uint8_t ReadLatch();

  static inline KyrosDriver* instance_ = nullptr;

  int variant_;
  uint8_t latch_ = 0;
  uint16_t latch_address_ = 0;
  uint16_t clear_address_ = 0;
  uint16_t dac_address_ = 0;
  ssYM2203* opn_ = nullptr;
  ssAY8910* psg_[2] = {};
  ssDAC* dac_ = nullptr;
  ssTimer* timer_[2] = {};
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[0x800] = {};
  uint8_t ports_[256] = {};
};
