// The engine frame: signature dispatch, song selection, the render loop and
// its DC cut, volume dispatch, reset and terminate order, level tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drivers/base/register_sources.h"
#include "players/nesgb/cpu/nsf_cpu.h"
#include "players/nesgb/nsf_engine.h"
#include "tests/players/nesgb/fake_gbs_loader.h"
#include "tests/players/nesgb/nsf_image.h"

namespace {

// ---- Handlers the tests register --------------------------------------------------

int32_t constant_value = 0;
int32_t constant_handler() { return constant_value; }
NsfSoundHandler constant_table[] = {{0, constant_handler, nullptr, nullptr}, {}};

void UseConstantHandler(int32_t value, uint32_t rate = 44100) {
  nsf_clear_sound_handlers();
  constant_value = value;
  nsf_add_sound_handlers(constant_table);
  nsf_set_frequency(rate);
  nsf_set_channels(1);
  nsf_clear_dc_cut();
}

std::vector<int16_t> Render(uint32_t frames, int channels = 1) {
  std::vector<int16_t> out(size_t(frames) * size_t(channels));
  nsf_render(out.data(), frames);
  return out;
}

// ---- Loading ----------------------------------------------------------------------

TEST(NsfLoad, BadImagesGiveFormatErrorAndLeaveTheEngineEmpty) {
  std::vector<uint8_t> nesm = nsftest::NsfImage{}.at(0x8000, {nsftest::RTS}).bytes();
  std::vector<uint8_t> wrong_marker = nesm;
  wrong_marker[4] = 0x1B;
  const std::vector<uint8_t> short_header(nesm.begin(), nesm.begin() + 127);
  const std::vector<uint8_t> header_alone(nesm.begin(), nesm.begin() + 128);
  // Unbanked, a program loaded below the cartridge RAM has nowhere to go.
  nsftest::NsfImage low;
  low.load = low.init = 0x5000;
  low.play = 0x5080;
  const std::vector<uint8_t> below_cartridge_ram = low.at(0x5000, {nsftest::RTS}).bytes();
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
  };
  const Case cases[] = {
      {"seven bytes", {'N', 'E', 'S', 'M', 0x1A, 1, 1}},
      {"NESM without 0x1A", wrong_marker},
      {"unknown signature", {'X', 'Y', 'Z', 0, 0, 0, 0, 0, 0, 0}},
      {"shorter than the NSF header", short_header},
      {"the NSF header alone", header_alone},
      {"loaded at 0x5000 without banks", below_cartridge_ram},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(nsftest::Start(nsftest::NsfImage{}.at(0x8000, {nsftest::RTS})), NSF_LOAD_OK);
    ASSERT_NE(register_sources().nsf_get_registers, nullptr);

    EXPECT_EQ(nsf_load(c.image.data(), uint32_t(c.image.size())), NSF_LOAD_BAD_FORMAT);
    EXPECT_EQ(register_sources().nsf_get_registers, nullptr);
    // Nothing is left to reset or render: the processor stays where it was.
    NsfCpu& cpu = nsf_cpu();
    cpu.pc = 0x1234;
    cpu.requests = 0;
    nsf_reset();
    nsf_render(nullptr, 100);
    EXPECT_EQ(cpu.pc, 0x1234u);
    EXPECT_EQ(cpu.requests, 0u);
  }
}

TEST(NsfLoad, GameBoySignaturesReachTheGameBoyLoader) {
  struct Case {
    std::string head;
    bool game_boy;
  };
  const Case cases[] = {
      {"GBS\x01", true}, {"GBSx", true}, {"GBRF", true}, {"GBR\x01", false}, {"GB\x01\x01", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    std::vector<uint8_t> image(c.head.begin(), c.head.end());
    image.resize(256, 0);
    fake_gbs::calls = 0;
    fake_gbs::result = 0;
    EXPECT_EQ(nsf_load(image.data(), uint32_t(image.size())), c.game_boy ? 0 : NSF_LOAD_BAD_FORMAT);
    EXPECT_EQ(fake_gbs::calls, c.game_boy ? 1 : 0);
    EXPECT_EQ(fake_gbs::size, c.game_boy ? 256u : fake_gbs::size);
  }
  // The loader's own failure is passed on.
  const std::string gbs = "GBS\x01";
  std::vector<uint8_t> image(gbs.begin(), gbs.end());
  image.resize(64, 0);
  fake_gbs::result = NSF_LOAD_NO_MEMORY;
  EXPECT_EQ(nsf_load(image.data(), uint32_t(image.size())), NSF_LOAD_NO_MEMORY);
  fake_gbs::result = 0;
}

TEST(NsfLoad, SuccessfulLoadSelectsTheImagesFirstSong) {
  nsftest::NsfImage image;
  image.songs = 7;
  image.start = 4;
  image.devices = 0;
  image.at(0x8000, {nsftest::RTS});
  const std::vector<uint8_t> b = image.bytes();
  ASSERT_EQ(nsf_load(b.data(), uint32_t(b.size())), NSF_LOAD_OK);
  EXPECT_EQ(nsf_get_song_count(), 7);
  EXPECT_EQ(nsf_get_start_song(), 4);
  EXPECT_EQ(nsf_get_song(), 4);
  EXPECT_EQ(nsf_get_init_address(), 0x8000);
  EXPECT_EQ(nsf_get_play_address(), 0x8080);
}

TEST(NsfSong, SetSongClampsToTheCount) {
  struct Case {
    int count, song, expected;
  };
  const Case cases[] = {{5, 0, 1}, {5, 9, 5}, {5, 3, 3}, {5, 5, 5}, {0, 9, 9}, {0, 0, 1}};
  for (const Case& c : cases) {
    nsf_set_song_count(c.count);
    nsf_set_song(c.song);
    EXPECT_EQ(nsf_get_song(), c.expected) << c.count << " songs, song " << c.song;
  }
}

// ---- Render and DC cut ------------------------------------------------------------

TEST(NsfRender, DcCutConstantFollowsTheRate) {
  struct Case {
    uint32_t rate;
    int16_t first;  // first sample of a constant 0x100000
  };
  // K = max(1, rate / 3000): the estimate moves 1/(64 K) of the way per frame.
  const Case cases[] = {{2000, 4032}, {2999, 4032}, {44100, 4092}};
  for (const Case& c : cases) {
    UseConstantHandler(0x100000, c.rate);
    EXPECT_EQ(Render(1)[0], c.first) << c.rate << " Hz";
  }
}

TEST(NsfRender, ConstantInputDecaysTowardZero) {
  UseConstantHandler(0x100000);
  const std::vector<int16_t> out = Render(44100);
  const std::vector<int16_t> head(out.begin(), out.begin() + 5);
  EXPECT_EQ(head, (std::vector<int16_t>{4092, 4087, 4083, 4078, 4074}));
  for (size_t i = 1; i < out.size(); ++i) ASSERT_LE(out[i], out[i - 1]) << i;
  EXPECT_LT(out.back(), 2);

  UseConstantHandler(0);
  for (int16_t s : Render(1000)) ASSERT_EQ(s, 0);
}

// A song starts from its own resting level: the estimate takes the first
// frame's level, so a device whose silence is far from the middle gives 0
// from the first sample, where a cut started at 0 steps to that level and
// decays (4092, 4087, ...). What the song does later is cut as before: a
// step of 0x100000 from the rest decays as one from silence.
TEST(NsfRender, SongStartsFromTheRestingLevel) {
  const NsfVolumes volumes{};
  for (int32_t rest : {0x100000, -0x200000}) {
    SCOPED_TRACE(rest);
    nsf_clear_reset_handlers();
    UseConstantHandler(rest);
    nsf_render(nullptr, 10);  // a render without a buffer writes nothing and seeds nothing
    nsf_begin_song(1, volumes, 1);
    for (int16_t s : Render(2000)) ASSERT_EQ(s, 0);
    constant_value = rest + 0x100000;
    const std::vector<int16_t> step = Render(5);
    const std::vector<int16_t> from_silence = {4092, 4087, 4083, 4078, 4074};
    for (size_t i = 0; i < step.size(); ++i) EXPECT_NEAR(step[i], from_silence[i], 1) << i;
  }
  // Every song start seeds again, from wherever the estimate was.
  UseConstantHandler(0x100000);
  Render(100);
  constant_value = -0x100000;
  nsf_begin_song(1, volumes, 1);
  EXPECT_EQ(Render(1)[0], 0);
}

TEST(NsfRender, SumsBeyondFullScaleClip) {
  struct Case {
    int32_t value;
    int16_t first;
  };
  const Case cases[] = {
      {0x7FFFFF, 32731}, {0x800000, 32731}, {0x7FFFFFFF, 32731},
      {-0x800000, -32732}, {-0x1000000, -32732}, {INT32_MIN, -32732},
  };
  for (const Case& c : cases) {
    UseConstantHandler(c.value);
    EXPECT_EQ(Render(1)[0], c.first) << c.value;
  }
}

int32_t left_only(void) { return 0; }
void stereo_handler(int32_t acc[2]) {
  acc[0] += 0x100000;
  acc[1] -= 0x100000;
}
int sound_only_calls = 0;
int32_t sound_only_handler() {
  ++sound_only_calls;
  return 0;
}
NsfSoundHandler stereo_table[] = {
    {NSF_STEREO, left_only, stereo_handler, nullptr},
    {NSF_SOUND_ONLY, sound_only_handler, nullptr, nullptr},
    {},
};

TEST(NsfRender, StereoHandlersFeedTwoInterleavedChannels) {
  nsf_clear_sound_handlers();
  nsf_add_sound_handlers(stereo_table);
  nsf_set_frequency(44100);
  nsf_clear_dc_cut();

  nsf_set_channels(2);
  const std::vector<int16_t> out = Render(2, 2);
  EXPECT_EQ(out, (std::vector<int16_t>{4092, -4092, 4087, -4087}));

  // At one channel the stereo record plays its mono form.
  nsf_set_channels(1);
  nsf_clear_dc_cut();
  EXPECT_EQ(Render(1)[0], 0);

  // Without a buffer the sound-only handlers are skipped.
  sound_only_calls = 0;
  nsf_render(nullptr, 10);
  EXPECT_EQ(sound_only_calls, 0);
  Render(10);
  EXPECT_EQ(sound_only_calls, 10);
}

// ---- Volumes ----------------------------------------------------------------------

uint32_t received[3];
void volume_a(uint32_t v) { received[0] = v; }
void volume_b(uint32_t v) { received[1] = v; }
void volume_c(uint32_t v) { received[2] = v; }
NsfVolumeHandler volume_table[] = {
    {volume_a, NSF_VOLUME_APU, nullptr},
    {volume_b, NSF_VOLUME_FDS, nullptr},
    {volume_c, NSF_VOLUME_DMG, nullptr},
    {},
};

TEST(NsfVolumes, EachHandlerReceivesItsKindAndUnknownKindsZero) {
  nsf_clear_sound_handlers();
  nsf_add_volume_handlers(volume_table);
  const NsfVolumes v = {{11, 12, 13, 14, 15, 16, 17}};
  received[0] = received[1] = received[2] = 99;
  nsf_set_volumes(&v);
  EXPECT_EQ(received[0], 11u);
  EXPECT_EQ(received[1], 14u);
  EXPECT_EQ(received[2], 0u);
}

// ---- Reset and terminate order ----------------------------------------------------

std::string order;
void r_a() { order += "a"; }
void r_b() { order += "b"; }
void r_c() { order += "c"; }
void r_d() { order += "d"; }
void r_e() { order += "e"; }
NsfResetHandler reset_first[] = {{12, r_a, nullptr}, {20, r_b, nullptr}, {4, r_c, nullptr}, {}};
NsfResetHandler reset_second[] = {{15, r_d, nullptr}, {12, r_e, nullptr}, {}};

void t_x() { order += "x"; }
void t_y() { order += "y"; }
NsfTerminateHandler terminate_x = {t_x, nullptr};
NsfTerminateHandler terminate_y = {t_y, nullptr};

TEST(NsfReset, RunsByPriorityThenRegistrationOrder) {
  nsf_clear_reset_handlers();
  nsf_add_reset_handlers(reset_first);
  nsf_add_reset_handlers(reset_second);
  order.clear();
  nsf_reset();
  // 4: c; 12: a, e; 15: b (registered as 20), d.
  EXPECT_EQ(order, "caebd");
}

TEST(NsfTerminate, RunsNewestFirstThenEmptiesTheResetLists) {
  nsf_clear_reset_handlers();
  nsf_add_reset_handlers(reset_first);
  nsf_add_terminate_handler(&terminate_x);
  nsf_add_terminate_handler(&terminate_y);
  order.clear();
  nsf_terminate();
  EXPECT_EQ(order, "yx");
  order.clear();
  nsf_terminate();
  nsf_reset();
  EXPECT_EQ(order, "");
}

// ---- Level tables -----------------------------------------------------------------

TEST(NsfLogTables, LogAndLinearValuesRoundTrip) {
  nsf_init_log_tables();
  EXPECT_EQ(nsf_to_log(0), 0x1E000u);  // 15 octaves down
  EXPECT_EQ(nsf_to_log(256), 0u);      // 2^30
  EXPECT_EQ(nsf_to_log(128), 8192u);   // one octave down
  EXPECT_EQ(nsf_to_log(1), 65536u);    // eight octaves down
  EXPECT_EQ(nsf_to_log(-1), 65537u);   // the sign is bit 0

  EXPECT_EQ(nsf_from_log(0, 0), 1 << 30);
  EXPECT_EQ(nsf_from_log(4096, 0), 759250124);  // 2^29.5
  EXPECT_EQ(nsf_from_log(0, 1), 1 << 29);
  EXPECT_EQ(nsf_from_log(1, 2), -(1 << 28));
  EXPECT_EQ(nsf_from_log(0, 30), 0);
  EXPECT_EQ(nsf_from_log(0x1E000, 15), 0);

  for (int i = 1; i <= 256; ++i) {
    const double expected = double(i) * (1 << 22);
    EXPECT_NEAR(nsf_from_log(nsf_to_log(i), 0), expected, expected * 3e-4) << i;
    EXPECT_NEAR(nsf_from_log(nsf_to_log(-i), 0), -expected, expected * 3e-4) << i;
  }
}

TEST(NsfLogTables, GameBoyCopyIsSharedAndReferenceCounted) {
  const NsfLogTables* first = nsf_acquire_log_tables();
  ASSERT_NE(first, nullptr);
  const NsfLogTables* second = nsf_acquire_log_tables();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->log[0], 0x1E000u);
  EXPECT_EQ(first->log[1], 57344u);  // 2^23: seven octaves down
  EXPECT_EQ(first->log[64], 8192u);
  EXPECT_EQ(first->log[128], 0u);
  EXPECT_EQ(first->linear[0], 1 << 30);
  EXPECT_EQ(first->linear[2048], 759250124);

  nsf_release_log_tables(first);
  EXPECT_EQ(second->log[1], 57344u);  // still held by the second reference
  nsf_release_log_tables(second);

  const NsfLogTables* again = nsf_acquire_log_tables();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->log[1], 57344u);
  nsf_release_log_tables(again);
}

}  // namespace
