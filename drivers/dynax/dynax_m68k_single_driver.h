// Dynax quiz and mahjong boards with one 68000 at 24 MHz that runs the game
// and drives a YM2413 and a YMZ284 itself. The driver runs the game's own
// program with three routines of its own written over it: an idle loop, a
// level-1 routine that calls the game's sound sequencer (raised at 60 Hz)
// and a level-2 routine in a page of its own that hands a code to the game's
// sound-request routine (raised by Play).
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDriverRegistry;
class ssTimer;
class ssYM2413;

class DynaxM68KSingleDriver : public ssBoardDriver {
 public:
  enum Variant : int { kDdenlovj = 1, kQuiz365 = 2, kNettoqc = 3, kAkamaru = 4 };
  static constexpr int kCpuClock = 24000000;
  static constexpr size_t kProgramSize = 0x200000;
  static constexpr size_t kLoadBuffer = 0x100000;  // the largest "code" file
  static constexpr size_t kRamSize = 0x100000;
  static constexpr size_t kStubSize = 0x1000;
  static constexpr uint32_t kStubBase = 0x400000;
  static constexpr uint32_t kIdleEnd = 0x3F0000;
  static constexpr uint32_t kLevel1Release = 0x3F0004;
  static constexpr uint32_t kLevel2Release = 0x3F0008;

  SS_BOARD_FACTORY_DECL;
  static DynaxM68KSingleDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The board's I/O areas 0x300000-0x3FFFFF and 0xE00000-0xEFFFFF.
  static uint32_t Read(uint32_t address);
  static void Write(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  const uint8_t* GetProgram() const { return program_.get(); }
  const uint8_t* GetRam() const { return ram_.get(); }
  const uint8_t* GetStub() const { return stub_.get(); }
  ssYM2413* GetOpll() const { return opll_; }
  ssAY8910* GetPsg() const { return psg_; }
  ssTimer* GetFrameTimer() const { return frame_timer_; }

 private:
  explicit DynaxM68KSingleDriver(int variant);
  void InstallRoutines();
  void PutWords(uint8_t* memory, uint32_t address, std::initializer_list<uint16_t> words);
  void SetRequest(uint8_t high, uint8_t low);

  static inline DynaxM68KSingleDriver* instance_ = nullptr;

  int variant_;
  ssAY8910* psg_ = nullptr;
  ssYM2413* opll_ = nullptr;
  ssTimer* frame_timer_ = nullptr;
  ssTimer* step_timer_ = nullptr;
  std::unique_ptr<uint8_t[]> program_;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> stub_;
  uint32_t opll_window_ = 0;
  uint32_t psg_write_window_ = 0;
  uint32_t psg_read_window_ = 0;
};
