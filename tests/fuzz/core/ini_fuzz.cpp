// Fuzz target for the ini reader: the input is an ini file. The one-read
// snapshot must answer every key the file names as the file-reading lookups
// do, and the whole settings load must finish on it.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "platform/profile.h"

namespace {

int memory_file() {
  static int fd = memfd_create("ini-fuzz", MFD_CLOEXEC);
  return fd;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// (section, key) pairs as the text names them, and some it does not.
std::vector<std::pair<std::string, std::string>> named_keys(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> keys = {{"config", "sampling_rate"}, {"skin", "dir"}, {"", ""}};
  std::string section;
  size_t pos = 0;
  while (pos < text.size() && keys.size() < 10) {
    const size_t nl = text.find('\n', pos);
    const std::string_view line = trimmed(text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    if (!line.empty() && line.front() == '[') {
      const size_t close = line.find(']');
      section = std::string(trimmed(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
      continue;
    }
    const std::string key(trimmed(line.substr(0, line.find('='))));
    // The key, and the same key in other letter case (each pair once).
    std::string upper = key;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const std::string* k : {&key, static_cast<const std::string*>(&upper)})
      if (std::find(keys.begin(), keys.end(), std::pair(section, *k)) == keys.end()) keys.emplace_back(section, *k);
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memory_file();
  if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
  if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const plat::Profile profile("/proc/self/fd/" + std::to_string(fd));
  const plat::ProfileSnapshot snapshot = profile.snapshot();

  // Each file-reading lookup reads and splits the whole file again: every
  // key is looked up there once, as a string (a default no trimmed value
  // can be tells a missing key, and the number the snapshot reads is the
  // leading number of that string); the integer and presence lookups of
  // the file read one key an input, a different one as inputs differ.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto keys = named_keys(text);
  const size_t whole = size % keys.size();
  for (size_t n = 0; n < keys.size(); ++n) {
    const auto& [section, key] = keys[n];
    const std::string value = profile.get_string(section, key, "\n");
    const bool found = value != "\n";
    if (snapshot.get_string(section, key, "\n") != value) __builtin_trap();
    if (snapshot.has_key(section, key) != found) __builtin_trap();
    if (snapshot.get_int(section, key, -7) != (found ? static_cast<int>(plat::leading_number(value)) : -7))
      __builtin_trap();
    if (n != whole) continue;
    if (profile.get_int(section, key, -7) != snapshot.get_int(section, key, -7)) __builtin_trap();
    if (profile.has_key(section, key) != snapshot.has_key(section, key)) __builtin_trap();
  }

  ssSettings settings;
  settings.Load(profile);
  // The values the player derives from the raw ones stay in their ranges.
  const int rate = settings.effective_sampling_rate();
  if (rate < 8000 || rate > 192000) __builtin_trap();
  if (settings.effective_buffer() < 1 || settings.effective_lead_seconds() > 8.0) __builtin_trap();
  const int fft = settings.effective_fft_size();
  if (fft < 16 || fft > 65536 || (fft & (fft - 1)) != 0) __builtin_trap();
  const int cutoff = settings.effective_lpf_cutoff();
  if (cutoff < 1000 || cutoff > rate / 2) __builtin_trap();
  return 0;
}
