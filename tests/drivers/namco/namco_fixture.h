// Hand-assembled 6809 pieces shared by the Namco board tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace namcotest {

// 6809 code for a list of chip writes: LDA #register / STA reg_addr /
// LDA #value / STA data_addr for each.
inline std::vector<uint8_t> M6809Writes(const std::vector<std::pair<uint8_t, uint8_t>>& writes, uint16_t reg_addr,
                                        uint16_t data_addr) {
  std::vector<uint8_t> code;
  for (const auto& [reg, value] : writes) {
    for (uint8_t b : {uint8_t(0x86), reg, uint8_t(0xB7), uint8_t(reg_addr >> 8), uint8_t(reg_addr)}) code.push_back(b);
    for (uint8_t b : {uint8_t(0x86), value, uint8_t(0xB7), uint8_t(data_addr >> 8), uint8_t(data_addr)})
      code.push_back(b);
  }
  return code;
}

// 6809: when the byte at `flag` is `mark` and the byte at `code` is `want`,
// `body` runs; the flag is cleared whenever it held the mark. Falls through.
//   LDA flag / CMPA #mark / BNE out / LDA code / CMPA #want / BNE clear /
//   body / clear: CLR flag / out:
inline std::vector<uint8_t> M6809IfRequest(uint16_t flag, uint8_t mark, uint16_t code, uint8_t want,
                                           const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out = {0xB6, uint8_t(flag >> 8), uint8_t(flag), 0x81, mark, 0x26,
                              uint8_t(3 + 7 + body.size())};
  for (uint8_t b : {uint8_t(0xB6), uint8_t(code >> 8), uint8_t(code), uint8_t(0x81), want, uint8_t(0x26),
                    uint8_t(body.size())})
    out.push_back(b);
  out.insert(out.end(), body.begin(), body.end());
  for (uint8_t b : {uint8_t(0x7F), uint8_t(flag >> 8), uint8_t(flag)}) out.push_back(b);
  return out;
}

// INC address (extended).
inline std::vector<uint8_t> M6809Inc(uint16_t address) { return {0x7C, uint8_t(address >> 8), uint8_t(address)}; }

}  // namespace namcotest
