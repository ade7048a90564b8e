// The player's sound as SDL's disk audio driver captured it: the driver
// writes the raw frames the player's output hands to SDL (16-bit signed
// little-endian, interleaved stereo, at the player's sampling rate) to the
// file SDL_DISKAUDIOFILE names.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/sound/chips/signal.h"

namespace mirl_test {

// The whole of a file (empty when it cannot be read), read in one go: tests
// poll growing recordings many times a second.
inline std::string read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  in.read(bytes.data(), size);
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Environment entries that make a player write its sound to path.
inline std::vector<std::string> disk_audio_env(const std::string& path) {
  return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + path};
}

// The left channel of a capture.
inline std::vector<double> read_capture_left(const std::string& path) {
  const std::string bytes = read_file_bytes(path);
  std::vector<double> left(bytes.size() / 4);
  for (size_t i = 0; i < left.size(); ++i) {
    int16_t v;
    std::memcpy(&v, bytes.data() + 4 * i, 2);
    left[i] = v;
  }
  return left;
}

// A WAV file as the command-line renderer writes it: the canonical 44-byte
// header, then 16-bit interleaved stereo frames.
struct WavFile {
  std::string riff;  // the first four bytes
  size_t bytes = 0;  // the file's length
  uint32_t rate = 0;
  std::vector<double> left;   // the left channel of every frame
  std::vector<double> right;  // and the right
  // The left channel from frame `first` on (empty when there are fewer).
  std::vector<double> LeftFrom(size_t first) const {
    return first < left.size() ? std::vector<double>(left.begin() + static_cast<std::ptrdiff_t>(first), left.end())
                               : std::vector<double>();
  }
};

// Reads `path`; a file no longer than its header gives rate 0 and no frames.
inline WavFile read_wav(const std::string& path) {
  const std::string bytes = read_file_bytes(path);
  WavFile wav;
  wav.bytes = bytes.size();
  if (bytes.size() <= 44) return wav;
  wav.riff = bytes.substr(0, 4);
  std::memcpy(&wav.rate, bytes.data() + 24, 4);
  wav.left.reserve((bytes.size() - 44) / 4);
  wav.right.reserve((bytes.size() - 44) / 4);
  for (size_t i = 44; i + 4 <= bytes.size(); i += 4) {
    int16_t v[2];
    std::memcpy(v, bytes.data() + i, 4);
    wav.left.push_back(v[0]);
    wav.right.push_back(v[1]);
  }
  return wav;
}

// The frequency of the strongest component of the last n samples of x (an
// FFT over n, a power of two, with the peak placed between its bins by a
// parabola through the three bins around it); 0 when x is shorter.
inline double dominant_frequency(const std::vector<double>& x, double rate, size_t n = 16384) {
  if (x.size() < n || n < 8) return 0;
  const std::vector<double> tail(x.end() - static_cast<std::ptrdiff_t>(n), x.end());
  const std::vector<double> mag = sigtest::Spectrum(tail, n);
  const size_t peak = static_cast<size_t>(std::max_element(mag.begin() + 1, mag.end() - 1) - mag.begin());
  const double a = mag[peak - 1], b = mag[peak], c = mag[peak + 1];
  const double denominator = a - 2 * b + c;
  const double offset = denominator != 0 ? 0.5 * (a - c) / denominator : 0.0;
  return (static_cast<double>(peak) + offset) * rate / static_cast<double>(n);
}

}  // namespace mirl_test
