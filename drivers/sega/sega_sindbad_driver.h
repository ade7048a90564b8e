// Sindbad Mystery's sound board: Congo Bongo's design with the RAM at
// 0x8000, the latch at 0xE000, the chips at 0xA000 and 0xC000 wired with
// their data bits reversed, a 232 Hz timer, and the code announced by NMI.
#pragma once

#include "drivers/sega/sega_congo_driver.h"

class SindBadDriver : public CongoDriver {
 public:
  static const Layout kSindBadLayout;

  SS_BOARD_FACTORY_DECL;

  bool Play(int code) override;
  bool Stop() override;

 private:
  SindBadDriver() : CongoDriver(kSindBadLayout) {}

  static inline SindBadDriver* instance_ = nullptr;
};
