// Seta X1-010 boards: no sound processor. The game's main 68000 (on five
// boards a TMP68301) runs its own program, patched into a sound program: the
// start-up stops in a loop after the game's sound initialisation, the
// vertical-blank (or interval-timer) handler only calls the game's
// sound-update routine, and a command routine in a 4 KB page at 0xE00000,
// reached through the level-5 autovector, hands each code to the game's
// sound-request routine. Play writes the code into that routine's operand
// and pulses level 5.
//
// One factory and one record array serve nine family tags.
#pragma once

#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssTimer;
class ssX1_010;
class IntervalTimer8253;
class Tmp68301;

namespace seta {

// One board of the table (see seta_x1_driver.cpp).
struct Board {
  const char* subtype;
  const char* title;
  int32_t cpu_clock;
  int32_t x1_clock;
  uint32_t x1_base;
  uint32_t pcm_size;
  uint32_t ram_first, ram_last;
  int32_t vbl_level;  // -1: none
  double vbl_rate;
  uint32_t pit_base;  // 0: none
  int32_t pit_level;
  bool has_pit;       // a timer behind the window (else reads answer 0xFF)
  int64_t bank_first, bank_last;  // -1: none
  int32_t stop_code;
  bool mono;
  bool tmp68301;
};

struct Patch {
  uint32_t address;
  const uint16_t* words;
  size_t count;
};
struct PatchList {
  const char* subtype;
  const Patch* patches;
  size_t count;
};

extern const Board kBoards[];
extern const size_t kBoardCount;
extern const PatchList kPatchLists[];
extern const size_t kPatchListCount;
const PatchList* FindPatches(const char* subtype);

}  // namespace seta

class SetaX1Driver : public ssBoardDriver {
 public:
  static constexpr uint32_t kMainSize = 0x600000;
  static constexpr uint32_t kCommandBase = 0xE00000;
  static constexpr uint32_t kCommandSize = 0x1000;
  static constexpr uint32_t kRamSize = 0x200000;
  static constexpr uint32_t kPcmAreaSize = 0x500000;
  static constexpr uint32_t kCodeOperand = 0xE0000C;
  static constexpr uint32_t kStagingSize = 0x100000;
  static constexpr int kVblTimerId = 1;
  static constexpr int kPitTimerId = 5;
  static constexpr int32_t kPitClock = 1000000;
  static constexpr int kBootCycles = 16000000;
  static constexpr int kCommandLevel = 5;
  static constexpr uint32_t kBankPort = 0x500002;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static SetaX1Driver* Instance() { return instance_; }

  ~SetaX1Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ChipRead8(uint32_t address);
  static uint32_t ChipRead16(uint32_t address);
  static void ChipWrite8(uint32_t address, uint32_t value);
  static void ChipWrite16(uint32_t address, uint32_t value);
  static uint32_t PitRead8(uint32_t address);
  static uint32_t PitRead16(uint32_t address);
  static void PitWrite(uint32_t address, uint32_t value);
  static uint32_t TmpRead8(uint32_t address);
  static uint32_t TmpRead16(uint32_t address);
  static void TmpWrite8(uint32_t address, uint32_t value);
  static void TmpWrite16(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);
  static int AcknowledgeTmp(int line);

  const seta::Board& GetBoard() const { return *board_; }
  const uint8_t* GetMain() const { return main_.get(); }
  const uint8_t* GetCommandPage() const { return command_; }
  const uint8_t* GetPcm() const { return pcm_.get(); }
  ssX1_010* GetChip() const { return x1_; }
  Tmp68301* GetTmp() const { return tmp_.get(); }
  IntervalTimer8253* GetPit() const { return pit_.get(); }
  int32_t GetCurrentBank() const { return current_bank_; }

 private:
  explicit SetaX1Driver(const seta::Board& board);
  bool LoadFiles(ssIfDriverConfig* config);
  void FixUp();
  void ApplyPatches();
  void MapBoard();
  void SwitchBank(uint32_t address, uint16_t value);
  bool InBankRange(uint32_t address) const;
  static void TmpLine(void* context, int line, int state);

  static inline SetaX1Driver* instance_ = nullptr;

  const seta::Board* board_;
  ssX1_010* x1_ = nullptr;
  ssTimer* vbl_timer_ = nullptr;
  std::unique_ptr<IntervalTimer8253> pit_;
  std::unique_ptr<Tmp68301> tmp_;
  int32_t current_bank_ = -1;
  std::unique_ptr<uint8_t[]> main_;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> pcm_;
  uint8_t command_[kCommandSize] = {};
};
