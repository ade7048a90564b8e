/*
 * Turns a rendered signal held as doubles into levels, frequencies and spectra that tests can
 * compare with expected values. The level functions need one or two passes over the samples, and
 * the crossing-based ones treat the mean as the zero line, so a one-sided square wave measures
 * like a centred one. Spectrum runs an in-place radix-2 FFT, and PeakFrequency starts from its
 * strongest bin and then evaluates the same windowed sum between bins. No state survives a call,
 * so the functions can be used in any order.
 */
#include "tests/sound/chips/signal.h"

#include <algorithm>
#include <complex>

namespace sigtest {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Blackman-Harris window of n points (periodic form).
double BlackmanHarris(size_t i, size_t n) {
  const double t = 2 * kPi * double(i) / double(n);
  // The four terms add up to 1 at i = n / 2 and leave 0.00006 at i = 0.
  return 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
}

// |windowed DTFT| of x[0..n) at hz: the spectrum between its bins.
double WindowedMagnitude(const std::vector<double>& x, const std::vector<double>& window, double rate, double hz) {
  // Stopping at the shorter length equals zero padding, which matches how Spectrum treats a short
  // signal.
  const size_t n = std::min(window.size(), x.size());
  // One rotation per sample, renormalised now and then against drift.
  const std::complex<double> step = std::polar(1.0, -2 * kPi * hz / rate);
  std::complex<double> rot = 1, acc = 0;
  for (size_t i = 0; i < n; ++i) {
    acc += window[i] * x[i] * rot;
    rot *= step;
    if ((i & 1023) == 1023) rot /= std::abs(rot);
  }
  return std::abs(acc);
}

}  // namespace

double Mean(const std::vector<double>& x) {
  double s = 0;
  for (double v : x) s += v;
  return x.empty() ? 0 : s / double(x.size());
}

double AcRms(const std::vector<double>& x) {
  const double m = Mean(x);
  double s = 0;
  for (double v : x) s += (v - m) * (v - m);
  return x.empty() ? 0 : std::sqrt(s / double(x.size()));
}

double PeakToPeak(const std::vector<double>& x) {
  if (x.empty()) return 0;
  double lo = x[0], hi = x[0];
  for (double v : x) lo = std::min(lo, v), hi = std::max(hi, v);
  return hi - lo;
}

double Frequency(const std::vector<double>& x, double rate) {
  const double m = Mean(x);
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    const double a = x[i - 1] - m, b = x[i] - m;
    // A sample exactly on the mean counts as above it, so touching it cannot register twice, and a
    // - b below is never zero.
    if (a < 0 && b >= 0) {
      // With a = -1 and b = 3 the crossing lies a quarter of a sample after i - 1.
      const double t = double(i - 1) + a / (a - b);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  // The crossings enclose one period fewer than their count: three at 10, 110 and 210 give 2 *
  // 44100 / 200 = 441 Hz at a rate of 44100.
  return (crossings - 1) * rate / (last - first);
}

double TransitionRate(const std::vector<double>& x, double rate) {
  const double m = Mean(x);
  int n = 0;
  for (size_t i = 1; i < x.size(); ++i) n += ((x[i - 1] - m) < 0) != ((x[i] - m) < 0);
  return n * rate / double(x.size());
}

double HoldPeriod(const std::vector<double>& x) {
  const double m = Mean(x);
  std::vector<double> runs;
  double last = -1;
  for (size_t i = 1; i < x.size(); ++i) {
    const double a = x[i - 1] - m, b = x[i] - m;
    if ((a < 0) == (b < 0)) continue;
    const double t = double(i - 1) + a / (a - b);
    // The stretch before the first crossing is dropped, since its true start is unknown.
    if (last >= 0) runs.push_back(t - last);
    last = t;
  }
  if (runs.size() < 16) return 0;
  std::vector<double> sorted = runs;
  std::nth_element(sorted.begin(), sorted.begin() + ptrdiff_t(sorted.size() / 4), sorted.end());
  const double quartile = sorted[sorted.size() / 4];
  double sum = 0;
  int n = 0;
  // A quartile of 2 samples puts the limit at 3, so runs of two periods (4 samples) and longer
  // stay out of the average.
  for (double r : runs)
    if (r < 1.5 * quartile) sum += r, ++n;
  return sum / n;
}

double ToneAmplitude(const std::vector<double>& x, double rate, double hz) {
  std::complex<double> acc = 0;
  double wsum = 0;
  const size_t n = x.size();
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(n - 1));
    acc += w * x[i] * std::polar(1.0, -2 * kPi * hz * double(i) / rate);
    wsum += w;
  }
  // A real sine splits evenly between positive and negative frequency, hence the 2; dividing by
  // wsum takes out the window's gain.
  return 2.0 * std::abs(acc) / wsum;
}

std::vector<double> Spectrum(const std::vector<double>& x, size_t n) {
  std::vector<std::complex<double>> a(n);
  double wsum = 0;
  for (size_t i = 0; i < n; ++i) {
    const double w = BlackmanHarris(i, n);
    a[i] = w * (i < x.size() ? x[i] : 0.0);
    wsum += w;
  }
  // j counts in bit-reversed order by carrying downwards from the top bit: for n = 8 it goes 4, 2,
  // 6 as i goes 1, 2, 3. Swapping only when i < j keeps a pair from being swapped back.
  for (size_t i = 1, j = 0; i < n; ++i) {  // bit reversal
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Each pass joins neighbouring transforms of len / 2 points into one of len, which relies on the
  // reordering above.
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> wl = std::polar(1.0, -2 * kPi / double(len));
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
  // The doubling also applies to bin 0, so a constant A reads 2A there.
  for (size_t i = 0; i < n / 2; ++i) mag[i] = 2.0 * std::abs(a[i]) / wsum;
  return mag;
}

double PeakFrequency(const std::vector<double>& x, double rate, size_t n, double lo_hz, double hi_hz) {
  const auto mag = Spectrum(x, n);
  // With fewer than three bins the clamp limits below would cross.
  if (mag.size() < 3) return 0;
  // Starting at bin 1 or later leaves out DC and keeps k - 1 from going negative; the upper limit
  // leaves room for first + 1.
  const size_t first = std::clamp<size_t>(size_t(lo_hz * double(n) / rate), 1, mag.size() - 2);
  const size_t last = hi_hz > 0 ? std::clamp<size_t>(size_t(hi_hz * double(n) / rate), first + 1, mag.size() - 1)
                                : mag.size() - 1;
  size_t k = first;
  for (size_t i = first + 1; i < last; ++i)
    if (mag[i] > mag[k]) k = i;
  // The strongest bin holds the tone's main lobe (four bins wide under this
  // window); the peak of the windowed spectrum lies within a bin of it.
  std::vector<double> window(n);
  for (size_t i = 0; i < n; ++i) window[i] = BlackmanHarris(i, n);
  const double bin = rate / double(n);
  double a = (double(k) - 1) * bin, b = (double(k) + 1) * bin;
  // Golden-section search: with this ratio (about 0.618) one inner point of the old bracket is
  // also an inner point of the new one, so each step costs a single new magnitude.
  const double g = 0.5 * (std::sqrt(5.0) - 1);
  double c = b - g * (b - a), d = a + g * (b - a);
  double fc = WindowedMagnitude(x, window, rate, c), fd = WindowedMagnitude(x, window, rate, d);
  // The tolerance is relative: near 1000 Hz the bracket shrinks to about 0.001 Hz.
  while (b - a > 1e-6 * b) {
    if (fc > fd) {
      // The order matters: b must take the old d before d is overwritten with c.
      b = d, d = c, fd = fc;
      c = b - g * (b - a);
      fc = WindowedMagnitude(x, window, rate, c);
    } else {
      a = c, c = d, fc = fd;
      d = a + g * (b - a);
      fd = WindowedMagnitude(x, window, rate, d);
    }
  }
  return 0.5 * (a + b);
}

}  // namespace sigtest
