// The expansion sound devices through their entry points and the bus, after
// a load whose header names them: register decoding, the channels' shapes
// and limits, and the state each device keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "classic/sound/ay8910.h"
#include "classic/sound/ym2413.h"
#include "players/nesgb/fds/fds.h"
#include "players/nesgb/mmc5/mmc5.h"
#include "players/nesgb/n163/n163.h"
#include "players/nesgb/sunsoft5b/sunsoft5b.h"
#include "players/nesgb/vrc6/vrc6.h"
#include "players/nesgb/vrc7/vrc7.h"
#include "tests/players/nesgb/expansion_fixture.h"

namespace {

using nsftest::BusWrites;
using nsftest::HookLog;
using nsftest::Samples;
using nsftest::StartDevices;
using nsftest::ZeroFraction;

// Song start again with neutral volumes (the resets clear the levels).
void Restart() {
  nsf_reset();
  const NsfVolumes neutral{};
  nsf_set_volumes(&neutral);
}

// ---- VRC6 ------------------------------------------------------------------------------

TEST(Vrc6, DutyValueSetsTheLowSteps) {
  struct Case {
    uint8_t reg0;
    // Share of samples that are zero. Bits 4-6 of reg0 give one less than the number of low steps
    // out of 16: 0x7F holds 7, so 8 steps are low, and 0x3F holds 3, so 4 are. With bit 7 set the
    // duty is ignored and no step is low, as in 0x8F and 0xF5.
    double low;
  } cases[] = {{0x7F, 8.0 / 16}, {0x0F, 1.0 / 16}, {0x3F, 4.0 / 16}, {0x8F, 0.0}, {0xF5, 0.0}};
  for (const Case& c : cases) {
    StartDevices(NSF_DEVICE_VRC6);
    // Period 0xFFF: 4096 cycles per duty step, 16 steps in about 1615 samples.
    BusWrites({{0x9000, c.reg0}, {0x9001, 0xFF}, {0x9002, 0x8F}});
    // 16 steps of 4096 cycles are 65536 cycles, about 1615 samples at 44100 Hz, so this takes 16
    // nearly whole periods and a cut-off period hardly shifts the fraction.
    const auto v = Samples(nsf_vrc6_render, 16 * 1615);
    EXPECT_NEAR(ZeroFraction(v), c.low, 0.01) << std::hex << int(c.reg0);
    // Must hold even for 0xF5, whose volume is 5 rather than 15.
    EXPECT_GT(*std::max_element(v.begin(), v.end()), 100000);
  }
}

TEST(Vrc6, PeriodSixIsSilentAndSevenSounds) {
  StartDevices(NSF_DEVICE_VRC6);
  // 0x8F has bit 7 set, so the pulse is a constant level without low steps. That is why the
  // fraction can be exactly 0 once it sounds. The saw is enabled too, also at period 6, so the
  // first check covers both channels.
  BusWrites({{0x9000, 0x8F}, {0x9001, 6}, {0x9002, 0x80}, {0xB000, 0x20}, {0xB001, 6}, {0xB002, 0x80}});
  EXPECT_EQ(ZeroFraction(Samples(nsf_vrc6_render, 500)), 1.0);
  BusWrites({{0x9001, 7}});
  EXPECT_EQ(ZeroFraction(Samples(nsf_vrc6_render, 500)), 0.0);
  // Switches the pulse off and moves the saw to period 7, leaving the saw alone. Its climb from 0
  // includes a zero level, so the bound is loose here.
  BusWrites({{0x9002, 0x00}, {0xB001, 7}});
  EXPECT_LT(ZeroFraction(Samples(nsf_vrc6_render, 5000)), 0.5);
}

TEST(Vrc6, SawClimbsByItsRateAndRestartsAfterSixSteps) {
  StartDevices(NSF_DEVICE_VRC6);
  // Six steps of 42 reach 252, which still fits in 8 bits. Period 0xFFF makes the accumulator hold
  // each value for about 200 samples, so rendering one sample at a time misses no step.
  BusWrites({{0xB000, 42}, {0xB001, 0xFF}, {0xB002, 0x8F}});
  std::vector<uint32_t> seen;
  uint32_t last = 0;
  for (int i = 0; i < 20000 && seen.size() < 14; ++i) {
    nsf_vrc6_render();
    const auto& saw = nsf_vrc6_saw();
    // The top five bits of the accumulator are the level: 168 gives 21, and 252 gives the full 31.
    EXPECT_EQ(saw.output, nsf_from_log(nsf_to_log(int((saw.accumulator >> 3) & 31)) + 2048, 5));
    // Notes a value when it changes. The starting 0 equals last and is not recorded, so the list
    // begins with 42.
    if (saw.accumulator != last) seen.push_back(last = saw.accumulator);
  }
  const std::vector<uint32_t> expected = {42, 84, 126, 168, 210, 252, 0, 42, 84, 126, 168, 210, 252, 0};
  EXPECT_EQ(seen, expected);
}

TEST(Vrc6, WritesOutsideTheThreeRegistersChangeNothing) {
  StartDevices(NSF_DEVICE_VRC6);
  HookLog log;
  nsf_vrc6_set_write_hook(HookLog::Note, &log);
  // The low two bits of each address are 3, one past the three registers a channel has.
  BusWrites({{0xA003, 0x55}, {0xB123, 0x66}, {0x9FFF, 0x77}});
  EXPECT_EQ(log.count, 0);
  for (int ch = 0; ch < 2; ++ch)
    for (uint8_t r : nsf_vrc6_pulse(ch).regs) EXPECT_EQ(r, 0);
  for (uint8_t r : nsf_vrc6_saw().regs) EXPECT_EQ(r, 0);
  BusWrites({{0xA002, 0x81}, {0xB001, 0x12}});
  ASSERT_EQ(log.count, 2);
  // The index is four times the channel plus the register, with the saw as channel 2: 0xA002 gives
  // 4 + 2 = 6 and 0xB001 gives 8 + 1 = 9.
  EXPECT_EQ(log.all[0], std::make_pair(6u, 0x81u));
  EXPECT_EQ(log.all[1], std::make_pair(9u, 0x12u));
  // The log is a local variable, so the hook has to be removed before it goes out of scope, or a
  // later write would reach a dead object.
  nsf_vrc6_set_write_hook(nullptr, nullptr);
}

TEST(Vrc6, PulseWrittenWhileDisabledSoundsOnceEnabled) {
  StartDevices(NSF_DEVICE_VRC6);
  // 0x01 sets the high period bits but leaves the enable bit 7 clear. The later 0x81 changes just
  // that bit, so the duty and volume heard afterwards come from the write made while disabled.
  BusWrites({{0x9000, 0x7F}, {0x9001, 0x00}, {0x9002, 0x01}});
  EXPECT_EQ(ZeroFraction(Samples(nsf_vrc6_render, 1000)), 1.0);
  BusWrites({{0x9002, 0x81}});
  EXPECT_NEAR(ZeroFraction(Samples(nsf_vrc6_render, 4000)), 0.5, 0.05);
  EXPECT_EQ(nsf_vrc6_pulse(0).regs[0], 0x7F);
}

// ---- FDS -------------------------------------------------------------------------------

// A ramp in the wave table, gain set directly, the modulation halted.
void FdsRamp(uint8_t gain, uint8_t freq_low, uint8_t freq_high) {
  for (uint32_t i = 0; i < 64; ++i) nsf_fds_write(0x4040 + i, uint8_t(i));
  // Bit 7 of 0x4080 sets the gain directly instead of running the envelope, and 0x4089 = 0
  // releases the wave so that it plays. The frequency is split into a low byte and high bits, so
  // 0x00 and 0x02 mean 0x200.
  BusWrites({{0x4080, uint8_t(0x80 | gain)}, {0x4087, 0x80}, {0x4089, 0x00}, {0x4082, freq_low},
             {0x4083, freq_high}});
}

TEST(Fds, WaveFrequencyZeroOutputsZero) {
  StartDevices(NSF_DEVICE_FDS);
  FdsRamp(32, 0x00, 0x00);
  EXPECT_EQ(ZeroFraction(Samples(nsf_fds_render, 2000)), 1.0);
  // Frequency 0x40 is about 27 Hz, a period of some 1615 samples, so 2000 samples run through the
  // whole ramp.
  BusWrites({{0x4082, 0x40}});
  EXPECT_LT(ZeroFraction(Samples(nsf_fds_render, 2000)), 0.1);
}

TEST(Fds, ModulationTableTakesWritesOnlyWhileHalted) {
  StartDevices(NSF_DEVICE_FDS);
  BusWrites({{0x4087, 0x00}, {0x4088, 0x01}});
  // Kept as a reference so that the checks further down see the table and index after later
  // writes.
  const auto& s = nsf_fds_state();
  for (int32_t v : s.mod.table) EXPECT_EQ(v, NSF_FDS_MOD_RESET);
  // Each accepted write fills two neighbouring entries, so the two writes fill entries 0-3. Code 7
  // is stored as 0xFF. The index then stands at 4, which shows that the earlier ignored write did
  // not move it.
  BusWrites({{0x4087, 0x80}, {0x4088, 0x01}, {0x4088, 0x07}});
  EXPECT_EQ(s.mod.table[0], 1);
  EXPECT_EQ(s.mod.table[1], 1);
  EXPECT_EQ(s.mod.table[2], 0xFF);
  EXPECT_EQ(s.mod.table[3], 0xFF);
  EXPECT_EQ(s.mod.table[4], NSF_FDS_MOD_RESET);
  EXPECT_EQ(s.mod_write_index, 4u);
  // 32 writes wrap the index round the 64 entries.
  for (int i = 0; i < 30; ++i) BusWrites({{0x4088, 0x02}});
  EXPECT_EQ(s.mod_write_index, 0u);
}

TEST(Fds, HookHearsTheRegistersAndReadsGiveTheImage) {
  StartDevices(NSF_DEVICE_FDS);
  HookLog log;
  nsf_fds_set_write_hook(HookLog::Note, &log);
  BusWrites({{0x4040, 0x3F}, {0x407F, 0x41}, {0x4081, 0x12}, {0x408F, 0x34}, {0x4090, 0x56}});
  ASSERT_EQ(log.count, 2);  // the wave table and 0x4090 are not registers
  // The hook index is the address less 0x4080.
  EXPECT_EQ(log.all[0], std::make_pair(1u, 0x12u));
  EXPECT_EQ(log.all[1], std::make_pair(15u, 0x34u));
  EXPECT_EQ(nsf_cpu_read(0x4040), 0x3F);
  EXPECT_EQ(nsf_cpu_read(0x407F), 0x01);  // 6 bits kept
  EXPECT_EQ(nsf_cpu_read(0x4081), 0x12);
  EXPECT_EQ(nsf_cpu_read(0x408F), 0x34);
  EXPECT_EQ(nsf_cpu_read(0x4092), 0x40);
  EXPECT_EQ(nsf_cpu_read(0x409F), 0x00);
  nsf_fds_set_write_hook(nullptr, nullptr);
}

TEST(Fds, Register4083RestartsTheWaveAnd4085TheModulation) {
  StartDevices(NSF_DEVICE_FDS);
  FdsRamp(32, 0xFF, 0x03);
  // Clears the halt bit and sets modulation frequency 0xFFF, since FdsRamp left the modulation
  // halted and its position would not move.
  BusWrites({{0x4086, 0xFF}, {0x4087, 0x0F}});
  Samples(nsf_fds_render, 300);
  const auto& s = nsf_fds_state();
  // Both positions must have left 0 first, or the restart checks below would pass without a
  // restart.
  ASSERT_NE(s.wave.position, 0u);
  ASSERT_NE(s.mod.position, 0u);
  const uint32_t mod_position = s.mod.position;
  // Runs and then halts the modulation with nothing rendered in between, so any change of position
  // could come only from the writes.
  BusWrites({{0x4087, 0x0F}, {0x4087, 0x8F}});
  EXPECT_EQ(s.mod.position, mod_position);
  // Bit 7 asks for the restart; the low bits repeat the high frequency bits 3, so the pitch stays
  // the same.
  BusWrites({{0x4083, 0x83}});
  EXPECT_EQ(s.wave.position, 0u);
  BusWrites({{0x4085, 0x12}});
  EXPECT_EQ(s.mod.position, 0u);
  EXPECT_EQ(s.mod.phase, 0u);
  EXPECT_EQ(s.mod_counter, 0x12u);
}

TEST(Fds, EnvelopeStopsAt31AndADirectGainAbove32SoundsAs32) {
  StartDevices(NSF_DEVICE_FDS);
  // Bit 7 clear runs the volume envelope and bit 6 makes it rise. 0x4083 = 0 leaves the envelopes
  // enabled.
  BusWrites({{0x4080, 0x40}, {0x408A, 0x01}, {0x4083, 0x00}});
  Samples(nsf_fds_render, 20000);
  EXPECT_EQ(nsf_fds_state().wave.gain, 31u);
  BusWrites({{0x4080, 0xBF}});
  EXPECT_EQ(nsf_fds_state().wave.gain, 63u);
  // The gain reads back in the low six bits with bit 6 set: 63 | 0x40 = 0x7F.
  EXPECT_EQ(nsf_cpu_read(0x4090), 0x7F);

  std::vector<int32_t> out[2];
  const uint8_t gains[2] = {32, 63};
  for (int i = 0; i < 2; ++i) {
    // Both runs have to begin from the same wave position and filter state to be comparable sample
    // by sample.
    Restart();
    FdsRamp(gains[i], 0x00, 0x02);
    out[i] = Samples(nsf_fds_render, 3000);
  }
  EXPECT_EQ(out[0], out[1]);
  // Two silent runs would also be equal, so this makes sure there was sound.
  EXPECT_GT(*std::max_element(out[0].begin(), out[0].end()), 10000);
}

TEST(Fds, LowPassDivisorFollowsTheRate) {
  // The divisors fit rate * 16 / 44100 with a minimum of 4: 48000 gives 17.4 and becomes 17, while
  // 8000 gives 2.9 and is raised to 4.
  for (auto [rate, divisor] : {std::pair{44100u, 16}, {11025u, 4}, {8000u, 4}, {48000u, 17}}) {
    StartDevices(NSF_DEVICE_FDS, rate);
    EXPECT_EQ(nsf_fds_state().lowpass_divisor, divisor) << rate;
  }
}

TEST(Fds, OutputTableByRealMode) {
  struct Case {
    int mode;
    // Bit 1 of the mode picks the table; bit 0 makes no difference to these two entries.
    int32_t first, last;
  } cases[] = {{0, -239, 202}, {2, 239, -235}, {3, 239, -235}, {1, -239, 202}};
  StartDevices(NSF_DEVICE_FDS);
  for (const Case& c : cases) {
    nsf_fds_set_real_mode(c.mode);
    Restart();
    EXPECT_EQ(nsf_fds_state().output_table[0], c.first) << c.mode;
    EXPECT_EQ(nsf_fds_state().output_table[63], c.last) << c.mode;
  }
  nsf_fds_set_real_mode(NSF_FDS_REAL_MODE_DEFAULT);
}

TEST(Fds, WriteEnabledWaveHoldsItsSample) {
  StartDevices(NSF_DEVICE_FDS);
  nsf_fds_set_real_mode(2);  // no filter: the held sample shows as it is
  FdsRamp(32, 0x00, 0x02);
  Samples(nsf_fds_render, 100);
  BusWrites({{0x4089, 0x80}});
  const uint32_t position = nsf_fds_state().wave.position;
  const auto v = Samples(nsf_fds_render, 500);
  EXPECT_EQ(nsf_fds_state().wave.position, position);
  EXPECT_EQ(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  nsf_fds_set_real_mode(NSF_FDS_REAL_MODE_DEFAULT);
}

// ---- VRC7 ------------------------------------------------------------------------------

TEST(Vrc7, MaskAlwaysKeepsTheCoresUpperChannelsMuted) {
  StartDevices(NSF_DEVICE_VRC7);
  ASSERT_NE(nsf_vrc7_core(), nullptr);
  nsf_vrc7_set_mute_mask(0);
  // The chip has six channels, so bits 6-13 of the core's mask stay set whatever the caller
  // passes, and the caller's bits are added to them.
  EXPECT_EQ(nsf_vrc7_core()->mute_mask, 0x3FC0u);
  nsf_vrc7_set_mute_mask(1);
  EXPECT_EQ(nsf_vrc7_core()->mute_mask, 0x3FC1u);
  EXPECT_EQ(nsf_vrc7_core()->variant, YM2413_VARIANT_VRC7);
}

TEST(Vrc7, OnlyTheTwoPortAddressesReachTheCore) {
  StartDevices(NSF_DEVICE_VRC7);
  HookLog log;
  nsf_vrc7_set_write_hook(HookLog::Note, &log);
  // If 0x9011 selected, the address would end as 0x20; if 0x9031 wrote, the volume would be 0x55.
  // Selecting a register is not reported to the hook, which hears data writes with the register
  // selected before.
  BusWrites({{0x9010, 0x30}, {0x9011, 0x20}, {0x9031, 0x55}});
  EXPECT_EQ(nsf_vrc7_core()->address, 0x30);
  EXPECT_EQ(log.count, 0);
  EXPECT_EQ(nsf_vrc7_core()->inst_volume[0], 0);
  BusWrites({{0x9030, 0x1F}});
  EXPECT_EQ(nsf_vrc7_core()->inst_volume[0], 0x1F);
  ASSERT_EQ(log.count, 1);
  EXPECT_EQ(log.all[0], std::make_pair(0x30u, 0x1Fu));
  nsf_vrc7_set_write_hook(nullptr, nullptr);
}

TEST(Vrc7, SampleIsTheCoresScaledBy512TimesTheGain) {
  StartDevices(NSF_DEVICE_VRC7);
  EXPECT_DOUBLE_EQ(nsf_vrc7_gain(), 2.125);  // volume value 0: vrc7_mix 256
  // A second core with the same clock, rate, mask and writes, advanced one sample for each
  // rendered one, so it supplies the exact expected value.
  ym2413_state* twin = ym2413_init(NSF_VRC7_CLOCK, 44100, YM2413_VARIANT_VRC7);
  ym2413_set_mute_mask(twin, NSF_VRC7_FIXED_MUTE);
  // Two channels with their keys on. For channel 0, 0x20 and 0x19 mean fnum 0x120 in block 4: 0x19
  // is key 0x10, block 4 << 1 and the ninth fnum bit.
  const std::pair<uint8_t, uint8_t> writes[] = {{0x30, 0x30}, {0x10, 0x20}, {0x20, 0x19}, {0x31, 0x70}, {0x11, 0x80}, {0x21, 0x17}};
  for (auto [reg, value] : writes) {
    BusWrites({{0x9010, reg}, {0x9030, value}});
    ym2413_write(twin, 0, reg);
    ym2413_write(twin, 1, value);
  }
  int32_t peak = 0;
  for (int i = 0; i < 4000; ++i) {
    int32_t v = 0;
    ym2413_update(twin, &v, 1);
    const int32_t s = nsf_vrc7_render();
    // The product is cut to an integer, not rounded. A core sample of 1 gives 512 * 2.125 = 1088.
    ASSERT_EQ(s, int32_t(double(v * 512) * 2.125)) << i;
    peak = std::max(peak, s);
  }
  EXPECT_GT(peak, 100000);
  ym2413_shutdown(twin);
}

TEST(Vrc7, CoreIsMadeAgainWhenTheOutputRateChanges) {
  StartDevices(NSF_DEVICE_VRC7);
  EXPECT_EQ(nsf_vrc7_core()->rate, 44100);
  nsf_set_frequency(22050);
  Restart();
  ASSERT_NE(nsf_vrc7_core(), nullptr);
  EXPECT_EQ(nsf_vrc7_core()->rate, 22050);
  // A new core needs the fixed mask applied again, or its upper channels could sound.
  EXPECT_EQ(nsf_vrc7_core()->mute_mask, NSF_VRC7_FIXED_MUTE);
  nsf_set_frequency(44100);
}

TEST(Vrc7, LoadingAnotherImageFreesTheCore) {
  StartDevices(NSF_DEVICE_VRC7);
  const int live = ym2413_instance_count();
  StartDevices(NSF_DEVICE_VRC6);
  EXPECT_EQ(nsf_vrc7_core(), nullptr);
  // A null pointer alone would not show that the core was released; the library's own count does.
  EXPECT_EQ(ym2413_instance_count(), live - 1);
}

// ---- Sunsoft 5B --------------------------------------------------------------------------

TEST(Sunsoft5b, AnyAddressOfTheTwoPagesSelectsAndWrites) {
  StartDevices(NSF_DEVICE_SUNSOFT5B);
  HookLog log;
  nsf_sunsoft5b_set_write_hook(HookLog::Note, &log);
  // The low four bits of the selected value choose the register: 0x1B selects 11.
  BusWrites({{0xC123, 0x1B}, {0xE456, 0x77}});
  EXPECT_EQ(nsf_sunsoft5b_registers()[11], 0x77);
  EXPECT_EQ(nsf_sunsoft5b_core()->regs[11], 0x77);
  ASSERT_EQ(log.count, 1);
  EXPECT_EQ(log.all[0], std::make_pair(11u, 0x77u));
  nsf_sunsoft5b_set_write_hook(nullptr, nullptr);
}

TEST(Sunsoft5b, FullLevelChannelsAndMuting) {
  StartDevices(NSF_DEVICE_SUNSOFT5B);
  // Tones and noise off: each channel plays its level as a constant.
  BusWrites({{0xC000, 7}, {0xE000, 0x3F}, {0xC000, 8}, {0xE000, 0x0F}, {0xC000, 9}, {0xE000, 0x0F},
             {0xC000, 10}, {0xE000, 0x0F}});
  // Three channels at 0x7FFF, scaled by 128 and then by 190/256, make 9338595.
  const int32_t full = int32_t(double(3 * 0x7FFF * 128) * 190.0 / 256.0);
  for (int32_t s : Samples(nsf_sunsoft5b_render, 50)) EXPECT_EQ(s, full);
  // Bit 1 mutes channel B. The write that follows still reaches its register, but the output stays
  // at the sum of the other two channels.
  nsf_sunsoft5b_set_mute_mask(2);
  BusWrites({{0xC000, 9}, {0xE000, 0x0A}});
  EXPECT_EQ(nsf_sunsoft5b_registers()[9], 0x0A);
  const int32_t without_b = int32_t(double(2 * 0x7FFF * 128) * 190.0 / 256.0);
  for (int32_t s : Samples(nsf_sunsoft5b_render, 50)) EXPECT_EQ(s, without_b);
}

// ---- MMC5 ------------------------------------------------------------------------------

TEST(Mmc5, TimerPeriodSixIsSilentAndSevenSounds) {
  StartDevices(NSF_DEVICE_MMC5);
  BusWrites({{0x5015, 0x01}, {0x5000, 0xBF}, {0x5002, 6}, {0x5003, 0x00}});
  EXPECT_EQ(ZeroFraction(Samples(nsf_mmc5_render, 500)), 1.0);
  BusWrites({{0x5002, 7}});
  EXPECT_LT(ZeroFraction(Samples(nsf_mmc5_render, 500)), 0.1);
}

TEST(Mmc5, PeriodWriteWhileDisabledKeepsTheDutyPosition) {
  StartDevices(NSF_DEVICE_MMC5);
  BusWrites({{0x5015, 0x01}, {0x5000, 0xBF}, {0x5002, 0xFF}, {0x5003, 0x07}});
  Samples(nsf_mmc5_render, 250);  // a duty step is about 101 samples
  const auto& sq = nsf_mmc5_square(0);
  const uint8_t position = sq.duty_position;
  ASSERT_NE(position, 0);
  // With the square disabled, 0x03 still changes the high timer bits, and with 0xFF in the low
  // byte the timer becomes 0x3FF. The next render turns it into the period. The same write with
  // the square enabled also sends the duty back to 0.
  BusWrites({{0x5015, 0x00}, {0x5003, 0x03}});
  nsf_mmc5_render();
  EXPECT_EQ(sq.period_step, int64_t(0x3FF + 1) * 0x20000);
  EXPECT_EQ(sq.duty_position, position);
  BusWrites({{0x5015, 0x01}, {0x5003, 0x03}});
  nsf_mmc5_render();
  EXPECT_EQ(sq.duty_position, 0);
}

TEST(Mmc5, DutyTwoAtFullVolumeIsSymmetric) {
  StartDevices(NSF_DEVICE_MMC5);
  BusWrites({{0x5015, 0x01}, {0x5000, 0xBF}, {0x5002, 0xFF}, {0x5003, 0x07}});
  // Eight duty steps of 4096 cycles: 32768 cycles a period.
  const auto v = Samples(nsf_mmc5_render, int(std::lround(8.0 * 32768 * 44100 / 1789772.5)));
  const int32_t hi = *std::max_element(v.begin(), v.end());
  const int32_t lo = *std::min_element(v.begin(), v.end());
  EXPECT_EQ(hi, -lo);
  const auto positive = std::count_if(v.begin(), v.end(), [&](int32_t s) { return s == hi; });
  const auto negative = std::count_if(v.begin(), v.end(), [&](int32_t s) { return s == lo; });
  EXPECT_NEAR(double(positive) / double(negative), 1.0, 0.02);
}

TEST(Mmc5, PcmRegisterAndReadMode) {
  StartDevices(NSF_DEVICE_MMC5);
  HookLog log;
  nsf_mmc5_set_write_hook(HookLog::Note, &log);
  // The value is kept relative to 0x80, so 0x90 becomes 0x10. A written 0 is ignored and does not
  // reach the hook.
  BusWrites({{0x5011, 0x90}, {0x5011, 0x00}});
  EXPECT_EQ(nsf_mmc5_pcm_value(), 0x10);
  EXPECT_EQ(log.count, 1);
  // Bit 0 turns on read mode.
  BusWrites({{0x5010, 0x81}});
  EXPECT_TRUE(nsf_mmc5_read_mode());
  BusWrites({{0x5011, 0x20}});  // ignored in read mode
  EXPECT_EQ(nsf_mmc5_pcm_value(), 0x10);
  // The program's ROM reads are the samples: 0x8000 holds 0x60, 0x8001 is 0.
  nsf_cpu_read(0x8000);
  EXPECT_EQ(nsf_mmc5_pcm_value(), 0x60 - 128);
  nsf_cpu_read(0xC000);  // outside 0x8000-0xBFFF
  EXPECT_TRUE(nsf_mmc5_read_mode());
  // A zero byte is not taken as a sample: it ends read mode and raises bit 7 of 0x5010. Reading
  // 0x5010 clears that bit, so the second read below gives 0.
  nsf_cpu_read(0x8001);
  EXPECT_FALSE(nsf_mmc5_read_mode());
  EXPECT_EQ(nsf_cpu_read(0x5010), 0x80);
  EXPECT_EQ(nsf_cpu_read(0x5010), 0x00);
  EXPECT_EQ(log.all.back(), std::make_pair(8u, 0u));
  nsf_mmc5_set_write_hook(nullptr, nullptr);
}

TEST(Mmc5, MultiplierAndExtraRam) {
  StartDevices(NSF_DEVICE_MMC5);
  BusWrites({{0x5205, 0x12}, {0x5206, 0x34}});
  // 0x12 * 0x34 = 0x3A8, low byte at 0x5205 and high byte at 0x5206.
  EXPECT_EQ(nsf_cpu_read(0x5205), 0xA8);
  EXPECT_EQ(nsf_cpu_read(0x5206), 0x03);
  BusWrites({{0x5C10, 0x5A}, {0x5FEF, 0xA5}});
  EXPECT_EQ(nsf_cpu_read(0x5C10), 0x5A);
  EXPECT_EQ(nsf_cpu_read(0x5FEF), 0xA5);
  EXPECT_EQ(nsf_mmc5_ram_read(0x5C10 + 0x400), 0x5A);  // the same low 10 bits
  EXPECT_EQ(nsf_cpu_read(0x5FF0), 0x00);  // past the RAM window
  // Both keep their contents across a song start.
  Restart();
  EXPECT_EQ(nsf_cpu_read(0x5C10), 0x5A);
  EXPECT_EQ(nsf_cpu_read(0x5205), 0xA8);
}

// ---- N163 ------------------------------------------------------------------------------

TEST(N163, AddressPortAutoIncrementsOnlyWithBit7) {
  StartDevices(NSF_DEVICE_N163);
  BusWrites({{0xF800, 0x80}, {0x4800, 0x11}, {0x4800, 0x22}, {0x4800, 0x33}});
  EXPECT_EQ(nsf_n163_ram()[0], 0x11);
  EXPECT_EQ(nsf_n163_ram()[1], 0x22);
  EXPECT_EQ(nsf_n163_ram()[2], 0x33);
  BusWrites({{0xF123, 0x00}});  // any address of the page
  // Bit 7 of the address is clear, so two reads return the same byte.
  EXPECT_EQ(nsf_cpu_read(0x4800), 0x11);
  EXPECT_EQ(nsf_cpu_read(0x4800), 0x11);
  BusWrites({{0xF800, 0xFF}, {0x4800, 0x44}, {0x4800, 0x55}});  // wraps at 128
  EXPECT_EQ(nsf_n163_ram()[0x7F], 0x44);
  EXPECT_EQ(nsf_n163_ram()[0x00], 0x55);
}

TEST(N163, ModeOnePicksMultiplexingOnlyWithEightChannels) {
  StartDevices(NSF_DEVICE_N163);
  EXPECT_EQ(nsf_n163_active_channels(), 8);
  EXPECT_EQ(nsf_n163_render_mode(), 3);
  // Bits 4-6 of RAM 0x7F hold the channel count less one: 0x30 gives 3 + 1 = 4. Until this write a
  // started song has eight channels active.
  BusWrites({{0xF800, 0x7F}, {0x4800, 0x30}});
  EXPECT_EQ(nsf_n163_active_channels(), 4);
  EXPECT_EQ(nsf_n163_render_mode(), 2);
}

TEST(N163, WaveLengthByRealMode) {
  struct Case {
    int mode;
    uint8_t reg4;
    // Mode 1 takes 256 less the upper six bits of reg4: 256 - 0xF8 = 8. With bit 7 in the mode it
    // is 32 less bits 2-4: 32 - 0x1C = 4. Zero gives the longest wave in both.
    uint32_t samples;
  } cases[] = {{1, 0xF8, 8}, {1, 0x00, 256}, {0x81, 0x1C, 4}, {0x81, 0x00, 32}};
  for (const Case& c : cases) {
    nsf_n163_set_real_mode(c.mode);
    StartDevices(NSF_DEVICE_N163);
    // Channel 7 has its registers at 0x78-0x7F, so 0x7C is its register 4.
    BusWrites({{0xF800, 0x7C}, {0x4800, c.reg4}});
    nsf_n163_render();
    // Lengths and positions carry 18 fraction bits. The render before this check brings the length
    // up to date with the register.
    EXPECT_EQ(nsf_n163_channel(7).wave_length, c.samples << 18) << c.mode << " " << int(c.reg4);
  }
  nsf_n163_set_real_mode(NSF_N163_REAL_MODE_DEFAULT);
}

TEST(N163, OldBehaviourLeavesThePositionToTheChip) {
  for (int mode : {1, 0x81}) {
    nsf_n163_set_real_mode(mode);
    StartDevices(NSF_DEVICE_N163);
    BusWrites({{0xF800, 0x7D}, {0x4800, 0x03}});  // register 5 of channel 7: sample 3
    // In mode 1 the write moves the position to sample 3, stored as 3 << 18; with bit 7 in the
    // mode the position stays at 0.
    EXPECT_EQ(nsf_n163_channel(7).position, mode == 1 ? 3u << 18 : 0u) << mode;
  }
  nsf_n163_set_real_mode(NSF_N163_REAL_MODE_DEFAULT);
}

// One active channel (7) playing a 16-sample wave of one byte value.
int32_t N163Level(uint8_t sample_byte) {
  StartDevices(NSF_DEVICE_N163);
  std::vector<std::pair<uint16_t, uint8_t>> w = {{0xF800, 0x80}};
  // Both nibbles of a byte are equal in the values used, so the wave is flat and the level does
  // not depend on the position reached.
  for (int i = 0; i < 8; ++i) w.push_back({0x4800, sample_byte});
  w.push_back({0xF800, 0xF8});
  // Frequency 0x1000, length 256 - 0xF0 = 16 samples, wave address 0. The last byte holds volume
  // 15 and a channel count field of 0, which means one channel.
  for (uint8_t b : {0x00, 0, 0x10, 0, 0xF0, 0, 0x00, 0x0F}) w.push_back({0x4800, b});
  BusWrites(w);
  nsf_n163_render();
  // The first sample is dropped and the sign removed, so this is the distance from the middle.
  return std::abs(nsf_n163_render());
}

TEST(N163, NibbleEightIsTheMiddleOfTheScale) {
  const int32_t middle = N163Level(0x88);
  const int32_t low = N163Level(0x00);
  EXPECT_GT(low, 100000);
  // Nibbles are measured from 8, so 0x88 should give almost nothing while 0x00 lies far from the
  // middle.
  EXPECT_LT(middle, low / 1000);
}

}  // namespace
