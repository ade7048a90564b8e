// A driver's S98 register log as the tests read it back: the first ".s98"
// file of a folder, and a search of its data past the header.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mirl_test {

inline constexpr size_t kS98HeaderSize = 0x20;

// The bytes of the first ".s98" file in `dir`; empty when there is none.
inline std::vector<uint8_t> ReadFirstS98(const std::string& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".s98") {
      std::ifstream in(e.path(), std::ios::binary);
      return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
  return {};
}

// Whether the log's data (after the header) holds `needle`, e.g. the
// device-0 write {0x00, register, value}.
inline bool S98Contains(const std::vector<uint8_t>& log, const std::vector<uint8_t>& needle) {
  if (log.size() < kS98HeaderSize) return false;
  return std::search(log.begin() + kS98HeaderSize, log.end(), needle.begin(), needle.end()) != log.end();
}

}  // namespace mirl_test
