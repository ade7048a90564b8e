// Konami Hornet and GTI Club sound board: a 68000 at 16 MHz with an RF5C400.
// The main processor's 32-bit command reaches the sound program through
// host registers 0-3, and register 7 raises interrupt level 2; the program's
// timer interrupt (level 1, every 128/44100 s) is gated by an enable bit it
// writes itself. "hornet" and "gticlub" differ only in where the work RAM
// and the chip sit.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMemoryDump;
class ssRF5C400;
class ssTimer;

class HornetDriver : public ssBoardDriver {
 public:
  enum Variant { kHornet = 0, kGtiClub };
  static constexpr double kCpuClock = 16000000.0;
  static constexpr int kBootCycles = 80000000;
  static constexpr size_t kProgramSize = 0x80000;
  static constexpr size_t kRamSize = 0x10000;
  static constexpr size_t kMirrorSize = 0x400;
  static constexpr size_t kViewSize = 512;
  static constexpr int kTimerId = 1;
  static constexpr double kTimerPeriod = 128.0 / 44100.0;
  static constexpr int kHostLevel = 2;
  static constexpr int kTimerLevel = 1;

  SS_BOARD_FACTORY_DECL;
  static HornetDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  uint32_t GetRamBase() const { return variant_ == kHornet ? 0x100000 : 0x200000; }
  uint32_t GetChipBase() const { return variant_ == kHornet ? 0x200000 : 0x400000; }
  uint8_t GetHostRegister(int n) const { return host_[n & 15]; }
  bool IsTimerEnabled() const { return timer_enabled_; }
  const uint8_t* GetRam() const { return ram_.get(); }
  size_t GetPcmSize() const { return pcm_size_; }
  ssRF5C400* GetChip() const { return chip_; }
  // Register views 1-3.
  ssMemoryDump* GetView(int n) const { return view_[(n - 1) % 3]; }

 private:
  explicit HornetDriver(int variant);
  void SetHost(int n, uint8_t value);
  uint32_t Read(uint32_t a);
  void Write(uint32_t a, uint32_t d);

  static inline HornetDriver* instance_ = nullptr;

  int variant_;
  ssRF5C400* chip_ = nullptr;
  ssTimer* timer_ = nullptr;
  ssMemoryDump* view_[3] = {};
  bool timer_enabled_ = false;
  uint8_t host_[16] = {};
  uint8_t mirror_[kMirrorSize] = {};
  std::unique_ptr<uint8_t[]> program_;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> pcm_;
  size_t pcm_size_ = 0;
};
