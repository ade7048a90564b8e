// Measurements on rendered chip output for the sound-chip tests.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <algorithm>
#include <vector>

namespace sigtest {

inline double Mean(const std::vector<double>& x) {
  double s = 0;
  for (double v : x) s += v;
  return x.empty() ? 0 : s / double(x.size());
}

// RMS of the signal around its mean (DC removed).
inline double AcRms(const std::vector<double>& x) {
  const double m = Mean(x);
  double s = 0;
  for (double v : x) s += (v - m) * (v - m);
  return x.empty() ? 0 : std::sqrt(s / double(x.size()));
}

inline double PeakToPeak(const std::vector<double>& x) {
  if (x.empty()) return 0;
  double lo = x[0], hi = x[0];
  for (double v : x) lo = std::min(lo, v), hi = std::max(hi, v);
  return hi - lo;
}

// Frequency from the first and last rising crossings of the mean, with the
// crossing instants interpolated between samples.
inline double Frequency(const std::vector<double>& x, double rate) {
  const double m = Mean(x);
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    const double a = x[i - 1] - m, b = x[i] - m;
    if (a < 0 && b >= 0) {
      const double t = double(i - 1) + a / (a - b);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * rate / (last - first);
}

// Sign changes around the mean per second.
inline double TransitionRate(const std::vector<double>& x, double rate) {
  const double m = Mean(x);
  int n = 0;
  for (size_t i = 1; i < x.size(); ++i) n += ((x[i - 1] - m) < 0) != ((x[i] - m) < 0);
  return n * rate / double(x.size());
}

// Amplitude of the component at `hz` (single-bin DFT with a Hann window).
inline double ToneAmplitude(const std::vector<double>& x, double rate, double hz) {
  const double pi = 3.14159265358979323846;
  std::complex<double> acc = 0;
  double wsum = 0;
  const size_t n = x.size();
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * pi * double(i) / double(n - 1));
    acc += w * x[i] * std::polar(1.0, -2 * pi * hz * double(i) / rate);
    wsum += w;
  }
  return 2.0 * std::abs(acc) / wsum;
}

inline double Db(double ratio) { return 20.0 * std::log10(ratio); }

// Magnitude spectrum of the first 2^k samples under a Blackman-Harris window
// (sidelobes below -92 dB), normalised so that a full-scale sine of amplitude
// A shows A in its bin. Bin i is i * rate / n Hz.
inline std::vector<double> Spectrum(const std::vector<double>& x, size_t n) {
  const double pi = 3.14159265358979323846;
  std::vector<std::complex<double>> a(n);
  double wsum = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = 2 * pi * double(i) / double(n);
    const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) -
                     0.01168 * std::cos(3 * t);
    a[i] = w * (i < x.size() ? x[i] : 0.0);
    wsum += w;
  }
  for (size_t i = 1, j = 0; i < n; ++i) {  // bit reversal
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> wl = std::polar(1.0, -2 * pi / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= wl;
      }
    }
  }
  std::vector<double> mag(n / 2);
  for (size_t i = 0; i < n / 2; ++i) mag[i] = 2.0 * std::abs(a[i]) / wsum;
  return mag;
}

// Frequency of the strongest component of the first n samples, refined
// between bins; only bins from lo_hz up to hi_hz (0: no limit) are searched.
inline double PeakFrequency(const std::vector<double>& x, double rate, size_t n = 65536, double lo_hz = 0,
                            double hi_hz = 0) {
  const auto mag = Spectrum(x, n);
  const size_t first = std::max<size_t>(1, size_t(lo_hz * double(n) / rate));
  const size_t last = hi_hz > 0 ? std::min(mag.size() - 1, size_t(hi_hz * double(n) / rate)) : mag.size() - 1;
  size_t k = first;
  for (size_t i = first + 1; i < last; ++i)
    if (mag[i] > mag[k]) k = i;
  const double a = std::log(mag[k - 1] + 1e-12), b = std::log(mag[k] + 1e-12), c = std::log(mag[k + 1] + 1e-12);
  const double curve = a - 2 * b + c;
  // A flat stretch (silence) has no peak to refine.
  const double d = curve != 0 ? 0.5 * (a - c) / curve : 0.0;
  return (double(k) + d) * rate / double(n);
}

inline double Cents(double f, double ref) { return 1200.0 * std::log2(f / ref); }

}  // namespace sigtest
