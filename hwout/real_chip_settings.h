// What the real-hardware outputs read of the player's settings: the names of
// the outside libraries, the ROMEO card's crystal options and clock ranges,
// and the SCCI clock margin. The sound task fills it from the ini settings.
#pragma once

#include <cstdint>
#include <string>

struct ssRealChipSettings {
  // A clock range; a clock lies in it when low <= clock <= high.
  struct Range {
    int64_t low = 0, high = -1;
    bool Contains(uint32_t clock) const { return low <= clock && clock <= high; }
  };

  std::string pcidebug_library = "pcidebug.dll";  // ROMEO: PCI configuration and memory access
  std::string c86ctl_library = "c86ctl.dll";      // GIMIC modules
  std::string scci_library = "scci.dll";          // SCCI devices

  // ROMEO: probe the YM2608's second crystal (X2) and the YM2151's (X3).
  bool romeo_enable_x2 = false, romeo_enable_x3 = false;
  Range ym2608_x1{7987200, 8000000}, ym2608_x2{7957200, 7957200};
  Range ym2203_x1{3993600, 4000000}, ym2203_x2{3978600, 3978600};
  Range ym2151_x1{4000000, 4000000}, ym2151_x3{3579545, 3580000};
  Range ay38910_x1{1996800, 2000000}, ay38910_x3{1989300, 1989300};

  // SCCI: how far a device's clock may be from the one asked for. Type 0:
  // margin in Hz; type 1: margin in percent; other types: exact; below 0:
  // any clock.
  int scci_clock_margin_type = 1;
  int scci_clock_margin = 10;
};
