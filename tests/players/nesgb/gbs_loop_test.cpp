// The Game Boy player's idle-loop passing: every image renders the same
// samples with the loops passed over as with every instruction run, and the
// loops it waits in are passed over at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu/kit/loop_watch.h"
#include "players/nesgb/nsf_engine.h"
#include "tests/players/nesgb/gbs_image.h"
#include "tests/support/testdata.h"

namespace {

using gbstest::GbsImage;

constexpr uint32_t kRate = 44100;

struct Rendered {
  std::vector<int16_t> samples;
  uint64_t turns = 0;  // loop turns passed over
};

Rendered Render(const std::vector<uint8_t>& image, int song, double seconds, bool passing) {
  Rendered r;
  cpu_loop::enabled = passing;
  const uint64_t turns = cpu_loop::turns_passed;
  EXPECT_EQ(nsf_load(image.data(), uint32_t(image.size())), NSF_LOAD_OK);
  nsf_set_frequency(kRate);
  nsf_set_song(song);
  nsf_reset();
  nsf_set_channels(2);
  nsf_clear_dc_cut();  // the cut's state outlives the image
  r.samples.resize(size_t(seconds * kRate) * 2);
  nsf_render(r.samples.data(), uint32_t(r.samples.size() / 2));
  nsf_terminate();
  cpu_loop::enabled = true;
  r.turns = cpu_loop::turns_passed - turns;
  return r;
}

// The first sample that differs, or -1.
long FirstDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return long(i);
  return -1;
}

// LD HL,0xC000 / INC (HL) / LD A,(HL) / AND 0x3F / ADD 0x80 / LDH (NR13),A /
// LD A,0x86 / LDH (NR14),A / RET: each call moves square 1's pitch and keys it
// again, so a call a few cycles late shows in the samples.
std::vector<uint8_t> Retune(uint16_t counter) {
  return {0x21, uint8_t(counter), uint8_t(counter >> 8), 0x34, 0x7E, 0xE6, 0x3F, 0xC6, 0x80, 0xE0, 0x13,
          0x3E, 0x86, 0xE0, 0x14, 0xC9};
}

GbsImage RetuneImage(uint8_t control, uint8_t tma) {
  GbsImage image = gbstest::PulseImage();
  image.control = control;
  image.tma = tma;
  image.at(0x0440, Retune(0xC000));
  return image;
}

// Init keys square 1, then never returns: it polls a flag in work RAM that
// the play routine (the timer's) sets, and retunes on each.
GbsImage PollingImage() {
  GbsImage image = gbstest::PulseImage();
  std::vector<uint8_t> init = gbstest::Writes({{0x26, 0x80}, {0x24, 0x77}, {0x25, 0x11}, {0x11, 0x80},
                                               {0x12, 0xF0}, {0x13, 0xD6}, {0x14, 0x86}});
  init.pop_back();  // no RET
  const std::vector<uint8_t> poll = {
      0xFB,                    // EI
      0xFA, 0x10, 0xC0,        // wait: LD A,(0xC010)
      0xA7,                    // AND A
      0x28, 0xFA,              // JR Z,wait
      0xAF,                    // XOR A
      0xEA, 0x10, 0xC0,        // LD (0xC010),A
      0xFA, 0x00, 0xC0,        // LD A,(0xC000)
      0x3C,                    // INC A
      0xEA, 0x00, 0xC0,        // LD (0xC000),A
      0xE0, 0x13,              // LDH (NR13),A
      0x18, 0xEB,              // JR wait
  };
  init.insert(init.end(), poll.begin(), poll.end());
  image.at(0x0400, init);
  image.at(0x0440, {0x3E, 0x01, 0xEA, 0x10, 0xC0, 0xC9});  // LD A,1 / LD (0xC010),A / RET
  return image;
}

TEST(GbsLoopPassing, ImagesRenderTheSameSamplesWithTheLoopsPassedOver) {
  struct Case {
    const char* name;
    GbsImage image;
    bool waits;  // in a loop that can be passed over
  };
  GbsImage both = RetuneImage(0x44, 0xC0);
  both.play = 0x0500;
  both.at(0x0440, Retune(0xC001));  // vertical blank
  both.at(0x0448, Retune(0xC002));  // timer
  both.at(0x0500, Retune(0xC000));
  const Case cases[] = {
      // The timer's play: the vertical blank's request, never enabled, keeps
      // ending the HALT, so the stub's EI / HALT / JR loop spins.
      {"timer, 64 Hz", RetuneImage(0x04, 0xC0), true},
      {"timer, 16 kHz counts", RetuneImage(0x05, 0x80), true},
      {"timer, double speed", RetuneImage(0x84, 0xF0), true},
      {"both handlers", both, true},
      // The vertical blank's play: the HALT waits on its own.
      {"vertical blank", RetuneImage(0x00, 0), false},
      {"polling work RAM", PollingImage(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = c.image.bytes();
    const Rendered stepped = Render(bytes, 1, 3.0, false);
    const Rendered passed = Render(bytes, 1, 3.0, true);
    EXPECT_EQ(stepped.turns, 0u);
    if (c.waits) {
      EXPECT_GT(passed.turns, 1000u);
    }
    EXPECT_EQ(FirstDifference(stepped.samples, passed.samples), -1);
  }
}

TEST(GbsLoopPassing, RealFileRendersTheSameSamples) {
  MIRL_NEED_TESTDATA("music/devsound_demo.gbs");
  std::ifstream in(mirl_test::testdata_path("music/devsound_demo.gbs"), std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (int song = 1; song <= 3; ++song) {
    SCOPED_TRACE(song);
    const Rendered stepped = Render(bytes, song, 4.0, false);
    const Rendered passed = Render(bytes, song, 4.0, true);
    EXPECT_EQ(FirstDifference(stepped.samples, passed.samples), -1);
  }
}

}  // namespace
