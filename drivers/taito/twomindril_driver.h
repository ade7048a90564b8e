// Two Minute Drill: the game's own 68000 program at 16 MHz with the YM2610B
// on its bus. Two patches make it call its start routines and then idle,
// and call its frame and sound routines from a 60 Hz level-4 interrupt
// (held until the program acknowledges it at 0x650002); each code goes into
// three bytes of the program's RAM.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssTimer;
class ssYM2610B;

class TwoMinuteDrillDriver : public ssBoardDriver {
 public:
  static constexpr size_t kProgramSize = 0x100000;
  static constexpr uint32_t kProgramMapped = 0x80000;  // what the 68000 sees of it
  static constexpr size_t kLoadBuffer = 0x200000;      // the largest "code" member
  static constexpr size_t kAdpcmSize = 0x200000;
  static constexpr size_t kRamSize = 0x200000;
  static constexpr uint32_t kRamBase = 0x200000;
  static constexpr uint32_t kChipBase = 0x600000;
  static constexpr uint32_t kIdleEnd = 0x650000;
  static constexpr uint32_t kFrameAck = 0x650002;
  static constexpr uint32_t kRequest = 0x200085;  // flag, code high, code low
  static constexpr double kCpuClock = 16000000.0;
  static constexpr uint32_t kFmClock = 8000000;
  static constexpr int kBootCycles = 10000000;
  static constexpr int kFrameTimerId = 4;
  static constexpr int kFrameLevel = 4;

  SS_BOARD_FACTORY_DECL;
  static TwoMinuteDrillDriver* Instance() { return instance_; }

  bool IsDeferredStart(ssIfDriverConfig*) override { return true; }
  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(0); }

  // The 68000's view of 0x600000-0x6FFFF.
  static uint32_t Read(uint32_t address);
  static void Write(uint32_t address, uint32_t value);

  const uint8_t* GetProgram() const { return program_.get(); }
  const uint8_t* GetRam() const { return ram_.get(); }
  const uint8_t* GetAdpcm() const { return adpcm_.get(); }
  ssYM2610B* GetChip() const { return chip_; }

 private:
  TwoMinuteDrillDriver();
  void Patch();
  static int AcknowledgeIrq(int level);

  static inline TwoMinuteDrillDriver* instance_ = nullptr;

  ssYM2610B* chip_ = nullptr;
  ssTimer* frame_timer_ = nullptr;
  std::unique_ptr<uint8_t[]> program_;
  std::unique_ptr<uint8_t[]> adpcm_;
  std::unique_ptr<uint8_t[]> ram_;
};
