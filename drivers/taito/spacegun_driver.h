// Spacegun and Battle Shark: the game's own 68000 program at 16 MHz with a
// YM2610 at 8 MHz whose two sides the board's volume registers place in the
// stereo field. Spacegun's program is patched and receives each code from a
// 60 Hz tick; Battle Shark's RAM is seeded and each code goes at once into
// a ring of bytes its program reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssStereo2610;
class ssTimer;

class SpacegunDriver : public ssBoardDriver {
 public:
  enum Variant : int { kSpacegun = 0, kBattleShark = 1 };
  static constexpr size_t kProgramSize = 0x80000;
  static constexpr size_t kLaneSize = 0x40000;  // each lane's half of the load buffer
  static constexpr size_t kRamSize = 0x20000;
  static constexpr size_t kAdpcmSize = 0x80000;
  static constexpr double kCpuClock = 16000000.0;
  static constexpr uint32_t kFmClock = 8000000;
  static constexpr int kBootCycles = 10000000;
  static constexpr int kTickTimerId = 1;
  static constexpr int kTickLevel = 4;
  // Spacegun: where each tick leaves the code (high, low).
  static constexpr uint32_t kSpacegunCode = 0x210DC0;
  static constexpr int kNoCode = 0x00EF;
  // Battle Shark: the ring of codes and its indices.
  static constexpr uint32_t kRingBase = 0x112DFF;  // + index (78-142)
  static constexpr uint32_t kRingWrite = 0x112E91;
  static constexpr uint32_t kRingRead = 0x112E95;
  static constexpr int kRingFirst = 78;
  static constexpr int kRingLast = 142;

  SS_BOARD_FACTORY_DECL;
  static SpacegunDriver* Instance() { return instance_; }

  bool IsDeferredStart(ssIfDriverConfig*) override { return true; }
  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(0); }

  // The 68000's view of 0x400000-0xFFFFFF.
  static uint32_t Read8(uint32_t address);
  static uint32_t Read16(uint32_t address);
  static void Write8(uint32_t address, uint32_t value);
  static void Write16(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  const uint8_t* GetProgram() const { return program_.get(); }
  // The RAM byte at a 68000 address of the RAM area.
  uint8_t RamByte(uint32_t address) const { return ram_[(address - ram_base_) & (kRamSize - 1)]; }
  ssStereo2610* GetChip() const { return chip_; }

 private:
  explicit SpacegunDriver(int variant);
  void Patch();
  uint8_t& Ram(uint32_t address) { return ram_[(address - ram_base_) & (kRamSize - 1)]; }
  bool AtChip(uint32_t address) const { return (address & ~0xFu) == chip_base_; }
  bool AtVolume(uint32_t address) const { return (address & ~0xFu) == volume_base_; }

  static inline SpacegunDriver* instance_ = nullptr;

  int variant_;
  bool pending_ = false;
  int pending_code_ = 0;
  ssStereo2610* chip_ = nullptr;
  ssTimer* tick_timer_ = nullptr;
  uint32_t ram_base_ = 0;
  uint32_t chip_base_ = 0;
  uint32_t volume_base_ = 0;
  std::unique_ptr<uint8_t[]> program_;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> adpcm_a_;
  std::unique_ptr<uint8_t[]> adpcm_b_;
};
