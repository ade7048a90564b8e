// Metro mahjong boards whose one 68000 runs both the game and its sound on
// a YM2413 and an MSM6295. The driver runs the game's own program with
// three routines written over it: a boot that starts only the sound system
// and idles, a level-2 routine that calls the game's sound tick (60 Hz) and
// a level-1 routine in a page of its own that hands a code to the game's
// request routine (raised by Play). Three addresses the routines write end
// the slice and release the two interrupt levels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMSM6295;
class ssTimer;
class ssYM2413;

class MetroM68KSingleDriver : public ssBoardDriver {
 public:
  enum Variant : int { kDokyusei = 1, kDokyusp = 2, kMouja = 3, kGakusai = 4, kGakusai2 = 5 };
  static constexpr size_t kCodeSize = 0x200000;
  static constexpr size_t kCodeWindow = 0x100000;  // the part the 68000 sees
  static constexpr size_t kLoadBuffer = 0x100000;  // the largest "code" file
  static constexpr size_t kPcmSize = 0x400000;
  static constexpr size_t kRamSize = 0x100000;
  static constexpr size_t kRamWindow = 0x10000;
  static constexpr size_t kPatchSize = 0x1000;
  static constexpr uint32_t kPatchBase = 0x400000;
  static constexpr uint32_t kIdleEnd = 0xEF0000;
  static constexpr uint32_t kLevel2Release = 0xEF0004;
  static constexpr uint32_t kLevel1Release = 0xEF0008;
  // Mouja's tick rate register.
  static constexpr uint32_t kMoujaTickRate = 0x478834;
  static constexpr int kTickTimerId = 1;
  static constexpr int kStepTimerId = 2;

  // Per board: where the chips and the sample banks answer, and the clocks.
  struct Board {
    uint32_t opll = 0;
    uint32_t oki = 0;
    uint32_t bank1 = 0;
    uint32_t bank2 = 0;  // 0: none
    uint32_t oki_clock = 0;
    uint32_t cpu_clock = 16000000;
    int stop_code = 255;
  };

  SS_BOARD_FACTORY_DECL;
  static MetroM68KSingleDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The board's I/O area 0x470000-0xEFFFFF.
  static uint32_t Read(uint32_t address);
  static void Write(uint32_t address, uint32_t value);

  // State, for the tests.
  int GetVariant() const { return variant_; }
  const Board& GetBoard() const { return board_; }
  const uint8_t* GetCode() const { return code_.get(); }
  const uint8_t* GetPcm() const { return pcm_.get(); }
  const uint8_t* GetRam() const { return ram_.get(); }
  const uint8_t* GetPatch() const { return patch_.get(); }
  ssYM2413* GetOpll() const { return opll_; }
  ssMSM6295* GetOki() const { return oki_; }
  ssTimer* GetTickTimer() const { return tick_; }

 private:
  explicit MetroM68KSingleDriver(int variant);
  void InstallRoutines();
  void WriteBank1(uint8_t v);
  void WriteBank2(uint8_t v);

  static inline MetroM68KSingleDriver* instance_ = nullptr;

  int variant_;
  Board board_;
  ssYM2413* opll_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  ssTimer* tick_ = nullptr;
  ssTimer* step_ = nullptr;
  uint8_t bank_latch_[2] = {};
  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> pcm_;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> patch_;
};
