// Technos boards without a sound processor (Bogey Manor, Mysterious Stones,
// Acrobatic Dog-Fight): the game's main 6502 program, patched per game into
// a sound player that idles while a timer IRQ runs the game's sound routine.
// The program drives two AY-3-8910s through a data latch and a control
// byte; Play writes the code into the game's RAM.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/technos/technos_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssMemoryDump;
class ssTimer;

class BogeyManorDriver : public TechnosBoardOf<BogeyManorDriver> {
 public:
  enum Variant : int { kBogeyman = 0, kMystston = 1, kDogfgt = 2 };

  // One patch: bytes written over the loaded program at an address.
  struct Patch {
    uint16_t address;
    const uint8_t* bytes;
    size_t size;
  };
  struct Board {
    const char* title;
    const Patch* patches;
    size_t patch_count;
    uint16_t latch;
    double timer_period;
  };

  static constexpr double kCpuClock = 1500000.0;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr int kBootCycles = 7000000;
  static constexpr int kIrqTimerId = 1;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kViewSize = 768;
  static constexpr size_t kSecondPsgView = 0x100;
  static constexpr int kStopCode = 0xFF;

  static const Board& BoardOf(int variant);
  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t ReadHandler(uint32_t address);

  // State, for tests.
  int GetVariant() const { return variant_; }
  const uint8_t* GetProgram() const { return program_; }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetRegisterCopy() const { return registers_; }
  ssAY8910* GetPsg(int n) const { return psg_[n & 1]; }
  ssMemoryDump* GetView() const { return view_; }
  ssTimer* GetTimer() const { return timer_; }
  uint16_t GetLatchAddress() const { return latch_address_; }

 private:
  friend class TechnosBoardOf<BogeyManorDriver>;
  explicit BogeyManorDriver(int variant);
  void Write(uint16_t a, uint8_t v);
  void WriteControl(uint8_t c);

  int variant_;
  ssAY8910* psg_[2] = {};
  ssMemoryDump* view_ = nullptr;
  ssTimer* timer_ = nullptr;
  uint32_t data_latch_ = 0;
  uint32_t control_ = 0;
  uint16_t latch_address_ = 0;
  uint8_t program_[kImageSize] = {};
  uint8_t ram_[kImageSize] = {};
  uint8_t registers_[kViewSize] = {};
};
