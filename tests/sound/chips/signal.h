// Measurements on rendered chip output for the sound-chip and board tests.
// The bodies live in signal.cpp, which is compiled with the build's own
// optimisation (test bodies are not), so an FFT costs what it should.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace sigtest {

double Mean(const std::vector<double>& x);

// RMS of the signal around its mean (DC removed).
double AcRms(const std::vector<double>& x);

double PeakToPeak(const std::vector<double>& x);

// Frequency from the first and last rising crossings of the mean, with the
// crossing instants interpolated between samples.
double Frequency(const std::vector<double>& x, double rate);

// Sign changes around the mean per second.
double TransitionRate(const std::vector<double>& x, double rate);

// Shift period, in samples, of a two-level signal that holds each bit of a
// random sequence (a noise generator's shift register): runs between
// crossings of the mean last whole numbers of periods and half of them one,
// so the period is the mean of the runs shorter than 1.5 x the lower
// quartile run. 0 when there are fewer than 16 runs.
double HoldPeriod(const std::vector<double>& x);

// Amplitude of the component at `hz` (single-bin DFT with a Hann window).
double ToneAmplitude(const std::vector<double>& x, double rate, double hz);

inline double Db(double ratio) { return 20.0 * std::log10(ratio); }

// Magnitude spectrum of the first n (a power of two) samples under a
// Blackman-Harris window (sidelobes below -92 dB), normalised so that a sine
// of amplitude A shows A in its bin; samples past the end count as zero.
// Bin i is i * rate / n Hz.
std::vector<double> Spectrum(const std::vector<double>& x, size_t n);

// Frequency of the strongest component of the first n samples (n a power of
// two): the strongest bin from lo_hz up to hi_hz (0: no limit), then the
// maximum of the windowed spectrum within a bin of it, found to a few parts
// in a million of the frequency (far finer than a bin).
double PeakFrequency(const std::vector<double>& x, double rate, size_t n = 65536, double lo_hz = 0,
                     double hi_hz = 0);

inline double Cents(double f, double ref) { return 1200.0 * std::log2(f / ref); }

}  // namespace sigtest
