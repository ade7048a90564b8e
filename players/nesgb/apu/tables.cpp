// The 2A03's published tables.
#include "players/nesgb/apu/channels.h"

namespace nesapu {

namespace {

// The length table as usually published in half-frame counts halved; the
// counters run at half frames, so each entry counts double.
constexpr std::array<uint8_t, 32> kHalvedLengths = {
    5, 127, 10, 1, 20, 2, 40, 3, 80, 4, 30, 5, 7, 6, 13, 7,
    6, 8, 12, 9, 24, 10, 48, 11, 96, 12, 36, 13, 8, 14, 16, 15,
};

constexpr std::array<uint8_t, 32> doubled(const std::array<uint8_t, 32>& halved) {
  std::array<uint8_t, 32> t{};
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>(halved[i] * 2);
  return t;
}

// Non-linear DAC of the sample channel: DAC(v) = 2v + (v >> 4) + ((v + 32) >> 5).
constexpr std::array<int32_t, 128> make_dac() {
  std::array<int32_t, 128> t{};
  for (int32_t v = 0; v < 128; ++v) t[size_t(v)] = 2 * v + (v >> 4) + ((v + 32) >> 5);
  return t;
}

}  // namespace

constinit const std::array<uint8_t, 32> length_table = doubled(kHalvedLengths);

// 1 is high. Rows 0-3: 12.5 %, 25 %, 50 %, 25 % negated; rows 4-7 the clone
// system's.
constinit const std::array<std::array<uint8_t, 8>, 8> duty_rows = {{
    {0, 0, 0, 1, 0, 0, 0, 0},
    {0, 0, 0, 1, 1, 0, 0, 0},
    {0, 0, 0, 1, 1, 1, 1, 0},
    {1, 1, 1, 0, 0, 1, 1, 1},
    {1, 0, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 0, 0, 0, 0},
    {1, 1, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 1, 0, 0},
}};

// The largest period whose upward sweep (period + period >> shift) still fits
// 11 bits.
constinit const std::array<uint32_t, 8> sweep_limits = {1023, 1365, 1638, 1820, 1927, 1985, 2016, 2032};

constinit const std::array<uint32_t, 16> noise_periods = {2,   4,   8,   16,  32,  48,  64,   80,
                                                          101, 127, 190, 254, 381, 508, 1017, 2034};

constinit const std::array<uint32_t, 16> dpcm_periods = {428, 380, 340, 320, 286, 254, 226, 214,
                                                         190, 160, 142, 128, 106, 85,  72,  54};

constinit const std::array<int32_t, 128> dac_table = make_dac();

}  // namespace nesapu
