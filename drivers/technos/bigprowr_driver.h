// Technos The Big Pro Wrestling!, Syusse Oozumo and Exciting Hour: a 6502
// at 975 kHz with two AY-3-8910s and a DAC. Play writes the code at 0x2007
// and asserts the IRQ, which the program's read of 0x2007 clears; a 912 Hz
// timer gives NMIs while the program enables them at 0x2005.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/technos/technos_board.h"

class ssAY8910;
class ssDAC;
class ssDriverRegistry;
class ssMemoryDump;
class ssTimer;

class BigprowrDriver : public TechnosBoardOf<BigprowrDriver> {
 public:
  enum Variant : int { kBigprowr = 0, kSsozumo = 1, kExcthour = 2 };

  struct Board {
    const char* title;
    uint16_t ram_end;
    uint16_t program_start;
  };
  static constexpr Board kBoards[] = {
      {"BIG PRO WRESTLING!", 0x03FF, 0x4000},
      {"SYUSSE OOZUMO", 0x01FF, 0x4000},
      {"EXCITING HOUR", 0x01FF, 0x8000},
  };
  static constexpr double kCpuClock = 975000.0;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr double kNmiPeriod = 1.0 / 912;
  static constexpr int kNmiTimerId = 1;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr uint16_t kLatch = 0x2007;
  static constexpr uint16_t kNmiEnable = 0x2005;
  static constexpr int kStopCode = 0;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;


  // State, for tests.
  int GetVariant() const { return variant_; }
  const uint8_t* GetProgram() const { return program_; }
  const uint8_t* GetData() const { return data_; }
  ssAY8910* GetPsg(int n) const { return psg_[n & 1]; }
  ssDAC* GetDac() const { return dac_; }
  bool IsNmiEnabled() const { return nmi_enable_ != 0; }

 private:
  friend class TechnosBoardOf<BigprowrDriver>;
  explicit BigprowrDriver(int variant);
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t v);

  int variant_;
  const Board& board_;
  ssAY8910* psg_[2] = {};
  ssDAC* dac_ = nullptr;
  ssMemoryDump* view_ = nullptr;
  ssTimer* nmi_timer_ = nullptr;
  uint32_t nmi_enable_ = 0;
  uint8_t program_[kImageSize] = {};
  uint8_t data_[kImageSize] = {};
};
