// The NES APU: register recipes and what the channels do with them, the
// status register, reset, and the mix's gains.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "players/nesgb/apu/channels.h"
#include "players/nesgb/apu/nes_apu.h"
#include "players/nesgb/cpu/nsf_cpu.h"
#include "tests/players/nesgb/nsf_image.h"

namespace {

using nesapu::apu;

// An image whose routines touch nothing, so the APU is as its reset left it.
void StartQuiet(int apu_type = 0, int real_dac = 0) {
  // Init is at 0x8000 and play at 0x8080, and both return at once, so no register write comes from
  // the image. An ASSERT here leaves only this helper; the calling test carries on after a failed
  // load.
  nsftest::NsfImage image;
  image.at(0x8000, {nsftest::RTS}).at(0x8080, {nsftest::RTS});
  ASSERT_EQ(nsftest::Start(image, 1, 44100, apu_type, real_dac), NSF_LOAD_OK);
}

// The renderer advances the channel it is given, so a second call continues where the first
// stopped instead of repeating it. The false passed each time leaves the channel unmuted.
template <class Channel>
std::vector<int32_t> Samples(int32_t (*render)(Channel&, bool), Channel& c, int n) {
  std::vector<int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(render(c, false));
  return out;
}
std::vector<int32_t> Pulse1(int n) { return Samples(nesapu::render_pulse, apu.pulse[0], n); }
std::vector<int32_t> Triangle(int n) { return Samples(nesapu::render_triangle, apu.triangle, n); }

// An empty vector counts as silent.
bool AllZero(const std::vector<int32_t>& v) {
  for (int32_t s : v) {
    if (s != 0) return false;
  }
  return true;
}
// Counts non-zero samples, which equals the duty only at a constant, non-zero volume. With period
// 0x31F a full duty cycle is 1024 sub-steps, about 315 samples, so 20000 samples hold some 63
// cycles and the cut-off last one stays well inside the 0.03 tolerance. The vector must not be
// empty, or this divides zero by zero.
double HighFraction(const std::vector<int32_t>& v) {
  int high = 0;
  for (int32_t s : v) high += s != 0;
  return double(high) / double(v.size());
}
// Gives the index of the first audible sample, or -1 for silence, which cannot be mistaken for a
// sound at sample 0.
int FirstNonZero(const std::vector<int32_t>& v) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != 0) return int(i);
  }
  return -1;
}

// Shared by the recipes that trace sample fetches, so each clears it before it starts its sample.
std::vector<uint32_t> dma_addresses;
uint8_t log_dma(uint32_t address) {
  dma_addresses.push_back(address);
  return 0x55;
}

// The model and DAC setting go into the load, the writes follow in their listed order, and the
// check runs last on the state they leave. A check may make further writes of its own.
struct Recipe {
  const char* name;
  int model;
  int real_dac;
  std::vector<std::pair<uint32_t, uint8_t>> writes;
  std::function<void()> check;
};

TEST(NsfApu, RegisterRecipes) {
  // Pulse 1 at constant volume 15, 50 % duty, length halted.
  const std::vector<std::pair<uint32_t, uint8_t>> pulse = {{0x4015, 0x01}, {0x4000, 0xBF}};
  // The first list is taken by value, so the shared pulse setup stays unchanged. Its writes come
  // first because 0x4015 must enable the channel before 0x4003 can load a length.
  auto with = [](std::vector<std::pair<uint32_t, uint8_t>> a, std::vector<std::pair<uint32_t, uint8_t>> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The sweep recipes use period 0x44C = 1100. With shift 0 and no negate the sweep's target is
  // 1100 + 1100 = 2200, above 2047, which silences the pulse even with the sweep disabled; negate
  // keeps the target in range.
  const Recipe recipes[] = {
      {"pulse period 7 is silent", 0, 0, with(pulse, {{0x4002, 7}, {0x4003, 0}}),
       [] { EXPECT_TRUE(AllZero(Pulse1(200))); }},
      {"pulse period 8 sounds", 0, 0, with(pulse, {{0x4002, 8}, {0x4003, 0}}),
       [] { EXPECT_FALSE(AllZero(Pulse1(200))); }},
      {"pulse period 2048 is silent", 0, 0, with(pulse, {{0x4001, 0x08}, {0x4002, 0}, {0x4003, 0}}),
       [] {
         // The registers hold eleven bits of period, 2047 at most, so the field is set directly.
         // Negate is on in this recipe so that the sweep's target is not what causes the silence.
         apu.pulse[0].period = 2048;  // only a sweep gets there
         EXPECT_TRUE(AllZero(Pulse1(200)));
       }},
      {"period 1100 with shift 0 is silent with the sweep off", 0, 0,
       with(pulse, {{0x4001, 0x00}, {0x4002, 0x4C}, {0x4003, 0x04}}),
       [] { EXPECT_TRUE(AllZero(Pulse1(200))); }},
      {"period 1100 with negate sounds", 0, 0, with(pulse, {{0x4001, 0x08}, {0x4002, 0x4C}, {0x4003, 0x04}}),
       [] { EXPECT_FALSE(AllZero(Pulse1(200))); }},
      // Duty 0 is high at step 3: 80 + 128 + 128 sub-steps of 800/64 cycles
      // after the write, sample 103 at 3.2467 sub-steps a sample (118 with
      // full-length first step).
      {"0x4003 restarts the duty at sub-step 48", 0, 0,
       {{0x4015, 0x01}, {0x4000, 0x3F}, {0x4002, 0x1F}, {0x4003, 0x03}},
       [] {
         EXPECT_EQ(FirstNonZero(Pulse1(200)), 103);
         nsf_apu_write(0x4003, 0x03);
         EXPECT_EQ(apu.pulse[0].duty_position, 0);
         EXPECT_NEAR(FirstNonZero(Pulse1(200)), 103, 1);  // the timer's phase runs on
       }},
      {"model 0 duty 1 is 25 %", 0, 0, {{0x4015, 0x01}, {0x4000, 0x7F}, {0x4002, 0x1F}, {0x4003, 0x03}},
       [] { EXPECT_NEAR(HighFraction(Pulse1(20000)), 0.25, 0.03); }},
      {"model 0 duty 2 is 50 %", 0, 0, {{0x4015, 0x01}, {0x4000, 0xBF}, {0x4002, 0x1F}, {0x4003, 0x03}},
       [] { EXPECT_NEAR(HighFraction(Pulse1(20000)), 0.50, 0.03); }},
      {"model 1 duty 1 plays row 5 (four high steps)", 1, 0,
       {{0x4015, 0x01}, {0x4000, 0x7F}, {0x4002, 0x1F}, {0x4003, 0x03}},
       [] { EXPECT_NEAR(HighFraction(Pulse1(20000)), 0.50, 0.03); }},
      {"model 1 duty 2 plays row 6 (two high steps)", 1, 0,
       {{0x4015, 0x01}, {0x4000, 0xBF}, {0x4002, 0x1F}, {0x4003, 0x03}},
       [] { EXPECT_NEAR(HighFraction(Pulse1(20000)), 0.25, 0.03); }},
      {"model 0 0x8F to 0x400E: short mode, slowest period", 0, 0, {{0x400E, 0x8F}},
       [] {
         EXPECT_TRUE(apu.noise.short_mode);
         // 0x8F has bit 7 set for short mode and 15 in its low four bits, the last entry of the
         // period table.
         EXPECT_EQ(apu.noise.period, 2034u);
       }},
      {"model 2 0x8F to 0x400E: long mode, period of index 14", 2, 0, {{0x400E, 0x8F}},
       [] {
         EXPECT_FALSE(apu.noise.short_mode);
         EXPECT_EQ(apu.noise.period, 1017u);
       }},
      {"model 3 plays as model 0", 3, 0, {{0x400E, 0x8F}, {0x4000, 0x7F}},
       [] {
         EXPECT_TRUE(apu.noise.short_mode);
         // 0x7F >> 6 is duty 1. Row 1 rules out model 1, which would play row 5, and the short
         // mode above rules out model 2.
         EXPECT_EQ(apu.pulse[0].duty_row, 1);
       }},
      {"triangle periods 0-2 hold 0x4000", 0, 0, {{0x4015, 0x04}, {0x4008, 0xFF}},
       [] {
         for (uint8_t period : {0, 1, 2}) {
           nsf_apu_write(0x400A, period);
           nsf_apu_write(0x400B, 0x00);
           for (int32_t s : Triangle(100)) ASSERT_EQ(s, 0x4000) << int(period);
         }
         // The high bits written as 0 in the loop still stand, so this low byte alone makes the
         // period 3, the first at which the triangle moves.
         nsf_apu_write(0x400A, 3);
         const std::vector<int32_t> t = Triangle(100);
         EXPECT_NE(t.back(), 0x4000);
       }},
      {"triangle stopped keeps its last level", 0, 0,
       {{0x4015, 0x04}, {0x4008, 0xFF}, {0x400A, 100}, {0x400B, 0x00}},
       [] {
         Triangle(37);
         nsf_apu_write(0x4015, 0x00);
         const int32_t held = Triangle(1)[0];
         for (int32_t s : Triangle(50)) ASSERT_EQ(s, held);
       }},
      {"a sample of length 0 plays 8 bits and raises the IRQ once", 0, 0,
       {{0x4010, 0x8F}, {0x4012, 0x00}, {0x4013, 0x00}},
       [] {
         NsfCpu& cpu = nsf_cpu();
         // Cleared first, so that the request found at the end can only come from this sample.
         cpu.requests = 0;
         const uint32_t cycles = cpu.cycles;
         nsf_apu_write(0x4015, 0x10);
         EXPECT_EQ(cpu.cycles, cycles + 1);  // the first byte's fetch
         EXPECT_EQ(apu.dpcm.bits_remaining, 8u);
         // 54 cycles a bit: the eighth ends in the 11th sample.
         for (int i = 0; i < 10; ++i) nesapu::render_dpcm(apu.dpcm, false);
         // Eight bits take 8 x 54 = 432 cycles. Ten samples at about 40.6 cycles each reach 406,
         // the eleventh 446.
         EXPECT_TRUE(apu.dpcm.playing);
         EXPECT_EQ(nsf_apu_read_status() & 0x10, 0x10u);
         nesapu::render_dpcm(apu.dpcm, false);
         EXPECT_FALSE(apu.dpcm.playing);
         EXPECT_EQ(cpu.cycles, cycles + 1);  // one byte in all
         EXPECT_EQ(cpu.requests, NSF_REQUEST_IRQ);
         // Reading 0x4015 returns the sample's IRQ flag in bit 7 and clears it, so the order of
         // these two reads matters. Bit 4 is already 0 because the sample has ended.
         EXPECT_EQ(nsf_apu_read(0x4015) & 0x90, 0x80);
         EXPECT_EQ(nsf_apu_read(0x4015) & 0x80, 0x00);
       }},
      {"sample addresses run 0xFFFF then 0x8000", 0, 0, {{0x4010, 0x0F}, {0x4012, 0xFF}, {0x4013, 0x04}},
       [] {
         // Two ranges are logged because the fetches pass from the top page to 0x8000. The records
         // are static and outlive this check; the empty one ends the table.
         static NsfMemoryHandler logger[] = {
             {0x8000, 0x8FFF, log_dma, nullptr, nullptr}, {0xF000, 0xFFFF, log_dma, nullptr, nullptr}, {}};
         nsf_cpu_add_read_handlers(logger);
         dma_addresses.clear();
         nsf_apu_write(0x4015, 0x10);
         while (apu.dpcm.playing) nesapu::render_dpcm(apu.dpcm, false);
         ASSERT_EQ(dma_addresses.size(), 65u);  // 16 x 4 + 1 bytes
         // The start is 0xC000 + 0xFF x 64 = 0xFFC0, which leaves 64 bytes up to 0xFFFF, so the
         // 65th fetch is the one that wraps.
         EXPECT_EQ(dma_addresses[0], 0xFFC0u);
         EXPECT_EQ(dma_addresses[63], 0xFFFFu);
         EXPECT_EQ(dma_addresses[64], 0x8000u);
         EXPECT_EQ(apu.dpcm.address, 0x8001u);
       }},
      {"a looping sample restarts at its address", 0, 0, {{0x4010, 0x4F}, {0x4012, 0x10}, {0x4013, 0x00}},
       [] {
         static NsfMemoryHandler logger[] = {{0xC000, 0xCFFF, log_dma, nullptr, nullptr}, {}};
         nsf_cpu_add_read_handlers(logger);
         dma_addresses.clear();
         nsf_apu_write(0x4015, 0x10);
         // Forty samples are about 1620 cycles and a one-byte sample lasts 432, so the byte is
         // fetched again several times.
         for (int i = 0; i < 40; ++i) nesapu::render_dpcm(apu.dpcm, false);
         ASSERT_GE(dma_addresses.size(), 3u);
         // 0xC000 + 0x10 x 64 = 0xC400, and with a length of one byte no other address may appear.
         for (uint32_t a : dma_addresses) EXPECT_EQ(a, 0xC400u);
         EXPECT_TRUE(apu.dpcm.playing);
         EXPECT_EQ(nsf_cpu().requests & NSF_REQUEST_IRQ, 0u);
       }},
      {"a 0x4017 write clocks lengths, sweeps and envelopes at once", 0, 0,
       {{0x4015, 0x09}, {0x4000, 0x1F}, {0x4001, 0x81}, {0x4002, 0x00}, {0x4003, 0x09},
        {0x400C, 0x05}, {0x400F, 0x10}},
       [] {
         // The length index is the value's top five bits: 0x09 >> 3 = 1 gives 254, and 0x10 >> 3 =
         // 2 gives 20.
         EXPECT_EQ(apu.pulse[0].length, 254u);
         EXPECT_EQ(apu.noise.length, 20u);
         // Bit 7 is clear here and set in the second write below; the lengths are clocked in both
         // cases.
         nsf_apu_write(0x4017, 0x00);
         EXPECT_EQ(apu.pulse[0].length, 253u);
         EXPECT_EQ(apu.pulse[0].period, 0x180u);  // 256 + 256 >> 1
         EXPECT_EQ(apu.noise.length, 19u);
         EXPECT_EQ(apu.noise.envelope.divider, 5);  // 6, clocked once
         nsf_apu_write(0x4017, 0x80);
         EXPECT_EQ(apu.pulse[0].length, 252u);
         EXPECT_EQ(apu.frame_mode, 1u);
       }},
      {"nesrealdac: the sample DAC at 127 scales the triangle by 190/455", 0, 1,
       {{0x4011, 0x7F}, {0x4015, 0x04}, {0x4008, 0xFF}, {0x400A, 0x00}, {0x400B, 0x00}},
       [] {
         nesapu::render_dpcm(apu.dpcm, false);
         // Period 0 holds the triangle at 0x4000, so the output shows the gain directly: 16384 x
         // 190 / 455 = 6841 in integer division.
         EXPECT_EQ(nesapu::render_triangle(apu.triangle, false), 0x4000 * 190 / 455);
         nsf_apu_set_real_dac(0);
         nesapu::render_dpcm(apu.dpcm, false);
         EXPECT_EQ(nesapu::render_triangle(apu.triangle, false), 0x4000);
       }},
  };
  for (const Recipe& r : recipes) {
    SCOPED_TRACE(r.name);
    // Each recipe starts from a fresh load, so register state does not pass from one to the next.
    StartQuiet(r.model, r.real_dac);
    for (auto [address, value] : r.writes) nsf_cpu_write(address, value);
    r.check();
  }
}

TEST(NsfApu, ReadsOtherThanStatusGive0x40) {
  StartQuiet();
  for (uint32_t address = 0x4000; address <= 0x4017; ++address) {
    // 0x4015 is left out because reading it here would use up the frame flag that is checked next.
    if (address != 0x4015) {
      EXPECT_EQ(nsf_cpu_read(address), 0x40) << std::hex << address;
    }
  }
  // The status shows the frame flag of the last play period once.
  EXPECT_EQ(nsf_cpu_read(0x4015), 0x40);
  EXPECT_EQ(nsf_cpu_read(0x4015), 0x00);
  nsf_cpu_write(0x4015, 0x0F);
  nsf_cpu_write(0x4003, 0x08);
  nsf_cpu_write(0x400B, 0x08);
  // All four tone channels are enabled, but only pulse 1 and the triangle were given a length,
  // hence bits 0 and 2.
  EXPECT_EQ(nsf_apu_read_status(), 0x05u);
}

std::vector<std::pair<uint32_t, uint32_t>> hooked;
void hook(uint32_t index, uint32_t value, void* user) {
  EXPECT_EQ(user, &hooked);
  hooked.emplace_back(index, value);
}

TEST(NsfApu, ResetWritesEveryRegisterThroughTheHook) {
  StartQuiet();
  // Installed after the load, so that only the explicit reset below is recorded.
  nsf_apu_set_write_hook(hook, &hooked);
  hooked.clear();
  nsf_apu_reset();
  // Removed before the first ASSERT, which could otherwise end the test with the hook still
  // installed.
  nsf_apu_set_write_hook(nullptr, nullptr);
  ASSERT_EQ(hooked.size(), 25u);
  for (uint32_t i = 0; i < 24; ++i) {
    // The hook receives the register's offset from 0x4000, not its address.
    EXPECT_EQ(hooked[i], std::make_pair(i, i == 0x10 ? 0x10u : 0u));
  }
  EXPECT_EQ(hooked[24], std::make_pair(0x15u, 0x0Fu));
  // The tone channels are on (their lengths are 0), the sample channel is not.
  EXPECT_TRUE(apu.pulse[0].enable && apu.pulse[1].enable && apu.triangle.enable && apu.noise.enable);
  EXPECT_FALSE(apu.dpcm.playing);
  EXPECT_EQ(apu.noise.shift_register, 0x8000);
  EXPECT_EQ(apu.triangle.sequence, 8u);
}

TEST(NsfApu, MuteSilencesAChannelThatKeepsRunning) {
  StartQuiet();
  for (auto [a, v] : std::vector<std::pair<uint32_t, uint8_t>>{{0x4015, 0x01}, {0x4000, 0xBF}, {0x4002, 0x1F}, {0x4003, 0x03}}) {
    nsf_cpu_write(a, v);
  }
  std::vector<int32_t> muted;
  for (int i = 0; i < 50; ++i) muted.push_back(nesapu::render_pulse(apu.pulse[0], true));
  EXPECT_TRUE(AllZero(muted));
  // Fifty samples are about 162 sub-steps, past the 80 of the first duty step, so the position
  // must have moved although the output was muted.
  EXPECT_NE(apu.pulse[0].duty_position, 0);
}

TEST(NsfApu, MixingLevelsBelowTheirFloorAreSilent) {
  struct Case {
    int apu_mix, dpcm_mix;
    bool tone_heard, sample_heard;
  };
  const Case cases[] = {
      {256, 256, true, true}, {49, 97, true, true}, {48, 96, false, false}, {40, 50, false, false},
      {0, 256, false, true},
  };
  const int32_t silent = -0x60000 * 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.apu_mix << " " << c.dpcm_mix);
    StartQuiet();
    for (auto [a, v] : std::vector<std::pair<uint32_t, uint8_t>>{
             {0x4015, 0x01}, {0x4000, 0xBF}, {0x4002, 0x1F}, {0x4003, 0x03}}) {
      nsf_cpu_write(a, v);
    }
    // The volume word holds attenuations, 256 minus the level: tones in the upper half, samples in
    // the lower. Levels 49 and 97 become 207 << 16 | 159. The remaining volumes are
    // zero-initialized.
    const NsfVolumes volumes = {{(uint32_t(256 - c.apu_mix) << 16) | (uint32_t(256 - c.dpcm_mix) & 0xFFFF)}};
    nsf_set_volumes(&volumes);

    // With the sample channel muted, a departure from the silent level can only come from the
    // pulse.
    nsf_apu_set_mute_mask(NSF_APU_MUTE_DPCM);
    bool heard = false;
    for (int i = 0; i < 200; ++i) {
      const int32_t s = nsf_apu_render();
      ASSERT_GE(s, silent);
      heard |= s != silent;
    }
    EXPECT_EQ(heard, c.tone_heard);

    // The inverted mask leaves only the sample channel. 0x4011 sets its level directly, so one
    // render is enough and no sample has to play.
    nsf_apu_set_mute_mask(~NSF_APU_MUTE_DPCM);
    nsf_cpu_write(0x4011, 0x7F);
    EXPECT_EQ(nsf_apu_render() != silent, c.sample_heard);
    nsf_apu_set_mute_mask(0);
  }
}

}  // namespace
