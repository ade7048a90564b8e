#include "classic/sound/ymf278b.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "tests/classic/sound/ymf278b/wave_rom.h"

using namespace opl4test;

namespace {

// The rate the next Core starts at.
int output_rate = 44100;
void SetOutputRate(int rate) { output_rate = rate; }

// A started core instance on a wave ROM, enabled unless told otherwise.
class Core {
 public:
  explicit Core(WaveRom& rom, bool enable = true, ymf278b_memory_write_fn w = nullptr, ymf278b_memory_read_fn r = nullptr) {
    chip_start_context(output_rate);
    chip_region_set(0, rom.bytes.data(), rom.bytes.size());
    chip_set_index(CHIP_TYPE_YMF278B);
    const ymf278b_start_config config{0, 0, w, r};
    chip = static_cast<ymf278b_chip_state*>(ymf278b_start(0, 33868800, &config));
    if (enable) Enable();
  }
  ~Core() { chip_mem_release_all(CHIP_TYPE_YMF278B, chip); }
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // FM high-bank register 5 with NEW and NEW2 (the OPL4 enable).
  void Enable(int value = 0x03) {
    ymf278b_write_control_b(chip, 5);
    ymf278b_write_data_b(chip, uint8_t(value));
  }
  void W(int reg, int v) {
    ymf278b_write_control_c(chip, uint8_t(reg));
    ymf278b_write_data_c(chip, uint8_t(v));
  }
  uint8_t R(int reg) {
    ymf278b_write_control_c(chip, uint8_t(reg));
    return ymf278b_read_data(chip);
  }
  // Slot s plays wave w at octave o, F-number f, key on.
  void Play(int s, int w, int octave, int f, int pan = 0, int tl = 0) {
    W(0x20 + s, ((f & 0x7F) << 1) | ((w >> 8) & 1));
    W(0x38 + s, ((octave & 0x0F) << 4) | (f >> 7));
    W(0x08 + s, w & 0xFF);
    W(0x50 + s, tl << 1);
    W(0x68 + s, 0x80 | pan);
  }
  struct Out {
    std::vector<int32_t> left, right;
  };
  Out Render(int frames) {
    Out o{std::vector<int32_t>(size_t(frames), 0x1234567), std::vector<int32_t>(size_t(frames), 0x1234567)};
    int32_t* p[2] = {o.left.data(), o.right.data()};
    ymf278b_update(chip, 0, p, frames);
    return o;
  }
  ymf278b_slot_state& Slot(int s) { return chip->slots[s]; }

  ymf278b_chip_state* chip = nullptr;
};

// Output of one sample at full level, centre pan, mix level 0.
int32_t FullLevel(int32_t sample) { return int32_t((int64_t(46340 >> 1) * ((int64_t(sample) * 65536) >> 17)) >> 16); }

struct Ymf278bCore : ::testing::Test {
  void SetUp() override { SetOutputRate(44100); }
};

TEST_F(Ymf278bCore, NothingRespondsUntilTheOpl4EnableIsSet) {
  WaveRom rom;
  Core core(rom, false);
  core.W(0xF9, 0x3F);
  core.W(0x02, 0x1F);
  EXPECT_EQ(core.chip->pcm_mix_right, 0);
  EXPECT_EQ(core.R(0x02), 0);
  core.Enable(0x01);  // NEW alone is not enough
  core.W(0xF9, 0x3F);
  EXPECT_EQ(core.chip->pcm_mix_right, 0);
  core.Enable(0x03);
  core.W(0xF9, 0x3F);
  EXPECT_EQ(core.chip->pcm_mix_left, 7);
  EXPECT_EQ(core.chip->pcm_mix_right, 7);
  // Register 2 reads its low five bits with 001 above them.
  core.W(0x02, 0xFF);
  EXPECT_EQ(core.R(0x02), 0x3F);
  core.W(0x02, 0x05);
  EXPECT_EQ(core.R(0x02), 0x25);
  EXPECT_EQ(core.chip->header_bank, 1);
  EXPECT_EQ(core.chip->memory_mode, 1);
  // A write to FM high-bank register 4 is no enable.
  ymf278b_write_control_b(core.chip, 4);
  ymf278b_write_data_b(core.chip, 0);
  EXPECT_EQ(core.R(0x02), 0x25);
}

TEST_F(Ymf278bCore, HeadersOfTheHighWavesFollowTheHeaderBank) {
  WaveRom rom;
  rom.Header(0x80000 + 12 * 16, {YMF278B_FORMAT_16BIT, 0x12345, 3, 40, 0xF5, 0x37, 0x2A});
  rom.Header(12 * 400, {YMF278B_FORMAT_8BIT, 0x00777, 1, 2, 0, 0, 0});
  Core core(rom);
  core.W(0x02, 1 << 2);
  core.W(0x20 + 3, 0x01);  // wave bit 8
  core.W(0x08 + 3, 400 - 256);
  const ymf278b_slot_state& s = core.Slot(3);
  EXPECT_EQ(s.wave, 400);
  EXPECT_EQ(s.format, YMF278B_FORMAT_16BIT);
  EXPECT_EQ(s.start, 0x12345u);
  EXPECT_EQ(s.loop_position, 3u << 16);
  EXPECT_EQ(s.end_position, 40u << 16);
  EXPECT_EQ(s.attack, 0xF);
  EXPECT_EQ(s.decay1, 0x5);
  EXPECT_EQ(s.decay_level, 0x3);
  EXPECT_EQ(s.decay2, 0x7);
  EXPECT_EQ(s.rate_correction, 0x2);
  EXPECT_EQ(s.release, 0xA);
  // With header bank 0 the same wave is read from 12 x 400.
  core.W(0x02, 0);
  core.W(0x08 + 3, 400 - 256);
  EXPECT_EQ(core.Slot(3).start, 0x777u);
}

TEST_F(Ymf278bCore, SampleFormatsDecodeAsTheirBytesSay) {
  WaveRom rom;
  rom.Header(0, {YMF278B_FORMAT_8BIT, 0x1000, 0, 4, 0, 0, 0});
  rom.Header(12, {YMF278B_FORMAT_12BIT, 0x2000, 0, 4, 0, 0, 0});
  rom.Header(24, {YMF278B_FORMAT_16BIT, 0x3000, 0, 4, 0, 0, 0});
  rom.Put(0x1000, {0x40, 0xC0, 0x10, 0xF0});
  rom.Put(0x2000, {0x40, 0x5A, 0xC0, 0x10, 0x3F, 0xF0});  // 0x4050, 0xC0A0, 0x1030, 0xF0F0
  rom.Put(0x3000, {0x40, 0x00, 0xC0, 0x01, 0x7F, 0xFF, 0x80, 0x00});
  const std::map<int, std::vector<int32_t>> expected = {
      {0, {0x4000, -0x4000, 0x1000, -0x1000}},
      {1, {0x4050, int16_t(0xC0A0), 0x1030, int16_t(0xF0F0)}},
      {2, {0x4000, int16_t(0xC001), 0x7FFF, -0x8000}}};
  for (const auto& [wave, samples] : expected) {
    Core core(rom);
    core.Play(0, wave, 1, 0);  // octave 1, F 0: one sample per output sample
    EXPECT_EQ(core.Slot(0).step, 0x10000u);
    const auto out = core.Render(4);
    for (size_t j = 0; j < 4; ++j) {
      EXPECT_EQ(out.left[j], FullLevel(samples[j])) << wave << " " << j;
      EXPECT_EQ(out.right[j], FullLevel(samples[j])) << wave << " " << j;
    }
  }
}

TEST_F(Ymf278bCore, PitchFollowsOctaveAndFNumber) {
  // (F | 0x400) << (octave + 7), a quarter of it per output sample at 44,100 Hz.
  struct Case {
    int octave, f;
    uint32_t step;
  } cases[] = {{-7, 0, 256}, {0, 0, 0x8000}, {1, 0x200, 0x18000}, {7, 0x3FF, 0x7FF << 12}, {-8, 0, 0}};
  WaveRom rom;
  rom.Header(0, {YMF278B_FORMAT_16BIT, 0x1000, 0, 0xFFFF, 0, 0, 0});
  for (const Case& c : cases) {
    Core core(rom);
    core.Play(5, 0, c.octave, c.f);
    EXPECT_EQ(core.Slot(5).step, c.step) << c.octave << " " << c.f;
  }
  // Octave -7, F 0: 44,100 / 256 samples a second.
  Core core(rom);
  core.Play(5, 0, -7, 0);
  core.Render(44100);
  EXPECT_EQ(core.Slot(5).position >> 16, 44100u / 256);
  // At another output rate the step scales.
  SetOutputRate(22050);
  Core slow(rom);
  slow.Play(5, 0, -7, 0);
  EXPECT_EQ(slow.Slot(5).step, 512u);
}

TEST_F(Ymf278bCore, KeyPanLightsAndTheDampBitAdvancesTheEnvelope) {
  WaveRom rom;
  // Decay 1 slow (rate 1), decay level 4, decay 2 rate 2, release 3.
  rom.Header(0, {YMF278B_FORMAT_16BIT, 0x1000, 0, 0xFFFF, 0x01, 0x42, 0x03});
  rom.Header(12, {YMF278B_FORMAT_16BIT, 0x1000, 0, 0xFFFF, 0x01, 0x02, 0x03});  // decay level 0
  Core core(rom);
  core.Play(2, 0, 0, 0, 9);
  ymf278b_slot_state& s = core.Slot(2);
  EXPECT_EQ(s.active, 1);
  EXPECT_EQ(s.pan, 9);
  EXPECT_EQ(s.env_stage, YMF278B_ENV_DECAY2);  // in decay 1
  EXPECT_EQ(s.env_volume, 0u);
  EXPECT_EQ(s.env_limit, (8u * 4) << 23);
  core.Render(100);
  const uint32_t position = s.position;
  // Key again with bit 6 toggled: decay 2 starts, the sample goes on.
  core.W(0x68 + 2, 0xC9);
  EXPECT_EQ(s.env_stage, YMF278B_ENV_DECAY2_END);
  EXPECT_EQ(s.env_limit, YMF278B_SILENT);
  EXPECT_EQ(s.position, position);
  core.W(0x68 + 2, 0xC9);  // the same bit 6: nothing
  EXPECT_EQ(s.env_stage, YMF278B_ENV_DECAY2_END);
  // Key off: release.
  core.W(0x68 + 2, 0x09);
  EXPECT_EQ(s.env_stage, YMF278B_ENV_RELEASE_END);
  EXPECT_EQ(s.key, 0);

  // Decay level 0 skips decay 1.
  core.Play(3, 1, 0, 0);
  EXPECT_EQ(core.Slot(3).env_stage, YMF278B_ENV_DECAY2_END);
  EXPECT_EQ(core.Slot(3).env_limit, YMF278B_SILENT);
}

TEST_F(Ymf278bCore, EnvelopeRatesTakeTheirSweepTimes) {
  // Release at rate 15 (index 63): 240 samples from full level to silence.
  WaveRom rom;
  rom.Header(0, {YMF278B_FORMAT_16BIT, 0x1000, 0, 0xFFFF, 0x00, 0x00, 0x0F});
  for (int i = 0; i < 0x1000; ++i) rom.Put(0x1000 + 2 * uint32_t(i), {0x40, 0x00});
  Core core(rom);
  core.Play(0, 0, 1, 0);
  EXPECT_EQ(core.Render(16).left[10], FullLevel(0x4000));
  core.W(0x68, 0x00);
  EXPECT_EQ(core.Slot(0).env_step, YMF278B_SILENT / 240);
  const auto out = core.Render(300);
  EXPECT_GT(out.left[0], 0);
  EXPECT_EQ(out.left[250], 0);
  EXPECT_EQ(core.Slot(0).active, 0);
}

TEST_F(Ymf278bCore, ALoopEqualToTheEndStopsTheSlot) {
  WaveRom rom;
  rom.Header(0, {YMF278B_FORMAT_16BIT, 0x1000, 16, 16, 0, 0, 0});
  rom.Header(12, {YMF278B_FORMAT_16BIT, 0x1000, 8, 16, 0, 0, 0});
  for (int i = 0; i < 16; ++i) rom.Put(0x1000 + 2 * uint32_t(i), {0x20, 0x00});
  Core core(rom);
  core.Play(0, 0, 1, 0);
  core.Play(1, 1, 1, 0);
  const auto out = core.Render(40);
  EXPECT_EQ(core.Slot(0).active, 0);
  EXPECT_EQ(core.Slot(1).active, 1);  // a loop of 8 samples keeps playing
  EXPECT_EQ(out.left[39], FullLevel(0x2000));
  core.Play(2, 0, 1, 0);
  core.Slot(1).active = 0;
  EXPECT_EQ(core.Render(40).left[30], 0);
}

TEST_F(Ymf278bCore, PanAndTotalLevelAttenuateEachSide) {
  WaveRom rom;
  rom.Header(0, {YMF278B_FORMAT_16BIT, 0x1000, 0, 0xFFFF, 0, 0, 0});
  for (int i = 0; i < 64; ++i) rom.Put(0x1000 + 2 * uint32_t(i), {0x40, 0x00});
  struct Case {
    int pan, tl;
    int left_att, right_att;  // 0.375 dB units
  } cases[] = {{0, 0, 0, 0}, {7, 0, 256, 0}, {9, 16, 16, 272}, {15, 8, 8, 16}, {8, 0, 256, 256}};
  for (const Case& c : cases) {
    Core core(rom);
    core.Play(0, 0, 1, 0, c.pan, c.tl);
    const auto out = core.Render(8);
    auto level = [](int att) {
      const int32_t v = att < 256 ? int32_t(65536.0 * std::pow(2.0, -att / 16.0)) : 0;
      return int32_t((int64_t(46340 >> 1) * ((int64_t(0x4000) * v) >> 17)) >> 16);
    };
    EXPECT_EQ(out.left[4], level(c.left_att)) << c.pan << " " << c.tl;
    EXPECT_EQ(out.right[4], level(c.right_att)) << c.pan << " " << c.tl;
  }
}

// ---- memory access ----------------------------------------------------------------------

std::vector<std::pair<uint32_t, uint8_t>> g_written;
uint8_t FakeRead(uint32_t address) { return uint8_t(address ^ 0x5A); }
void FakeWrite(uint32_t address, uint8_t data) { g_written.emplace_back(address, data); }

TEST_F(Ymf278bCore, RegisterSixGoesThroughTheCallbacksWhenGiven) {
  g_written.clear();
  WaveRom rom;
  Core core(rom, true, &FakeWrite, &FakeRead);
  core.W(0x03, 0xFF);  // keeps bits 0-5
  core.W(0x04, 0x12);
  core.W(0x05, 0x34);
  EXPECT_EQ(core.chip->memory_address, 0x3F1234u);
  core.W(0x06, 0xAB);
  core.W(0x06, 0xCD);
  EXPECT_EQ(g_written, (std::vector<std::pair<uint32_t, uint8_t>>{{0x3F1234, 0xAB}, {0x3F1235, 0xCD}}));
  EXPECT_EQ(core.R(0x06), uint8_t(0x3F1236 ^ 0x5A));
  EXPECT_EQ(core.chip->memory_address, 0x3F1237u);
  EXPECT_TRUE(rom.bytes[0x1234] == 0);  // nothing reached the ROM
}

TEST_F(Ymf278bCore, AccessesOutsideTheWaveMemoryReadZeroAndWriteNothing) {
  WaveRom small(0x400);
  small.Header(0, {YMF278B_FORMAT_16BIT, 0x3F0, 0, 64, 0, 0, 0});  // runs past the end
  small.Put(0x3F0, {0x40, 0x00});
  small.bytes.resize(0x410, 0xEE);
  Core core(small);
  core.chip->memory_size = 0x400;  // the region ends before the guard bytes
  // Register 6 inside the region writes it; outside, nothing.
  core.W(0x03, 0);
  core.W(0x04, 0x03);
  core.W(0x05, 0xFF);
  core.W(0x06, 0x11);
  core.W(0x06, 0x22);
  EXPECT_EQ(small.bytes[0x3FF], 0x11);
  EXPECT_EQ(small.bytes[0x400], 0xEE);
  core.W(0x05, 0xFE);
  EXPECT_EQ(core.R(0x06), 0x00);  // 0x3FE
  EXPECT_EQ(core.R(0x06), 0x11);
  EXPECT_EQ(core.R(0x06), 0x00);  // 0x400: outside
  // A header beyond the region reads as zeros; samples beyond it as 0.
  core.W(0x08 + 1, 200);
  EXPECT_EQ(core.Slot(1).start, 0u);
  core.Play(0, 0, 1, 0);
  const auto out = core.Render(32);
  EXPECT_EQ(out.left[0], FullLevel(0x4000));
  for (int j = 9; j < 32; ++j) EXPECT_EQ(out.left[size_t(j)], 0) << j;
}

TEST_F(Ymf278bCore, InfoNamesTheCore) {
  sound_info_value v{};
  ymf278b_info(nullptr, SOUND_INFO_NAME, &v);
  EXPECT_STREQ(v.text, "YMF278B");
  ymf278b_info(nullptr, SOUND_INFO_FAMILY, &v);
  EXPECT_STREQ(v.text, "Yamaha FM");
  ymf278b_info(nullptr, SOUND_INFO_SOURCE_FILE, &v);
  EXPECT_STREQ(v.text, "classic\\sound\\ymf278b");
  sound_info_value none{};
  ymf278b_info(nullptr, SOUND_INFO_STOP, &none);
  EXPECT_EQ(none.raw, 0u);
  ymf278b_info(nullptr, SOUND_INFO_RESET, &none);
  EXPECT_EQ(none.raw, 0u);
}

}  // namespace
