// The DAC latch of the Alpha sound boards: the program's byte times four,
// held at full scale where the product passes 255.
#pragma once
#include <cstdint>

inline int ssAlphaDacValue(uint8_t data) {
  const int value = data * 4;
  return value > 255 ? 255 : value;
}
