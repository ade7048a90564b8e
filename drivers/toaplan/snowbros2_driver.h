// The Snow Bros 2 and Enma Daio boards have no sound processor: the game's
// 68000 drives the YM2151 and the MSM6295 itself. The driver runs that
// program with its start and interrupt routine replaced, restarts it for
// every code and hands the code over through a mailbox in work RAM. The
// MSM6295 sees one 256 KB bank of a 24 MB sample area at a time.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMSM6295;
class ssTimer;
class ssYM2151;

class SnowBros2Driver : public ssBoardDriver {
 public:
  enum Variant { kSnowBros2 = 0, kEnmaDaio = 1 };
  static constexpr double kCpuClock = 16000000.0;
  static constexpr int kCodeSize = 0x100000;
  static constexpr int kWorkSize = 0x100000;
  static constexpr int kMappedWork = 0x10000;
  static constexpr uint32_t kWorkStart = 0x100000;
  static constexpr int kBankSize = 0x40000;
  static constexpr int kBanks = 96;
  static constexpr int kIrqTimerId = 3;
  static constexpr int kStepTimerId = 4;
  static constexpr int kIrqLevel = 4;
  static constexpr int kStopCode = 256;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static SnowBros2Driver* Instance() { return instance_; }

  ~SnowBros2Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t Read8(uint32_t address);
  static uint32_t Read16(uint32_t address);
  static void Write8(uint32_t address, uint32_t value);
  static void Write16(uint32_t address, uint32_t value);

  // State, for the tests.
  int GetVariant() const { return variant_; }
  const uint8_t* GetCode() const { return code_.data(); }
  const uint8_t* GetWork() const { return work_.data(); }
  const uint8_t* GetWindow() const { return window_.data(); }
  uint32_t GetMailbox() const { return mailbox_; }
  uint32_t GetOpmAddress() const { return opm_address_; }
  uint32_t GetOkiAddress() const { return oki_address_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki() const { return oki_; }

 private:
  explicit SnowBros2Driver(int variant);

  void PlantProgram();
  void MapBank(uint32_t bank);

  static inline SnowBros2Driver* instance_ = nullptr;

  int variant_;
  uint32_t mailbox_ = 0;
  uint32_t opm_address_ = 0;
  uint32_t oki_address_ = 0;
  ssMSM6295* oki_;
  ssYM2151* opm_ = nullptr;
  ssTimer* irq_timer_ = nullptr;
  ssTimer* step_timer_ = nullptr;
  std::vector<uint8_t> code_;
  std::vector<uint8_t> work_;
  std::vector<uint8_t> window_;
  std::vector<uint8_t> pcm_;
};
