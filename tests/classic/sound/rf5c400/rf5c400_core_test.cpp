// RF5C400 core: key control, pitch, envelope speed, volume and pan laws,
// sample types, the loop, and reads outside the sample ROM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "classic/sound/rf5c400.h"
#include "classic/sound/sound_core.h"
#include "core/sound_task.h"

namespace {

// Channel register numbers and control actions.
enum : uint32_t { kStartHigh = 0, kStartLow = 1, kFrequency = 2, kEndLow = 3, kEndHigh = 4, kLoop = 5,
                  kPan = 6, kVolume = 8, kAttack = 9, kDecay = 12, kRelease = 14 };
enum : uint16_t { kStop = 0x00, kKeyOff = 0x40, kKeyOn = 0x60 };
constexpr uint16_t kUnity = 0x6800;  // ratio 8: 44,100 samples per second

class Rf5c400Core : public ::testing::Test {
 protected:
  void SetUp() override { Start(44100, 0x10000); }
  void TearDown() override { Release(); }

  // The chip sees a region of rom_words, but the buffer behind it is at least buffer_words, so a
  // test can put data past the ROM's end. The chip gets a pointer into rom_, which assign() may
  // move, so a second Start needs a Release first.
  void Start(int rate, uint32_t rom_words, uint32_t buffer_words = 0x10000) {
    ssSoundTask::GetInstance().GetSettings().sampling_rate = rate;
    rom_.assign(std::max(rom_words, buffer_words), 0);
    chip_start_context(rate);
    chip_region_set(0, rom_.data(), uint64_t(rom_words) * 2);
    chip_set_index(CHIP_TYPE_RF5C400);
    sound_info_value v{};
    rf5c400_info(nullptr, SOUND_INFO_START, &v);
    const rf5c400_start_config cfg{0};
    chip_ = static_cast<rf5c400_chip_state*>(sound_info_get_fn<sound_start_fn>(v)(0, 16934400, &cfg));
    ASSERT_NE(chip_, nullptr);
  }
  void Release() {
    if (chip_) chip_mem_release_all(CHIP_TYPE_RF5C400, chip_);
    chip_ = nullptr;
  }

  void Reg(int c, uint32_t r, uint16_t data) { rf5c400_write_0(RF5C400_CHANNEL_BASE + 32 * uint32_t(c) + r, data); }
  // The low 5 bits carry the channel and the bits above them the action: key on for channel 5
  // writes 0x65. A channel of 32 or more would spill into the action.
  void Control(int c, uint16_t action) { rf5c400_write_0(1, uint16_t(action | c)); }
  rf5c400_voice_state& Ch(int c) { return chip_->channels[c]; }

  // A channel over ROM words [start, end] with loop length `loop`, full
  // volume, centre pan, immediate attack and holding decay.
  void Setup(int c, uint32_t start, uint32_t end, uint16_t loop, uint16_t frequency = kUnity) {
    // Address bits 16-23 go in the high byte for the start but unshifted for the end: a start of
    // 0x123456 is written as 0x1200 and 0x3456, an end of 0x3FFFF as 0xFFFF and 3.
    Reg(c, kStartHigh, uint16_t((start >> 16) << 8));
    Reg(c, kStartLow, uint16_t(start));
    Reg(c, kEndLow, uint16_t(end));
    Reg(c, kEndHigh, uint16_t(end >> 16));
    Reg(c, kLoop, loop);
    Reg(c, kFrequency, frequency);
    Reg(c, kVolume, 0);
    Reg(c, kPan, 0);
    Reg(c, kAttack, 0);
    // Bit 7 holds the level. A test that needs another volume, pan or envelope writes it after
    // Setup, which overwrites them all.
    Reg(c, kDecay, 0x0080);
  }

  struct Stereo {
    std::vector<int32_t> left, right;
  };
  Stereo Render(int samples) {
    Stereo s{std::vector<int32_t>(size_t(samples)), std::vector<int32_t>(size_t(samples))};
    int32_t* outs[2] = {s.left.data(), s.right.data()};
    rf5c400_update(chip_, 0, outs, samples);
    return s;
  }

  std::vector<int16_t> rom_;
  rf5c400_chip_state* chip_ = nullptr;
};

TEST_F(Rf5c400Core, ControlActionsKeyOnOffAndStop) {
  Setup(5, 0x100, 0x200, 0x100);
  Control(5, kKeyOn);
  EXPECT_EQ(Ch(5).env_phase, RF5C400_ATTACK);
  EXPECT_EQ(Ch(5).position, uint64_t(0x100) << 16);
  Control(5, kKeyOff);
  EXPECT_EQ(Ch(5).env_phase, RF5C400_RELEASE);
  Control(5, kStop);
  EXPECT_EQ(Ch(5).env_phase, RF5C400_OFF);
  Control(5, 0x20);  // action 1 stops too
  EXPECT_EQ(Ch(5).env_phase, RF5C400_OFF);
}

TEST_F(Rf5c400Core, KeyOffOnAChannelThatIsOffChangesNothing) {
  // The release rate is set before the copy is taken, so a key off that loaded it would show as a
  // changed env_step.
  Reg(3, kRelease, 0x2000);
  const rf5c400_voice_state before = Ch(3);
  Control(3, kKeyOff);
  EXPECT_EQ(Ch(3).env_phase, RF5C400_OFF);
  EXPECT_EQ(Ch(3).env_step, before.env_step);
  EXPECT_EQ(Ch(3).env_level, before.env_level);
}

TEST_F(Rf5c400Core, StartAddressTakesTheHighByteOfItsHighWord) {
  Reg(0, kStartHigh, 0x1234);
  Reg(0, kStartLow, 0x5678);
  Control(0, kKeyOn);
  EXPECT_EQ(Ch(0).position, uint64_t(0x125678) << 16);
}

// Ratio 2^(data >> 13) x mantissa / 2048 of 5512.5 Hz.
TEST_F(Rf5c400Core, FrequencySetsSamplesPerSecond) {
  const struct {
    int rate;
    uint16_t frequency;
    double words_per_second;
  } cases[] = {
      {44100, 0x6800, 44100}, {22050, 0x6800, 44100}, {48000, 0x6800, 44100},
      {44100, 0x4800, 22050}, {44100, 0x6C00, 66150},
  };
  // One second is rendered, so the integer part of the position equals the words played per
  // second. 0x6C00 has exponent 3 and mantissa 0xC00: 8 x 3072 / 2048 = 12, and 12 x 5512.5 =
  // 66,150. The ROM is longer than that, so the end address is not reached.
  for (const auto& c : cases) {
    Release();
    Start(c.rate, 0x40000, 0x40000);
    Setup(0, 0, 0x3FFFF, 0, c.frequency);
    Control(0, kKeyOn);
    Render(c.rate);
    EXPECT_NEAR(double(Ch(0).position >> 16), c.words_per_second, 1.0) << c.rate << " " << std::hex << c.frequency;
  }
}

TEST_F(Rf5c400Core, EnvelopeOfAnOctaveHigherRunsTwiceAsFast) {
  int samples[2];
  const uint16_t frequencies[2] = {0x4800, 0x6800};
  for (int k = 0; k < 2; ++k) {
    Setup(k, 0, 0xFFFF, 0xFFFF, frequencies[k]);
    Reg(k, kAttack, 0x4000);  // rate 64
    Control(k, kKeyOn);
    samples[k] = 0;
    // The limit of 100,000 samples keeps an attack that does not finish from hanging the test.
    while (Ch(k).env_phase == RF5C400_ATTACK && samples[k] < 100000) {
      Render(1);
      ++samples[k];
    }
  }
  EXPECT_NEAR(double(samples[0]) / samples[1], 2.0, 0.01) << samples[0] << " " << samples[1];
}

TEST_F(Rf5c400Core, DecayAndReleaseEndTheChannel) {
  Setup(0, 0, 0xFFFF, 0xFFFF);
  Reg(0, kDecay, 0x2000);  // rate 32: 1 / (2 x 44,100) per sample, x 8
  Control(0, kKeyOn);
  Render(1);
  ASSERT_EQ(Ch(0).env_phase, RF5C400_DECAY);
  // At frequency ratio 8 the step is 8 / 88,200 = 1 / 11,025, so the fall from 1.0 takes about
  // 11,025 samples and 44,100 are ample.
  Render(44100);
  EXPECT_EQ(Ch(0).env_phase, RF5C400_OFF);
  EXPECT_EQ(Ch(0).env_level, 0.0);

  Setup(1, 0, 0xFFFF, 0xFFFF);  // decay holds (bit 7)
  Reg(1, kRelease, 0x0080);     // and so does the release
  Control(1, kKeyOn);
  Render(100);
  Control(1, kKeyOff);
  Render(10000);
  EXPECT_EQ(Ch(1).env_phase, RF5C400_RELEASE);
  EXPECT_EQ(Ch(1).env_level, 1.0);
}

// 0x4000 at volume index 0 (255) is 0x4000 x 255 >> 9 = 8160 at level 1.0
// and pan factor 1.0.
TEST_F(Rf5c400Core, VolumeAndPanLaws) {
  EXPECT_EQ(rf5c400_volume_table[0], 255);
  EXPECT_EQ(rf5c400_volume_table[64], 32);  // 255 / 10^0.9
  const struct {
    int index;
    double factor;
  } pans[] = {{0, 1.0}, {35, std::sqrt(36.0 / 71.0)}, {70, std::sqrt(1.0 / 71.0)}, {71, 0.0}, {72, 0.0}, {255, 0.0}};
  // Up to index 70 the expected factor is the square root of (71 - index) / 71, about 0.712 at
  // index 35; from 71 on it is 0.
  for (const auto& p : pans) EXPECT_NEAR(rf5c400_pan_table[p.index], p.factor, 1e-12) << p.index;

  for (int i = 0; i < 16; ++i) rom_[i] = 0x4000;
  Setup(0, 0, 15, 16);
  // The high byte is the right side's index: 0x47 is 71, the first index with factor 0.
  Reg(0, kPan, 0x4700);  // left index 0, right index 71
  Control(0, kKeyOn);
  const Stereo out = Render(2);
  EXPECT_EQ(out.left[0], 8160);
  EXPECT_EQ(out.right[0], 0);
  chip_->mute_mask = 1;
  const uint64_t position = Ch(0).position;
  EXPECT_EQ(Render(1).left[0], 0);
  EXPECT_GT(Ch(0).position, position) << "a muted channel still advances";
}

TEST_F(Rf5c400Core, SampleTypes) {
  const struct {
    uint16_t type;
    uint16_t word;
    int32_t sample;
  } cases[] = {
      {0, 0x1234, 0x1234},   {0, 0x9234, int16_t(0x9234 ^ 0x7FFF)},
      {1, 0x7F12, 0x1200},   {1, 0x0092, int16_t(0xED00)},  // low byte, sign and magnitude
      {2, 0x12FF, 0x1200},   {2, 0x9234, int16_t(0xED00)},  // high byte
      {3, 0x1234, 0},                                       // silence
  };
  // A negative word keeps its sign bit and has its magnitude bits inverted: 0x9234 ^ 0x7FFF =
  // 0xEDCB = -4661, and -4661 x 255 >> 9 rounds down to -2322. In the 8-bit types the low byte
  // stays 0: 0x92 becomes 0x9200, and 0x9200 ^ 0x7F00 = 0xED00. Each key on must return the
  // channel to word 0, the one word with data.
  for (const auto& c : cases) {
    rom_[0] = int16_t(c.word);
    Setup(0, 0, 15, 16);
    Reg(0, kVolume, uint16_t(c.type << 14));
    Control(0, kKeyOn);
    EXPECT_EQ(Render(1).left[0], (c.sample * 255) >> 9) << c.type << " " << std::hex << c.word;
  }
}

TEST_F(Rf5c400Core, SilentTypeStillRunsEnvelopeAndPosition) {
  for (int i = 0; i < 64; ++i) rom_[i] = 0x4000;
  Setup(0, 0, 0xFFFF, 0xFFFF);
  Reg(0, kVolume, 0xC000);
  Reg(0, kDecay, 0x2000);
  Control(0, kKeyOn);
  const Stereo out = Render(32);
  for (int32_t v : out.left) EXPECT_EQ(v, 0);
  EXPECT_EQ(Ch(0).position >> 16, 32u);
  EXPECT_EQ(Ch(0).env_phase, RF5C400_DECAY);
  EXPECT_LT(Ch(0).env_level, 1.0);
}

TEST_F(Rf5c400Core, LoopGoesBackByLoopLowWords) {
  Setup(0, 90, 100, 20);
  Control(0, kKeyOn);
  std::vector<uint64_t> positions;
  for (int i = 0; i < 14; ++i) {
    Render(1);
    positions.push_back(Ch(0).position >> 16);
  }
  // The end word itself is played: after word 100 the position 101 is past the end and 20 comes
  // off, giving 81. That lies below the start address 90, because the jump is relative to the
  // position and ignores the start.
  EXPECT_EQ(positions, (std::vector<uint64_t>{91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 81, 82, 83, 84}));
}

// A 16-word ROM inside a larger buffer: the word at rom_words and a key on
// beyond the ROM read 0.
TEST_F(Rf5c400Core, ReadsOutsideTheRomGiveZero) {
  Release();
  Start(44100, 16, 0x100);
  // The words behind the ROM hold data too, so a read that ignored the region's size would give
  // 8160 instead of 0.
  for (int i = 0; i < 0x100; ++i) rom_[size_t(i)] = 0x4000;
  Setup(0, 14, 0xFFFF, 0xFFFF);
  Control(0, kKeyOn);
  const Stereo out = Render(4);
  EXPECT_EQ(out.left, (std::vector<int32_t>{8160, 8160, 0, 0}));

  // Channel 0 is still on but already past the ROM, so it adds 0 to what channel 1 gives.
  Setup(1, 0x80, 0xFFFF, 0xFFFF);
  Control(1, kKeyOn);
  EXPECT_EQ(Render(2).left, (std::vector<int32_t>{0, 0}));
}

TEST_F(Rf5c400Core, InfoEntry) {
  sound_info_value v{};
  rf5c400_info(nullptr, SOUND_INFO_NAME, &v);
  EXPECT_STREQ(v.text, "RF5C400");
  v = {};
  rf5c400_info(nullptr, SOUND_INFO_FAMILY, &v);
  EXPECT_STREQ(v.text, "Ricoh PCM");
  for (uint32_t code : {uint32_t(SOUND_INFO_STOP), uint32_t(SOUND_INFO_RESET), 0x12345u}) {
    // The value is cleared before each query, so a code that leaves it untouched also reads 0.
    v = {};
    rf5c400_info(nullptr, code, &v);
    EXPECT_EQ(v.raw, 0u) << std::hex << code;
  }
}

}  // namespace
