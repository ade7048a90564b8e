// Jaleco Mega System 1 sound board: a 68000 at 7 MHz with a YM2151 at
// 3.5 MHz and two MSM6295. The program polls a 16-bit latch at 0x40000 (and
// 0x60000) for the code; no interrupt announces it. The YM2151's interrupt
// goes to level 4 (level 2 on Cybattler).
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"
#include "drivers/jaleco/jaleco_sound_bus.h"

class ssDriverRegistry;
class ssTimer;

class Megasys1Driver : public ssBoardDriver {
 public:
  enum Variant : int { kMegasys1 = 0, kJitsupro = 1, kCybattlr = 2 };
  static constexpr double kCpuClock = 7000000.0;
  static constexpr int kDefaultCodeSize = 0x10000;  // bytes of each half
  static constexpr double kSlicePeriod = 1.0 / 480;
  static constexpr int kSliceTimerId = 4;
  static constexpr uint32_t kLatchAt = 0x40000, kLatchMirrorAt = 0x60000;

  SS_BOARD_FACTORY_DECL;
  static Megasys1Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // 68000 bus over 0x40000-0xCFFFF, one handler per access width.
  static uint32_t Read8(uint32_t address);
  static uint32_t Read16(uint32_t address);
  static void Write8(uint32_t address, uint32_t value);
  static void Write16(uint32_t address, uint32_t value);

  // The even and odd halves of at most 0x20000 bytes each fit the 0x40000
  // byte program; a size that is not positive loads no program.
  static int ClampCodeSize(int code_size);

  int GetVariant() const { return variant_; }
  int GetIrqLine() const { return irq_line_; }
  int GetLatch() const { return latch_; }
  const uint8_t* GetCode() const { return code_; }
  const jaleco::Chips& GetChips() const { return chips_; }

 private:
  explicit Megasys1Driver(int variant);
  void MapBus();
  void SetLatch(int value);

  static inline Megasys1Driver* instance_ = nullptr;

  int variant_;
  int irq_line_;
  int stop_code_;
  int latch_ = 0;
  // The latch as the 68000's byte and word reads take it from memory.
  uint8_t latch_bytes_[2] = {};
  uint8_t latch_word_[2] = {};
  jaleco::Chips chips_;
  ssTimer* slice_timer_ = nullptr;  // only bounds the scheduler's step
  uint8_t code_[jaleco::kCodeSize] = {};
  uint8_t pcm_[2][jaleco::kPcmSize] = {};
  uint8_t work_[jaleco::kWorkSize] = {};
};
