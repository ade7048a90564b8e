// The C352 sample region of the Namco MCU boards: `pcm_size` bytes, zeroed,
// refused with an error text when the chip could not address it.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/sound_driver.h"
#include "titles/driver_config.h"

// 256 banks of 64 KB.
inline constexpr int kNamcoC352MaxPcm = 0x1000000;

// Reads the option and allocates the region; false (the error set) when the
// size lies outside 1 to 16 MB.
inline bool NamcoAllocateC352Pcm(ssSoundDriver& driver, ssIfDriverConfig* config, int default_size,
                                 std::unique_ptr<uint8_t[]>& pcm, int& size) {
  size = ssBoardOptionOr(config, "pcm_size", default_size);
  if (size <= 0 || size > kNamcoC352MaxPcm) {
    driver.SetError(ssSoundDriver::kErrorText, "pcm_size must lie between 1 and 16777216 bytes");
    return false;
  }
  pcm.reset(new uint8_t[size]());
  return true;
}
