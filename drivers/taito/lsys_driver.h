// The Taito L-System (Flipull, Puzznic, Palamedes, Cachat, American
// Horseshoes) and Hot-B's boards of the same design (Cuby Bop, Play Girls,
// Play Girls 2): the game's own program on the board's only Z80 at
// 3.33264 MHz, with one YM2203 on the same clock. A small stub written over
// the start of the program initialises the game's sound routines, waits for
// a code on port 2 (flag) and port 3 (code) and calls the game's sound
// entry; the interrupt entry calls the game's sound tick.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;
class ssYM2203;

class TaitoLsysZ80Driver : public ssBoardDriver {
 public:
  enum Variant : int { kFlipull = 1, kPuzznic, kPalamed, kCachat, kHorshoes, kCubybop, kPlgirls, kPlgirls2 };
  static constexpr int kProgramSize = 0x40000;
  static constexpr int kRamSize = 0x10000;
  static constexpr double kCpuClock = 3332640.0;
  static constexpr int kTickId = 0;
  static constexpr int kOpnTimerId = 1;
  static constexpr int kFlagPort = 2;
  static constexpr int kCodePort = 3;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static TaitoLsysZ80Driver* Instance() { return instance_; }

  ~TaitoLsysZ80Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Z80 handlers of 0xA000-0xFFFF and of the ports.
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  int GetVariant() const { return variant_; }
  uint32_t GetBankMask() const { return bank_mask_; }
  int GetBank() const { return bank_; }
  const uint8_t* GetProgram() const { return program_; }
  const uint8_t* GetPorts() const { return ports_; }
  ssYM2203* GetOpn() const { return opn_; }

 private:
  explicit TaitoLsysZ80Driver(int variant);
  static inline TaitoLsysZ80Driver* instance_ = nullptr;
  static int AcknowledgeIrq(int line);

  void WriteStub();
  void SelectBank(uint8_t value);
  void Announce(uint8_t code);

  int variant_;
  uint32_t bank_mask_ = 15;
  int bank_ = 0;
  ssYM2203* opn_ = nullptr;
  ssTimer* tick_ = nullptr;
  uint8_t* program_;  // kProgramSize bytes
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[0x100] = {};
};
