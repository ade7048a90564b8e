// Ashita no Joe: a Z80 at 4 MHz that polls port 6 for a flag and reads the
// code from port 4, its upper 32 KB banked over a 512 KB ROM by the YM2203's
// SSG port B, the YM2203's timers on line 0, an NMI at 4 kHz and an
// MSM5205 that stays silent.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssMSM5205;
class ssTimer;
class ssYM2203;

class AshitanoJoeDriver : public ssBoardDriver {
 public:
  static constexpr int kProgramSize = 0x10000;
  static constexpr int kRamSize = 0x10000;
  static constexpr int kPcmSize = 0x80000;
  static constexpr int kBankSize = 0x8000;
  static constexpr uint32_t kClock = 4000000;
  static constexpr uint32_t kPcmRate = 8000;
  static constexpr int kNmiTimerId = 4;
  static constexpr uint8_t kCodePort = 4;
  static constexpr uint8_t kFlagPort = 6;
  static constexpr uint8_t kFirstCode = 0x7F;

  SS_BOARD_FACTORY_DECL;
  static AshitanoJoeDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(255); }

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  int GetBank() const { return bank_; }
  const uint8_t* GetPorts() const { return ports_; }
  const uint8_t* GetProgram() const { return program_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssMSM5205* GetPcm() const { return pcm_; }

 private:
  AshitanoJoeDriver();
  static inline AshitanoJoeDriver* instance_ = nullptr;
  static int AcknowledgeIrq(int line);
  static void StopVoice(uint8_t value);
  static void SelectBank(uint8_t value);

  uint32_t clock_ = 0;
  bool nmi_divider_ = false;
  int bank_ = 0;
  ssYM2203* opn_ = nullptr;
  ssMSM5205* pcm_ = nullptr;
  ssTimer* nmi_timer_ = nullptr;
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[0x100];
  std::unique_ptr<uint8_t[]> pcm_rom_;  // kPcmSize bytes
};
