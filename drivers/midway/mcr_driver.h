// Midway MCR sound I/O board: a Z80 at 2 MHz with two AY-3-8910s whose
// channel volumes come through the chips' I/O ports, shaped by a duty-cycle
// table computed from the board's 82S123 PROM. The main processor's request
// arrives in four latches that the Z80 reads at 0x9000-0x9003; a 1.28 ms
// timer raises the IRQ, which a read of 0xE000-0xEFFF drops.
#pragma once
#include <array>
#include <cstdint>

#include "cpu/env/cpu_info.h"
#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssAY8910;
class ssTimer;

class McrDriver : public Z80VectorBoard<McrDriver> {
 public:
  static constexpr int kMemorySize = 0x10000;
  static constexpr int kPromSize = 32;
  static constexpr int kDutyBits = 160;
  static constexpr double kCpuClock = 2000000.0;
  static constexpr uint32_t kPsgClock = 2000000;
  static constexpr double kIrqPeriod = 0.00128;
  static constexpr int kIrqTimerId = 0;
  static constexpr int kStopCode = 2;

  using DutyTable = std::array<uint8_t, 16>;
  // The duty of each volume number in percent, from the PROM's first 160
  // bits read most significant bit first: for v = 0 to 15 the bits are
  // scanned until v falling edges (a 0 after a 1; the bit before the first
  // counts as 1) have passed, and entry 15 - v is the share scanned.
  static DutyTable ComputeDutyTable(const uint8_t* prom);

  SS_BOARD_FACTORY_DECL;
  static McrDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The Z80's bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  using Z80VectorBoard::AcknowledgeIrq;

  // State, for tests.
  const uint8_t* GetLatches() const { return latches_; }
  uint8_t GetToggle() const { return toggle_; }
  uint8_t GetStatus() const { return status_; }
  const DutyTable& GetDutyTable() const { return duty_; }
  ssAY8910* GetPsg(int i) const { return psg_[i & 1]; }
  const uint8_t* GetMemory() const { return memory_; }

 private:
  McrDriver();
  uint8_t Read(uint16_t address);
  void Write(uint16_t address, uint8_t value);
  // A volume port written: channel `first` (and the next when `two`) of
  // chip `chip` take the value's nibbles, then every level is set again.
  void SetVolumes(int chip, int first, uint8_t value, bool two);
  void ApplyLevels();

  static void Psg1PortA(uint8_t value);
  static void Psg1PortB(uint8_t value);
  static void Psg2PortA(uint8_t value);
  static void Psg2PortB(uint8_t value);

  ssAY8910* psg_[2] = {};
  ssTimer* irq_timer_ = nullptr;
  int scale_ = 0;
  bool mute_ = false;
  uint8_t volumes_[6] = {};  // AY #1 A, B, C, AY #2 A, B, C
  DutyTable duty_ = {};
  uint8_t latches_[4] = {};
  uint8_t toggle_ = 0x80;
  uint8_t status_ = 0;
  uint8_t ports_[256] = {};
  uint8_t prom_[kPromSize] = {};
  uint8_t memory_[kMemorySize] = {};
};
