// Kabuki Z and the later NewZealand Story sound board: a Z80 at 6 MHz that
// finds the code in port 2 with line 0 held, one YM2203 at 3 MHz whose
// timers drive the NMI; on Kabuki Z the SSG's port A banks 0x8000-0x9FFF and
// its port B feeds an 8-bit DAC.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDAC;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssYM2203;

class KabukiZDriver : public Z80VectorBoard<KabukiZDriver> {
 public:
  enum Variant : int { kKabukiz = 0, kTnzsb = 1 };
  static constexpr int kProgramSize = 0x20000;
  static constexpr int kRamSize = 0x10000;
  static constexpr double kCpuClock = 6000000.0;
  static constexpr uint32_t kOpnClock = 3000000;
  static constexpr int kBootCycles = 6000000;
  static constexpr uint8_t kFirstCode = 0xEF;
  static constexpr int kCodePort = 2;
  // Kabuki Z paces its Z80 in slices of eight output frames (OnTimer
  // ignores the id), so the DAC values it writes to the YM2203's port B
  // land in time; without it a slice ran to the next FM timer or render and
  // its writes were heard bunched.
  static constexpr int kPaceId = 4;

  SS_BOARD_FACTORY_DECL;
  static KabukiZDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(0); }

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  int GetVariant() const { return variant_; }
  int GetBank() const { return bank_; }
  const uint8_t* GetPorts() const { return ports_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssDAC* GetDac() const { return dac_; }

 private:
  explicit KabukiZDriver(int variant);
  static void SelectBank(uint8_t value);
  static void WriteDac(uint8_t value);

  int variant_;
  int bank_ = 0;
  ssYM2203* opn_ = nullptr;
  ssDAC* dac_ = nullptr;
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[0x100] = {};
};
