// Eighting Battle Bakraid sound board: a Z80 at 4 MHz with 128 KB of
// program space and a YMZ280B on a 12 MB sample ROM. The Z80 does not run
// in Update: the board's chip class (ssBB280B) runs it one output sample's
// share at a time inside its Render and counts the 444.5 Hz timer interrupt
// down in Z80 cycles. The main processor's command arrives as an NMI with a
// status byte at port 48h and the code at port 4Ah.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssBB280B;
class ssDriverRegistry;
class ssMemoryDump;
class ssTimer;

class BattelBakraidDriver : public ssBoardDriver {
 public:
  static constexpr uint32_t kProgramSize = 0x20000;
  static constexpr uint32_t kSampleSize = 0xC00000;
  static constexpr uint32_t kRamSize = 0x4000;
  static constexpr uint16_t kRamBase = 0xC000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kChipClock = 16934400;
  static constexpr double kStepPeriod = 1.0 / 444.5;
  static constexpr uint16_t kIdlePc = 0x103C;
  static constexpr uint16_t kChipIrqCounter = 0xC005;  // 16 bits, low byte first
  static constexpr uint8_t kStatusPort = 0x48;
  static constexpr uint8_t kCodePort = 0x4A;
  static constexpr uint8_t kAckPort = 0x46;
  static constexpr uint8_t kRegisterPort = 0x80;
  static constexpr uint8_t kDataPort = 0x81;

  SS_BOARD_FACTORY_DECL;
  static BattelBakraidDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  // The Z80 runs in the chip's Render.
  void Update(double, double) override {}
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t RamRead(uint32_t address);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static void YmzIrq(int state);

  ssBB280B* GetChip() const { return chip_; }
  ssMemoryDump* GetView() const { return view_; }
  uint8_t GetLatch(uint8_t port) const { return latch_[port]; }
  uint8_t GetRam(uint16_t address) const { return ram_[(address - kRamBase) & (kRamSize - 1)]; }
  const uint8_t* GetProgram() const { return program_; }
  const uint8_t* GetSamples() const { return samples_; }

 private:
  explicit BattelBakraidDriver(int variant);
  void MapMemory();

  static inline BattelBakraidDriver* instance_ = nullptr;

  int variant_;
  ssBB280B* chip_ = nullptr;
  ssTimer* step_timer_ = nullptr;
  ssMemoryDump* view_ = nullptr;
  uint8_t ymz_register_ = 0;
  uint8_t last_code_ = 0;
  uint8_t latch_[256] = {};
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t samples_[kSampleSize] = {};
};
