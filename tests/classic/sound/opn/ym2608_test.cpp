#include <gtest/gtest.h>

#include <vector>

#include "tests/classic/sound/opn/opn_test_util.h"
#include "tests/sound/chips/signal.h"

using namespace opntest;

namespace {

constexpr int kRate = 44100;
constexpr int kClock = 7987200;

struct Chip2608 {
  std::vector<uint8_t> rom;
  std::vector<uint8_t> ram;
  Owned<ym2608_state> chip;
  explicit Chip2608(bool with_rom = true, size_t ram_size = 0x40000) : ram(ram_size) {
    if (with_rom) rom.assign(YM2608_RHYTHM_ROM_SIZE, 0x08);  // small alternating steps
    chip.reset(ym2608_init(kClock, kRate, with_rom ? rom.data() : nullptr, ram.data(),
                           uint32_t(ram.size()), nullptr, nullptr, nullptr));
    ym2608_reset(chip.get());
  }
  ym2608_state* operator->() { return chip.get(); }
  ym2608_state* get() { return chip.get(); }
};

TEST(Ym2608, ThreeChannelModeUntilRegister29Bit7) {
  Chip2608 c;
  Write(c.get(), 0x28, 0xF4);  // channel code 4: channel 1 while in 3-channel mode
  for (const opn_slot& s : c->ch[0].slot) EXPECT_EQ(s.key, 1);
  for (const opn_slot& s : c->ch[3].slot) EXPECT_EQ(s.key, 0);
  Write(c.get(), 0x28, 0x04);
  Write(c.get(), 0x29, 0x80);
  Write(c.get(), 0x28, 0xF4);
  for (const opn_slot& s : c->ch[3].slot) EXPECT_EQ(s.key, 1);
  for (const opn_slot& s : c->ch[0].slot) EXPECT_EQ(s.key, 0);
}

TEST(Ym2608, PanMasksRouteChannelsToSides) {
  Chip2608 c;
  Write(c.get(), 0x29, 0x80);
  SetupCarriers(c.get(), 4);
  SetFrequency(c.get(), 4, 0x400, 4);
  Write(c.get(), 0x1B5, 0x40);  // right only
  KeyOn(c.get(), 4, 0x8);
  std::vector<int32_t> l(2000), r(2000);
  int32_t* outs[2] = {l.data(), r.data()};
  ym2608_update(c.get(), outs, 2000);
  EXPECT_EQ(sigtest::PeakToPeak(std::vector<double>(l.begin(), l.end())), 0);
  EXPECT_GT(sigtest::AcRms(std::vector<double>(r.begin(), r.end())), 1000);
}

TEST(Ym2608, StatusPortsAndFlagControl) {
  Chip2608 c;
  ym2608_write(c.get(), 0, 0xFF);
  EXPECT_EQ(ym2608_read(c.get(), 1), 1);  // identification
  ym2608_write(c.get(), 2, 0x0F);
  EXPECT_EQ(ym2608_read(c.get(), 3), 0x80);

  // BRDY is raised by the delta-T reset; the timers and EOS follow.
  Write(c.get(), 0x27, 0x0F);
  ym2608_timer_over(c.get(), 0);
  ym2608_timer_over(c.get(), 1);
  ym2608_deltat_status_set(c.get(), 0x04);  // EOS
  EXPECT_EQ(c->opn.st.status, 0x0F);
  EXPECT_EQ(ym2608_read(c.get(), 0), 0x03);
  EXPECT_EQ(ym2608_read(c.get(), 2), 0x03);  // flag mask 0xE3 hides EOS and BRDY
  Write(c.get(), 0x110, 0x00);               // unmask everything
  EXPECT_EQ(ym2608_read(c.get(), 2), 0x0F);
  Write(c.get(), 0x110, 0x80);  // clear all but BRDY
  EXPECT_EQ(c->opn.st.status, 0x08);
  EXPECT_EQ(ym2608_read(c.get(), 2), 0x08);
}

TEST(Ym2608, EosRaisesTheInterruptThroughTheMasks) {
  Chip2608 c;
  Write(c.get(), 0x110, 0x1B);  // flag mask: only EOS (bit 2) passes
  EXPECT_EQ(c->opn.st.irqmask, 0x04);
  ym2608_deltat_status_set(c.get(), 0x04);
  EXPECT_EQ(c->opn.st.irq, 1);
  Write(c.get(), 0x29, 0x1B);  // chip irq mask without EOS: line falls
  EXPECT_EQ(c->opn.st.irq, 0);
}

TEST(Ym2608, RhythmVoiceStopsAtItsEndAddress) {
  Chip2608 c;
  Write(c.get(), 0x11, 0x3F);  // rhythm total level 0 dB
  Write(c.get(), 0x18, 0xDF);  // BD: both sides, IL 0 dB
  Write(c.get(), 0x10, 0x01);  // key on BD
  ASSERT_EQ(c->adpcm[0].playing, 1);
  // BD spans 0x1C0 bytes = 0x380 nibbles at 55.5 kHz / 3 per nibble.
  const double nibble_rate = double(kClock) / 144 / 3;
  const int expect = int(0x380 / nibble_rate * kRate);
  std::vector<int32_t> l(1), r(1);
  int32_t* outs[2] = {l.data(), r.data()};
  int samples = 0;
  bool sounded = false;
  while (c->adpcm[0].playing && samples < 10 * expect) {
    l[0] = r[0] = 0;
    ym2608_update(c.get(), outs, 1);
    sounded |= l[0] != 0;
    ++samples;
  }
  EXPECT_TRUE(sounded);
  EXPECT_NEAR(samples, expect, 3);
  EXPECT_EQ(l[0], 0);  // nothing from the voice in its last sample
  EXPECT_EQ(r[0], 0);
}

TEST(Ym2608, RhythmNeedsTheRomAndHonoursItsMuteBit) {
  Chip2608 none(false);
  Write(none.get(), 0x10, 0x3F);
  for (const adpcma_channel& a : none->adpcm) EXPECT_EQ(a.playing, 0);

  Chip2608 c;
  Write(c.get(), 0x11, 0x3F);
  Write(c.get(), 0x19, 0xDF);  // SD
  opn_set_mute_mask(c.get(), 1 << 11);
  Write(c.get(), 0x10, 0x02);
  EXPECT_EQ(sigtest::PeakToPeak(Render(c.get(), 500)), 0);
  opn_set_mute_mask(c.get(), 0);
  EXPECT_GT(sigtest::PeakToPeak(Render(c.get(), 500)), 0);
  Write(c.get(), 0x10, 0x82);  // dump
  EXPECT_EQ(c->adpcm[1].playing, 0);
}

// The delta-T unit reached through the second bank: write memory, then play.
TEST(Ym2608, DeltaTMemoryWriteAndPlaybackThroughPorts) {
  Chip2608 c;
  Write(c.get(), 0x100, 0x01);  // reset
  Write(c.get(), 0x101, 0x02);  // 1-bit DRAM: 32-byte units, bit-plane layout
  Write(c.get(), 0x102, 0x00);
  Write(c.get(), 0x103, 0x00);
  Write(c.get(), 0x104, 0x01);
  Write(c.get(), 0x105, 0x00);  // end = 63
  Write(c.get(), 0x100, 0x60);  // memory write
  for (int i = 0; i < 64; ++i) Write(c.get(), 0x108, i & 1 ? 0x77 : 0x11);
  Write(c.get(), 0x100, 0x20);  // memory read
  ym2608_write(c.get(), 2, 0x08);
  EXPECT_EQ(ym2608_read(c.get(), 3), 0);
  EXPECT_EQ(ym2608_read(c.get(), 3), 0);
  EXPECT_EQ(ym2608_read(c.get(), 3), 0x11);
  EXPECT_EQ(ym2608_read(c.get(), 3), 0x77);

  Write(c.get(), 0x101, 0xC2);  // both sides
  Write(c.get(), 0x109, 0x00);
  Write(c.get(), 0x10A, 0x80);  // delta-N half rate
  Write(c.get(), 0x10B, 0xFF);
  Write(c.get(), 0x100, 0xA0);  // start from memory
  EXPECT_EQ(ym2608_read(c.get(), 2) & 0x20, 0x20);  // busy
  const auto out = Render(c.get(), 300);
  EXPECT_GT(sigtest::PeakToPeak(out), 0);
  EXPECT_EQ(c->deltat.busy, 0);  // 126 nibbles at half rate: done in about 200 samples
  EXPECT_EQ(c->opn.st.status & 0x04, 0x04);
  opn_set_mute_mask(c.get(), 1 << 9);
  Write(c.get(), 0x100, 0xA0);
  EXPECT_EQ(sigtest::PeakToPeak(Render(c.get(), 100)), 0);
}

TEST(Ym2612, DacReplacesChannelSix) {
  Owned<ym2612_state> c(ym2612_init(7670453, kRate, nullptr, nullptr));
  SetupCarriers(c.get(), 5);
  SetFrequency(c.get(), 5, 0x400, 4);
  KeyOn(c.get(), 5, 0x8);
  EXPECT_GT(sigtest::AcRms(Render(c.get(), 2000)), 1000);
  Write(c.get(), 0x2B, 0x80);
  Write(c.get(), 0x2A, 0xFF);
  EXPECT_EQ(c->dacout, 127 << 6);
  EXPECT_EQ(sigtest::PeakToPeak(Render(c.get(), 2000)), 0);
  Write(c.get(), 0x2B, 0x00);
  EXPECT_GT(sigtest::AcRms(Render(c.get(), 2000)), 1000);
}

TEST(Ym2612, DataWritesNeedTheirBankAddress) {
  Owned<ym2612_state> c(ym2612_init(7670453, kRate, nullptr, nullptr));
  ym2612_write(c.get(), 2, 0xB0);  // bank 1 address
  ym2612_write(c.get(), 1, 0x05);  // bank 0 data port: dropped
  EXPECT_EQ(c->registers[0xB0], 0);
  EXPECT_EQ(c->ch[0].algorithm, 0);
  ym2612_write(c.get(), 3, 0x05);
  EXPECT_EQ(c->ch[3].algorithm, 5);
  EXPECT_EQ(ym2612_read(c.get(), 2), c->opn.st.status);
}

TEST(Ym2612, LfoVibratoWidensTheSpectrum) {
  auto render = [](int lfo, int pms) {
    Owned<ym2612_state> c(ym2612_init(7670453, kRate, nullptr, nullptr));
    Write(c.get(), 0x22, lfo);
    SetupCarriers(c.get(), 0);
    Write(c.get(), 0xB4, 0xC0 | pms);
    SetFrequency(c.get(), 0, 0x400, 4);
    KeyOn(c.get(), 0, 0x8);
    return Tail(Render(c.get(), 44100), 1000);
  };
  const auto plain = render(0x00, 7);
  const auto vibrato = render(0x08, 7);  // 4 Hz, depth 7: a wide vibrato
  const double f0 = ExpectedHz(0x400, 4, 7670453, 144);
  // the steady tone keeps its energy at f0; the vibrato spreads it away
  EXPECT_GT(sigtest::ToneAmplitude(plain, kRate, f0), 2 * sigtest::ToneAmplitude(vibrato, kRate, f0));
}

}  // namespace
