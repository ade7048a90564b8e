// The NSF player and its memory map: play periods and the cycle step, the
// registers of init and play calls, when play calls happen, the image layout
// and bank switching.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drivers/base/register_sources.h"
#include "players/nesgb/cpu/nsf_cpu.h"
#include "players/nesgb/nsf_player.h"
#include "tests/players/nesgb/nsf_image.h"

namespace {

using nsftest::NsfImage;
using nsftest::RTS;
using nsftest::Start;

// ---- Timing ------------------------------------------------------------------------

TEST(NsfPlayer, MulDivRoundsToNearest) {
  EXPECT_EQ(nsf_mul_div(8333, 357368, 16666), 178684);
  EXPECT_EQ(nsf_mul_div(8333, 357364, 16666), 178682);
  EXPECT_EQ(nsf_mul_div(1, 3, 2), 2);
  EXPECT_EQ(nsf_mul_div(65535, 426932, 20000), 1398949);  // needs the 64-bit product
}

TEST(NsfPlayer, PlayPeriodsFollowTheHeaderAndRegion) {
  struct Case {
    uint8_t region;
    uint16_t ntsc_us, pal_us;
    uint32_t first, second;
  };
  const Case cases[] = {
      {0, 0, 0, 357368, 357364},       // NTSC default 16666 us
      {1, 0, 0, 426932, 426928},       // PAL default 20000 us
      {0, 8333, 0, 178684, 178682},    // 120 Hz
      {1, 8333, 10000, 213466, 213464},
  };
  for (const Case& c : cases) {
    NsfImage image;
    image.region = c.region;
    image.ntsc_us = c.ntsc_us;
    image.pal_us = c.pal_us;
    image.at(0x8000, {RTS}).at(0x8080, {RTS});
    ASSERT_EQ(Start(image), NSF_LOAD_OK);
    EXPECT_EQ(nsf_player_state().periods[0], c.first);
    EXPECT_EQ(nsf_player_state().periods[1], c.second);
  }
}

TEST(NsfPlayer, CycleStepIsProcessorCyclesPerSample) {
  NsfImage image;
  image.at(0x8000, {RTS}).at(0x8080, {RTS});
  ASSERT_EQ(Start(image), NSF_LOAD_OK);
  const double step = double(nsf_player_state().cycle_step) / (1 << 24);
  EXPECT_EQ(nsf_player_state().cycle_step >> 24, 40u);
  EXPECT_NEAR(step, 21477270.0 / 12 / 44100, 1e-6);
  EXPECT_NEAR(step - 40, 0.5844, 1e-4);
}

TEST(NsfPlayer, SpeedModesScaleTheCycleStepWithoutWrapping) {
  NsfImage image;
  image.at(0x8000, {RTS}).at(0x8080, {RTS});
  ASSERT_EQ(Start(image, 1, 8000), NSF_LOAD_OK);
  struct Case {
    int mode;
    int32_t value;
    double cycles;
  };
  const Case cases[] = {
      {NSF_CLOCK_NORMAL, 0, 21477270.0 / 96000},
      {NSF_CLOCK_SLOW, 4, double(21477270 / 4) / 96000},
      {NSF_CLOCK_FAST, 4, 4.0 * 21477270 / 96000},       // 894 whole cycles
      {NSF_CLOCK_FAST, 1000, 1000.0 * 21477270 / 96000},  // past a 32-bit product
      {7, 9, 21477270.0 / 96000},
  };
  for (const Case& c : cases) {
    nsf_set_clock(c.mode, c.value);
    EXPECT_NEAR(double(nsf_player_state().cycle_step) / (1 << 24), c.cycles, 1e-5)
        << "mode " << c.mode << " value " << c.value;
  }
}

// ---- Routine calls -------------------------------------------------------------------

// Init dumps A, X, Y, the pushed status and S at 0x10-0x14 and counts at
// 0x30, then leaves X = 0x77, Y = 0x66; play dumps at 0x20-0x24 and counts at
// 0x31.
// STA base, STX base+1, STY base+2, PHP PLA STA base+3, TSX STX base+4, INC count.
std::vector<uint8_t> Dump(uint8_t base, uint8_t count) {
  return {0x85, base, 0x86, uint8_t(base + 1), 0x84, uint8_t(base + 2), 0x08, 0x68, 0x85,
          uint8_t(base + 3), 0xBA, 0x86, uint8_t(base + 4), 0xE6, count};
}

// A, X, Y, P and S as a routine dumped them at `base`.
std::vector<uint8_t> Dumped(uint32_t base) {
  std::vector<uint8_t> v;
  for (uint32_t a = base; a < base + 5; ++a) v.push_back(nsf_cpu_read(a));
  return v;
}

NsfImage DumpingImage(uint8_t songs = 5) {
  NsfImage image;
  image.songs = songs;
  image.init = 0x8000;
  image.play = 0x8040;
  std::vector<uint8_t> init = Dump(0x10, 0x30);
  init.insert(init.end(), {0xA2, 0x77, 0xA0, 0x66, RTS});  // LDX #0x77, LDY #0x66
  std::vector<uint8_t> play = Dump(0x20, 0x31);
  play.push_back(RTS);
  image.at(0x8000, init).at(0x8040, play);
  return image;
}

TEST(NsfPlayer, InitAndPlayCallsStartWithTheirRegisters) {
  ASSERT_EQ(Start(DumpingImage(), 3), NSF_LOAD_OK);
  // The init call: A = song - 1, X = 0 (NTSC), Y = 0, S = 0xFF (0xFD inside
  // the routine), P = 0x26 (pushed with B and bit 5).
  EXPECT_EQ(Dumped(0x10), (std::vector<uint8_t>{2, 0, 0, 0x36, 0xFD}));
  EXPECT_EQ(nsf_cpu_read(0x30), 1);

  // The init routine returned at once: the first play call runs at the first
  // sample, with A = 0, P = 0x22 and X, Y as the init routine left them.
  EXPECT_EQ(nsf_cpu_read(0x31), 0);
  nsf_render(nullptr, 1);
  EXPECT_EQ(nsf_cpu_read(0x31), 1);
  EXPECT_EQ(Dumped(0x20), (std::vector<uint8_t>{0, 0x77, 0x66, 0x32, 0xFD}));

  // A PAL image gets X = 1 in its init call.
  NsfImage pal = DumpingImage();
  pal.region = 1;
  ASSERT_EQ(Start(pal, 1), NSF_LOAD_OK);
  EXPECT_EQ(nsf_cpu_read(0x10), 0);
  EXPECT_EQ(nsf_cpu_read(0x11), 1);
}

TEST(NsfPlayer, FastSpeedAtALowRateRunsAllItsCycles) {
  // 894 cycles per sample at 8 kHz: the program's tempo is four times the
  // normal one, 240 play calls a second.
  ASSERT_EQ(Start(DumpingImage(), 1, 8000), NSF_LOAD_OK);
  nsf_set_clock(NSF_CLOCK_FAST, 4);
  nsf_render(nullptr, 8000);
  EXPECT_NEAR(nsf_cpu_read(0x31), 241, 2);
}

TEST(NsfPlayer, PlayCallsFollowThePlayPeriod) {
  ASSERT_EQ(Start(DumpingImage()), NSF_LOAD_OK);
  nsf_render(nullptr, 44100);
  // 60.1 calls a second (the first at sample 1), counted modulo 256.
  EXPECT_NEAR(nsf_cpu_read(0x31), 61, 1);
  EXPECT_EQ(register_sources().nsf_get_registers, nsf_get_registers);
}

TEST(NsfPlayer, PlayRoutineLongerThanAPeriodSkipsACall) {
  NsfImage image;
  image.init = 0x8000;
  image.play = 0x8040;
  image.at(0x8000, {RTS});
  // About 1.5 periods (45,000 cycles) of delay loop, then a count.
  image.at(0x8040, {0xA2, 35,                    // LDX #35
                    0xA0, 0x00,                  // LDY #0
                    0x88, 0xD0, 0xFD,            // DEY / BNE
                    0xCA, 0xD0, 0xF8,            // DEX / BNE
                    0xE6, 0x31, RTS});           // INC 0x31
  ASSERT_EQ(Start(image), NSF_LOAD_OK);
  nsf_render(nullptr, 44100);
  // Every second period starts a call: about 30 a second instead of 60.
  EXPECT_NEAR(nsf_cpu_read(0x31), 30, 1);
  EXPECT_EQ(nsf_take_frame_flag(), 0x40);
}

TEST(NsfPlayer, EqualInitAndPlayStartsWithAPlayCallWhenIdle) {
  NsfImage image;
  image.songs = 3;
  image.init = image.play = 0x8000;
  image.at(0x8000, {0x18, 0x69, 0x40, 0x85, 0x10, RTS});  // CLC, ADC #0x40, STA 0x10
  ASSERT_EQ(Start(image, 1), NSF_LOAD_OK);
  nsf_render(nullptr, 1000);
  ASSERT_TRUE(nsf_player_state().idle);

  nsf_set_song(3);
  nsf_reset();  // work RAM cleared, then a play call (A = 0), not an init call (A = 2)
  EXPECT_EQ(nsf_cpu_read(0x10), 0);
  nsf_render(nullptr, 1);
  EXPECT_EQ(nsf_cpu_read(0x10), 0x40);
}

TEST(NsfPlayer, InitThatDoesNotReturnHoldsBackPlayCalls) {
  NsfImage image;
  image.init = 0x8000;
  image.play = 0x8040;
  image.at(0x8000, {0xE6, 0x30, 0x4C, 0x00, 0x80});  // INC 0x30, JMP 0x8000
  image.at(0x8040, {0xE6, 0x31, RTS});
  ASSERT_EQ(Start(image), NSF_LOAD_OK);
  EXPECT_FALSE(nsf_player_state().idle);
  nsf_render(nullptr, 4410);
  EXPECT_EQ(nsf_cpu_read(0x31), 0);
}

// ---- Image memory and banks -----------------------------------------------------------

// Data of `pages` 4 KB pages, each filled with its page number + 1, with an
// RTS at its first byte.
std::vector<uint8_t> Pages(int pages) {
  std::vector<uint8_t> data(size_t(pages) * 4096);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i / 4096 + 1);
  data[0] = RTS;  // the init and play routine
  return data;
}

std::vector<uint8_t> WindowMarks() {
  std::vector<uint8_t> marks;
  for (uint32_t a = 0x8000; a <= 0xF000; a += 0x1000) marks.push_back(nsf_cpu_read(a + 0x10));
  return marks;
}

TEST(NsfMemory, PlainImagesShowFromTheirLoadPage) {
  NsfImage three;
  three.data = Pages(3);
  three.init = three.play = 0x8000;
  ASSERT_EQ(Start(three), NSF_LOAD_OK);
  EXPECT_EQ(nsf_memory_page_count(), 3u);
  EXPECT_EQ(WindowMarks(), (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0}));

  NsfImage offset;
  offset.load = 0xC123;
  offset.init = offset.play = 0xC123;
  offset.data = std::vector<uint8_t>(1000 - 128, 0x5A);
  offset.data[0] = RTS;
  ASSERT_EQ(Start(offset), NSF_LOAD_OK);
  EXPECT_EQ(nsf_memory_page_count(), 1u);
  EXPECT_EQ(nsf_cpu_read(0xC123), RTS);
  EXPECT_EQ(nsf_cpu_read(0xC124), 0x5A);
  EXPECT_EQ(nsf_cpu_read(0xC122), 0x00);
  for (uint32_t a : {0x8200u, 0x9200u, 0xA200u, 0xB200u, 0xD200u}) EXPECT_EQ(nsf_cpu_read(a), 0x00) << a;

  NsfImage low;
  low.load = 0x8123;
  low.init = low.play = 0x8123;
  low.data = std::vector<uint8_t>(1000 - 128, 0x33);
  ASSERT_EQ(Start(low), NSF_LOAD_OK);
  EXPECT_EQ(nsf_memory_page_count(), 1u);
  EXPECT_EQ(nsf_cpu_read(0x8123), 0x33);
  EXPECT_EQ(nsf_cpu_read(0x8122), 0x00);
}

TEST(NsfMemory, BankRegistersSwitchTheWindows) {
  NsfImage image;
  image.data = Pages(4);
  image.banks = {0, 1, 2, 3, 0, 1, 2, 3};
  ASSERT_EQ(Start(image), NSF_LOAD_OK);
  EXPECT_EQ(WindowMarks(), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4}));
  nsf_cpu_write(0x5FFA, 0x05);  // past the last page: zeros
  EXPECT_EQ(nsf_cpu_read(0xA010), 0);
  nsf_cpu_write(0x5FFA, 0x02);
  EXPECT_EQ(nsf_cpu_read(0xA010), 3);
  nsf_cpu_write(0x5000, 0x01);  // not a bank register
  EXPECT_EQ(WindowMarks(), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4}));
  // Windows are views: an image without FDS writes keeps its pages.
  nsf_cpu_write(0x9010, 0xEE);
  EXPECT_EQ(nsf_cpu_read(0x9010), 2);
  // The set-up at the next song start brings back the header's banks.
  nsf_cpu_write(0x5FF8, 0x03);
  nsf_reset();
  EXPECT_EQ(WindowMarks(), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST(NsfMemory, FdsImagesWriteThroughTheirWindows) {
  NsfImage image;
  image.devices = NSF_DEVICE_FDS;
  image.data = Pages(4);
  image.banks = {0, 1, 2, 3, 0, 1, 2, 3};  // bytes 6-7 also fill the cartridge RAM
  ASSERT_EQ(Start(image), NSF_LOAD_OK);
  EXPECT_EQ(nsf_cpu_read(0x6010), 3);
  EXPECT_EQ(nsf_cpu_read(0x7010), 4);

  nsf_cpu_write(0x9010, 0xEE);  // into image page 1
  EXPECT_EQ(nsf_cpu_read(0x9010), 0xEE);
  EXPECT_EQ(nsf_cpu_read(0xD010), 0xEE);  // the same page in another window
  nsf_cpu_write(0x5FFF, 0x01);
  EXPECT_EQ(nsf_cpu_read(0xF010), 0xEE);

  // The cartridge RAM holds a copy: writes stay there.
  nsf_cpu_write(0x5FF6, 0x02);
  nsf_cpu_write(0x6010, 0x77);
  EXPECT_EQ(nsf_cpu_read(0x6010), 0x77);
  EXPECT_EQ(nsf_cpu_read(0xA010), 3);
  nsf_cpu_write(0x5FF6, 0x02);
  EXPECT_EQ(nsf_cpu_read(0x6010), 3);
  nsf_cpu_write(0x5FF7, 0x09);  // no such page: cleared
  EXPECT_EQ(nsf_cpu_read(0x7010), 0);
}

TEST(NsfMemory, WorkRamMirrorsAndStatusToggle) {
  NsfImage image;
  image.at(0x8000, {RTS}).at(0x8080, {RTS});
  ASSERT_EQ(Start(image), NSF_LOAD_OK);
  nsf_cpu_write(0x0001, 0x42);
  EXPECT_EQ(nsf_cpu_read(0x0801), 0x42);
  EXPECT_EQ(nsf_cpu_read(0x1801), 0x42);
  nsf_cpu_write(0x1FFF, 0x24);
  EXPECT_EQ(nsf_cpu_read(0x07FF), 0x24);

  // 0x2002 reads 0xFF, then 0x7F 255 times, then 0xFF again; its mirrors
  // share the toggle and the other registers read 0xFF.
  EXPECT_EQ(nsf_cpu_read(0x2002), 0xFF);
  for (int i = 0; i < 255; ++i) ASSERT_EQ(nsf_cpu_read(i % 2 ? 0x200A : 0x2002), 0x7F) << i;
  EXPECT_EQ(nsf_cpu_read(0x2002), 0xFF);
  EXPECT_EQ(nsf_cpu_read(0x2000), 0xFF);
  EXPECT_EQ(nsf_cpu_read(0x3FFF), 0x00);

  // Cartridge RAM survives song starts; work RAM does not.
  nsf_cpu_write(0x6100, 0x99);
  nsf_cpu_write(0x0100, 0x99);
  EXPECT_EQ(nsf_cpu_read(0x6100), 0x99);
  nsf_reset();
  EXPECT_EQ(nsf_cpu_read(0x0100), 0x00);
}

TEST(NsfMemory, RegistersReachTheRegisterView) {
  ASSERT_EQ(Start(DumpingImage()), NSF_LOAD_OK);
  nsf_render(nullptr, 10);
  ASSERT_NE(register_sources().nsf_get_registers, nullptr);
  uint32_t block[NSF_REGISTER_BLOCK_SIZE / 4];
  std::fill(std::begin(block), std::end(block), 0xDEADBEEF);
  register_sources().nsf_get_registers(block);
  EXPECT_EQ(block[5], NSF_IDLE_ADDRESS);  // PC: parked on the trap
  EXPECT_EQ(block[4], 0xFFu);             // S
  EXPECT_EQ(block[1] & 0xC3, 0x00u);      // P after INC of 1
  EXPECT_EQ(block[NSF_REGISTER_BLOCK_SIZE / 4 - 1], 0u);
}

}  // namespace
