// Technos Double Dragon 2 generation: a Z80 at 3.579545 MHz with a YM2151
// and an MSM6295 (Double Dragon 2, Double Dragon 3, The Combatribes, Shadow
// Force) in two memory layouts. Play writes the latch in the data image and
// pulses the NMI; except on Double Dragon 3 the YM2151's timers hold the IRQ.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/technos/technos_board.h"

class ssDriverRegistry;
class ssMSM6295;
class ssYM2151;

class DoubleDragon3Driver : public TechnosBoardOf<DoubleDragon3Driver> {
 public:
  enum Variant : int { kDdragon2 = 0, kDdragon3 = 1, kCtribe = 2, kShadfrce = 3 };

  // What differs between the games.
  struct Board {
    const char* title;
    int opm_mix;
    int pcm_mix;
    uint32_t oki_rate;
    uint16_t program_end;  // program 0x0000 to here
    uint16_t ram;          // 2 KB of RAM, then the handler range
    uint16_t latch;
    bool timers_interrupt;
    bool banked;           // a bank register at ram + 0x2800
    bool high_program;     // 0xF000-0xFFFF read and write in program memory
  };
  static constexpr Board kBoards[] = {
      {"DOUBLE DRAGON 2", 1024, 256, 8000, 0x7FFF, 0x8000, 0xA000, true, false, false},
      {"DOUBLE DRAGON 3", 288, 640, 7575, 0xBFFF, 0xC000, 0xE000, false, true, false},
      {"THE COMBATRIBES", 384, 256, 7575, 0x7FFF, 0x8000, 0xA000, true, false, false},
      {"SHADOW FORCE", 256, 400, 12779, 0xBFFF, 0xC000, 0xE000, true, true, true},
  };
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kOpmClock = 3579545;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kPcmSize = 0x80000;
  static constexpr uint32_t kBankStep = 0x40000;
  static constexpr int kStopCode = 0;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static int Acknowledge(int line);

  // State, for tests.
  int GetVariant() const { return variant_; }
  const uint8_t* GetProgram() const { return program_; }
  const uint8_t* GetData() const { return data_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki() const { return oki_; }
  int GetVector() const { return vector_; }

 private:
  friend class TechnosBoardOf<DoubleDragon3Driver>;
  explicit DoubleDragon3Driver(int variant);
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t v);

  int variant_;
  const Board& board_;
  ssYM2151* opm_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  int vector_ = 0xFF;
  uint8_t program_[kImageSize] = {};
  uint8_t data_[kImageSize] = {};
  uint8_t pcm_[kPcmSize] = {};
};
