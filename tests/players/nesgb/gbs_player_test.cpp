// The Game Boy player and its sound unit inside the engine: hand-made GBS
// and GBR images loaded through nsf_load and started in the chip classes'
// calling order, their routines counting their calls in work RAM.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "players/nesgb/gb/gbs_apu.h"
#include "players/nesgb/gb/gbs_context.h"
#include "players/nesgb/gbs_player.h"
#include "players/nesgb/nsf_engine.h"
#include "tests/players/nesgb/gbs_image.h"

namespace {

using gbstest::GbsImage;

constexpr uint32_t kRate = 44100;

int Load(const std::vector<uint8_t>& bytes) { return nsf_load(bytes.data(), uint32_t(bytes.size())); }

// Load, rate, song start on two channels.
int Start(const std::vector<uint8_t>& bytes, int song = 1) {
  const int result = Load(bytes);
  if (result != NSF_LOAD_OK) return result;
  nsf_set_frequency(kRate);
  nsf_set_song(song);
  nsf_reset();
  nsf_set_channels(2);
  return result;
}

// Runs the processor for `seconds` of output without rendering sound.
void Play(double seconds) { nsf_render(nullptr, uint32_t(seconds * kRate)); }

uint32_t Remaining(int entry) {
  uint32_t left = 0;
  return gbs_event_remaining(&gbs_context()->events, entry, &left) ? left : 0;
}

struct GbsPlayerTest : ::testing::Test {
  void TearDown() override { nsf_terminate(); }
};

TEST_F(GbsPlayerTest, BothModeRunsTheImagesHandlersThenPlay) {
  GbsImage image;
  image.control = 0x44;
  image.play = 0x0500;
  image.at(0x0400, {0xC9});
  image.at(0x0440, gbstest::Counter(0xC001));  // vertical blank
  image.at(0x0448, gbstest::Counter(0xC002));  // timer
  image.at(0x0500, gbstest::Counter(0xC000));
  ASSERT_EQ(Start(image.bytes()), NSF_LOAD_OK);
  EXPECT_EQ(gbs_context()->ie, 5);
  Play(1.0);
  const int vblanks = gbs_bus_read(0xC001), timers = gbs_bus_read(0xC002), plays = gbs_bus_read(0xC000);
  EXPECT_NEAR(vblanks, 60, 1);
  EXPECT_NEAR(timers, 64, 1);
  EXPECT_NEAR(plays, vblanks + timers, 1);
}

TEST_F(GbsPlayerTest, InterruptSourcesAndPeriods) {
  struct Case {
    uint8_t control;
    uint32_t vblank;  // cycles to the first vertical blank
    uint32_t timer;   // to the first timer overflow (0: none)
    uint8_t ie;
  };
  const Case cases[] = {
      {0x04, 70224, 65536, 4},
      {0x00, 70224, 0, 1},
      {0x80, 140448, 0, 1},
      {0x05, 70224, 1024, 4},  // TAC speed 1: shift 4
  };
  for (const Case& c : cases) {
    GbsImage image = gbstest::PulseImage();
    image.control = c.control;
    ASSERT_EQ(Start(image.bytes()), NSF_LOAD_OK);
    GbsContext* g = gbs_context();
    EXPECT_EQ(g->ie, c.ie) << int(c.control);
    EXPECT_EQ(Remaining(g->vblank_event), c.vblank) << int(c.control);
    EXPECT_EQ(Remaining(g->timer_event), c.timer) << int(c.control);
  }
  // Timer play: 64 calls a second.
  ASSERT_EQ(Start(gbstest::PulseImage().bytes()), NSF_LOAD_OK);
  Play(1.0);
  EXPECT_NEAR(gbs_bus_read(0xC000), 64, 1);
  // Double speed counts twice the cycles per sample.
  GbsImage fast = gbstest::PulseImage();
  fast.control = 0x80;
  ASSERT_EQ(Start(fast.bytes()), NSF_LOAD_OK);
  EXPECT_EQ(gbs_context()->cycles_per_sample, uint32_t((uint64_t(GBS_CLOCK) << 16) / kRate));
}

TEST_F(GbsPlayerTest, SongNumberReachesInitInA) {
  GbsImage image;
  image.at(0x0400, {0xEA, 0x10, 0xC0, 0xC9});  // LD (0xC010),A ; RET
  image.songs = 4;
  ASSERT_EQ(Start(image.bytes(), 2), NSF_LOAD_OK);
  EXPECT_EQ(gbs_bus_read(0xC010), 1);
  // With no song count every song starts with the first song.
  image.songs = 0;
  image.first = 3;
  ASSERT_EQ(Start(image.bytes(), 5), NSF_LOAD_OK);
  EXPECT_EQ(gbs_bus_read(0xC010), 2);
}

TEST_F(GbsPlayerTest, DividerAndTimerCounter) {
  ASSERT_EQ(Start(gbstest::PulseImage().bytes()), NSF_LOAD_OK);
  GbsContext* g = gbs_context();
  g->divider_base = 12345;
  gbs_bus_write(0xFF04, 0x00);
  EXPECT_EQ(gbs_bus_read(0xFF04), 0);
  g->divider_base += 512;
  EXPECT_EQ(gbs_bus_read(0xFF04), 2);
  // TIMA counts up toward the overflow (TMA 0xC0, 1024 cycles a count).
  EXPECT_EQ(gbs_bus_read(0xFF05), 0xC0);
  gbs_run_cycles(10240);
  EXPECT_EQ(gbs_bus_read(0xFF05), 0xCA);
  EXPECT_EQ(gbs_bus_read(0xFF07), 0xFC);
  // Stopping the timer unschedules it.
  gbs_bus_write(0xFF07, 0x00);
  EXPECT_EQ(Remaining(g->timer_event), 0u);
  gbs_bus_write(0xFF07, 0x04);
  EXPECT_GT(Remaining(g->timer_event), 0u);
}

TEST_F(GbsPlayerTest, BankSwitchingKeepsTheMapForMissingBanks) {
  GbsImage image = gbstest::PulseImage();
  image.data.resize(0x10000 - image.load);
  for (int bank = 1; bank < 4; ++bank) image.data[size_t(bank * 0x4000 - image.load)] = uint8_t(0xB0 + bank);
  ASSERT_EQ(Start(image.bytes()), NSF_LOAD_OK);
  EXPECT_EQ(gbs_context()->bank_count, 4u);
  EXPECT_EQ(gbs_bus_read(0x4000), 0xB1);
  gbs_bus_write(0x2000, 3);
  EXPECT_EQ(gbs_bus_read(0x4000), 0xB3);
  gbs_bus_write(0x2000, 5);
  EXPECT_EQ(gbs_bus_read(0x4000), 0xB3);
  gbs_bus_write(0x2000, 0);  // bank 0 selects 1
  EXPECT_EQ(gbs_bus_read(0x4000), 0xB1);
  // Cartridge RAM follows the enable value.
  gbs_bus_write(0xA000, 0x5A);
  EXPECT_EQ(gbs_bus_read(0xA000), 0x5A);
  gbs_bus_write(0x0000, 0x00);
  EXPECT_EQ(gbs_bus_read(0xA000), 0xFF);
  gbs_bus_write(0x0000, 0x0A);
  EXPECT_EQ(gbs_bus_read(0xA000), 0x5A);
}

std::vector<uint8_t> GbrImage(uint8_t banks) {
  std::vector<uint8_t> out(0x20 + 0x400, 0);
  std::memcpy(out.data(), "GBRF", 4);
  out[4] = banks;
  out[5] = 0;
  out[6] = 1;
  out[7] = 1;  // vertical blank
  out[8] = 0x00, out[9] = 0x01;    // init 0x0100
  out[0xA] = 0x00, out[0xB] = 0x02;  // vertical-blank handler 0x0200
  out[0x20 + 0x100] = 0xC9;
  out[0x20 + 0x200] = 0xC9;
  return out;
}

TEST_F(GbsPlayerTest, GbrImagesIgnoreTheRamEnable) {
  ASSERT_EQ(Start(GbrImage(2)), NSF_LOAD_OK);
  EXPECT_EQ(nsf_get_song_count(), 256);
  EXPECT_EQ(nsf_get_play_address(), 0x0200);
  gbs_bus_write(0xA000, 0x5A);
  gbs_bus_write(0x0000, 0x00);
  gbs_bus_write(0xA001, 0x33);
  EXPECT_EQ(gbs_bus_read(0xA000), 0x5A);
  EXPECT_EQ(gbs_bus_read(0xA001), 0x33);
}

TEST_F(GbsPlayerTest, HeadersAreBounded) {
  std::vector<uint8_t> bytes = gbstest::PulseImage().bytes();
  EXPECT_EQ(Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 0x6F)), NSF_LOAD_BAD_FORMAT);
  EXPECT_EQ(gbs_context(), nullptr);
  EXPECT_EQ(Load(GbrImage(0)), NSF_LOAD_BAD_FORMAT);
  std::vector<uint8_t> gbr = GbrImage(1);
  EXPECT_EQ(Load(std::vector<uint8_t>(gbr.begin(), gbr.begin() + 0x1F)), NSF_LOAD_BAD_FORMAT);
  const std::vector<uint8_t> other = {'G', 'B', 'X', 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Load(other), NSF_LOAD_BAD_FORMAT);
  // A header with no program after it, and a load address past the ROM.
  EXPECT_EQ(Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 0x70)), NSF_LOAD_BAD_FORMAT);
  EXPECT_EQ(Load(std::vector<uint8_t>(gbr.begin(), gbr.begin() + 0x20)), NSF_LOAD_BAD_FORMAT);
  GbsImage in_vram = gbstest::PulseImage();
  in_vram.load = in_vram.init = 0x8000;
  in_vram.play = 0x8040;
  EXPECT_EQ(Load(in_vram.bytes()), NSF_LOAD_BAD_FORMAT);
  EXPECT_EQ(gbs_context(), nullptr);
  // An image needing more than 255 banks is clipped to them.
  GbsImage huge = gbstest::PulseImage();
  huge.load = 0x7000;
  huge.init = 0x7000;
  huge.at(0x7000, {0xC9});
  huge.data.resize(256 * 0x4000, 0x77);
  ASSERT_EQ(Start(huge.bytes()), NSF_LOAD_OK);
  EXPECT_EQ(gbs_context()->bank_count, 255u);
  EXPECT_EQ(gbs_context()->image[255 * 0x4000 - 1], 0x77);
}

TEST_F(GbsPlayerTest, RegistersAreCopiedForThePanel) {
  ASSERT_EQ(Start(gbstest::PulseImage().bytes()), NSF_LOAD_OK);
  Play(0.1);
  uint8_t block[256] = {};
  gbs_get_registers(block);
  uint32_t sp = 0;
  std::memcpy(&sp, block + 0x1C, 4);
  EXPECT_EQ(sp, 0xFFFEu);
  EXPECT_EQ(block[0x11], LR_MODE_PLAYER);
  EXPECT_EQ(block[0x16], 4);
}

// ---- The sound unit -----------------------------------------------------------------

struct ApuTest : ::testing::Test {
  GbsApu* apu = nullptr;
  void SetUp() override {
    gbs_apu_set_mute_mask(0);
    apu = gbs_apu_create();
    ASSERT_NE(apu, nullptr);
    gbs_apu_reset(apu, GBS_CLOCK, kRate);
  }
  void TearDown() override {
    gbs_apu_release(apu);
    gbs_apu_set_write_hook(nullptr, nullptr);
    gbs_apu_set_mute_mask(0);
  }
  void W(uint32_t a, uint8_t v) { gbs_apu_write(apu, a, v); }
  uint8_t R(uint32_t a) { return gbs_apu_read(apu, a); }
  int32_t Left() {
    int32_t acc[2] = {0, 0};
    gbs_apu_mix(apu, acc);
    return acc[0];
  }
};

TEST_F(ApuTest, PowerUpValues) {
  EXPECT_EQ(R(0xFF26), 0xF0);
  EXPECT_EQ(R(0xFF10), 0x80);
  EXPECT_EQ(R(0xFF11), 0xBF);
  EXPECT_EQ(R(0xFF13), 0xFF);
  EXPECT_EQ(R(0xFF30), 0x06);
  EXPECT_EQ(R(0xFF3F), 0xF7);
}

TEST_F(ApuTest, TriggersAndNoiseClock) {
  W(0xFF12, 0x00);
  W(0xFF14, 0x80);
  EXPECT_EQ(R(0xFF26) & 1, 0);
  W(0xFF12, 0x08);
  W(0xFF14, 0x80);
  EXPECT_EQ(R(0xFF26) & 1, 1);

  struct Case {
    uint8_t nr43;
    uint32_t shift, tap1, tap2, period;
  };
  for (const Case& c : {Case{0xFF, 14, 6, 5, 14u << 14}, Case{0xF7, 14, 14, 13, 14u << 14},
                        Case{0x21, 2, 14, 13, 2u << 2}}) {
    W(0xFF22, c.nr43);
    EXPECT_EQ(apu->noise.shift, c.shift);
    EXPECT_EQ(apu->noise.tap1, c.tap1);
    EXPECT_EQ(apu->noise.tap2, c.tap2);
    EXPECT_EQ(apu->noise.period, c.period);
  }
  // NR44 written twice while the noise plays takes two off its length.
  W(0xFF20, 0x00);
  W(0xFF21, 0xF0);
  W(0xFF23, 0x80);
  ASSERT_NE(apu->noise.on, 0u);
  W(0xFF23, 0x00);
  W(0xFF23, 0x00);
  EXPECT_EQ(apu->noise.length_counter, 62u);
}

TEST_F(ApuTest, WaveLevelsAndMasterVolume) {
  // Only the wave is routed; the other three add the silence value.
  const int32_t z = nsf_from_log(apu->tables->log[8], 9);
  gbs_apu_set_mute_mask(0x0B);
  W(0xFF25, 0x44);
  W(0xFF24, 0x00);
  W(0xFF1A, 0x80);
  W(0xFF1C, 0x60);
  W(0xFF1D, 0x00);
  for (uint32_t a = 0xFF30; a <= 0xFF3F; ++a) W(a, 0xFF);
  W(0xFF1E, 0x80);
  EXPECT_NEAR(Left() - 3 * z, 12 << 12, (12 << 12) / 50);
  W(0xFF1A, 0x00);  // off: the wave RAM takes the writes as addressed
  for (uint32_t a = 0xFF30; a <= 0xFF3F; ++a) W(a, 0x33);
  W(0xFF1A, 0x80);
  W(0xFF1E, 0x80);
  EXPECT_NEAR(Left() - 3 * z, 0, 16);  // level 0 lies 15 octaves down

  // NR50 0x77 gives eight times the sum of 0x00.
  GbsApu* other = gbs_apu_create();
  gbs_apu_reset(other, GBS_CLOCK, kRate);
  for (GbsApu* unit : {apu, other}) {
    gbs_apu_reset(unit, GBS_CLOCK, kRate);
    gbs_apu_write(unit, 0xFF12, 0xF0);
    gbs_apu_write(unit, 0xFF14, 0x87);
  }
  gbs_apu_write(apu, 0xFF24, 0x00);
  gbs_apu_write(other, 0xFF24, 0x77);
  gbs_apu_set_mute_mask(0);
  for (int i = 0; i < 100; ++i) {
    int32_t a[2] = {0, 0}, b[2] = {0, 0};
    gbs_apu_mix(apu, a);
    gbs_apu_mix(other, b);
    ASSERT_EQ(b[0], 8 * a[0]);
    ASSERT_EQ(b[1], 8 * a[1]);
  }
  gbs_apu_release(other);
}

TEST_F(ApuTest, HookHearsWaveWritesEvenWhenDropped) {
  static std::vector<std::pair<uint32_t, uint32_t>> heard;
  heard.clear();
  gbs_apu_set_write_hook([](uint32_t i, uint32_t v, void*) { heard.push_back({i, v}); }, nullptr);
  W(0xFF1A, 0x80);
  W(0xFF1C, 0x20);
  W(0xFF1E, 0x80);
  apu->wave.phase = 0xD00;
  const uint8_t before = apu->regs[0x20];
  W(0xFF30, 0xAB);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), (std::pair<uint32_t, uint32_t>{0x20, 0xAB}));
  EXPECT_EQ(apu->regs[0x20], before);
}

}  // namespace
