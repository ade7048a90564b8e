// 16-bit PCM WAV files as the fmsyn OPNA rhythm reads them, written by the
// tests and benchmarks: a format chunk, an optional LIST chunk before the data, and a data
// chunk whose declared size may run past the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace rhythmtest {

namespace fs = std::filesystem;

struct Wav {
  uint16_t tag = 1, channels = 1;
  uint32_t rate = 44100;
  std::vector<int16_t> samples;
  bool list_chunk = false;
  uint32_t data_size_extra = 0;  // declared beyond what the file holds
};

inline void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
inline void put16(std::string& s, uint16_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8);
}

// False when the file cannot be written.
inline bool WriteWav(const fs::path& path, const Wav& w) {
  std::string body;
  body += "WAVEfmt ";
  put32(body, 16);
  put16(body, w.tag);
  put16(body, w.channels);
  put32(body, w.rate);
  put32(body, w.rate * 2 * w.channels);
  put16(body, uint16_t(2 * w.channels));
  put16(body, 16);
  if (w.list_chunk) {
    body += "LIST";
    put32(body, 10);
    body += std::string("INFOISFT\x01\x00", 10);
  }
  body += "data";
  put32(body, uint32_t(w.samples.size() * 2) + w.data_size_extra);
  for (int16_t v : w.samples) put16(body, uint16_t(v));
  std::string file = "RIFF";
  put32(file, uint32_t(body.size()));
  file += body;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace rhythmtest
