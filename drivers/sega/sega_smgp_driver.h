// Sega Super Monaco GP X-Board sound board: the X-Board's Z80, YM2151 and
// 315-5218, with the program paced by an NMI 670 times a second and the
// sound code left in its work RAM (0xF810, with 0x80 at 0xF81E).
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/sega/sega_opm_board.h"

class ssDriverRegistry;
class ssTimer;

class SuperMonacoGPDriver : public SegaOpmBoard {
 public:
  static constexpr size_t kPcmAreaSize = 0x80000;
  static constexpr double kNmiPeriod = 1.0 / 670.0;
  static constexpr uint16_t kCodeAddress = 0xF810;
  static constexpr uint16_t kFlagAddress = 0xF81E;
  static constexpr int kStopCode = 0x7F;

  SS_BOARD_FACTORY_DECL;
  static SuperMonacoGPDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  bool Play(int code) override;
  bool Stop() override;

  ssTimer* GetNmiTimer() const { return nmi_timer_.get(); }

 protected:
  void MapMemory() override;

 private:
  SuperMonacoGPDriver();

  static inline SuperMonacoGPDriver* instance_ = nullptr;

  std::unique_ptr<ssTimer> nmi_timer_;
};
