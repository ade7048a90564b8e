#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sound/fm/engines/emuopll.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/fm/ym2413/opll_fixture.h"

using namespace oplltest;

namespace {

// Runs chip samples until the slot leaves the state (at most `limit`).
int RunWhile(emuopll* o, int slot, uint8_t state, int limit = 100000) {
  int n = 0;
  while (o->slot[slot].eg_state == state && n < limit) {
    emuopll_update_output(o);
    ++n;
  }
  return n;
}

// ---- registers ------------------------------------------------------------------------

TEST(EmuOpllRegisters, HighAliasesActOnTheRegistersNineBelow) {
  struct Case {
    int alias, reg;
  } cases[] = {{0x19, 0x10}, {0x1F, 0x16}, {0x29, 0x20}, {0x2F, 0x26}, {0x39, 0x30}, {0x3F, 0x36}};
  for (const Case& c : cases) {
    Engine a = MakeEngine(), b = MakeEngine();
    emuopll_write_reg(a.get(), uint32_t(c.alias), 0x53);
    emuopll_write_reg(b.get(), uint32_t(c.reg), 0x53);
    EXPECT_EQ(a->reg[c.reg], 0x53) << std::hex << c.alias;
    EXPECT_EQ(a->reg[c.alias], 0) << std::hex << c.alias;
    for (int i = 0; i < kEmuopllSlots; ++i) {
      const emuopll_slot &x = a->slot[i], &y = b->slot[i];
      EXPECT_EQ(x.blk_fnum, y.blk_fnum) << std::hex << c.alias << " " << i;
      EXPECT_EQ(x.volume, y.volume) << std::hex << c.alias << " " << i;
      EXPECT_EQ(x.sus_flag, y.sus_flag) << std::hex << c.alias << " " << i;
      EXPECT_EQ(x.update_requests, y.update_requests) << std::hex << c.alias << " " << i;
      EXPECT_EQ(x.patch - a->patch, y.patch - b->patch) << std::hex << c.alias << " " << i;
    }
    EXPECT_EQ(std::memcmp(a->patch_number, b->patch_number, sizeof(a->patch_number)), 0) << std::hex << c.alias;
  }
  // 0x19 is channel 0's F-number: both slots follow it.
  Engine o = MakeEngine();
  emuopll_write_reg(o.get(), 0x29, 0x05);  // block 2, F-number bit 8
  emuopll_write_reg(o.get(), 0x19, 0x40);
  EXPECT_EQ(o->slot[0].blk_fnum, (2u << 9) | 0x140u);
  EXPECT_EQ(o->slot[1].blk_fnum, (2u << 9) | 0x140u);
}

TEST(EmuOpllRegisters, WritesAtOrAbove64ChangeNothing) {
  Engine o = MakeEngine();
  KeyChannel(EngineWriter(o.get()), 0, 3, 4, 0x120);
  std::vector<uint8_t> before(sizeof(emuopll));
  std::memcpy(before.data(), o.get(), sizeof(emuopll));
  for (uint32_t r : {64u, 0x50u, 0x7Fu, 0xFFu, 0x1000u}) emuopll_write_reg(o.get(), r, 0xFF);
  EXPECT_EQ(std::memcmp(before.data(), o.get(), sizeof(emuopll)), 0);
}

TEST(EmuOpllRegisters, UserInstrumentReachesChannelsOnInstrumentZeroWithoutKeyOn) {
  Engine o = MakeEngine();
  auto w = EngineWriter(o.get());
  w(0x30, 0x00);  // channel 0: user instrument
  w(0x31, 0x30);  // channel 1: instrument 3
  w(0x10, 0x80);
  w(0x11, 0x80);
  emuopll_update_output(o.get());
  const emuopll_slot c1_mod = o->slot[2], c1_car = o->slot[3];

  // Modulator TL and KL, both waveforms, the carrier's envelope.
  w(0x02, 0x28);
  w(0x03, 0x18);  // carrier and modulator half sine
  w(0x05, 0xF0);
  w(0x07, 0x0F);
  EXPECT_NE(o->slot[0].update_requests & EMUOPLL_UPDATE_TL, 0);
  emuopll_update_output(o.get());
  const emuopll_tables& t = emuopll_get_tables();
  EXPECT_EQ(o->slot[0].tll, t.tll[o->slot[0].blk_fnum >> 5][0x28][0]);
  EXPECT_EQ(o->slot[0].wave, t.wave[1]);
  EXPECT_EQ(o->slot[1].wave, t.wave[1]);
  EXPECT_EQ(o->patch[1].ar, 15);
  EXPECT_EQ(o->patch[1].rr, 15);
  // Channel 0 is not keyed: the carrier releases at RR 7 (EG clear) +
  // key-scale rate / 4.
  EXPECT_EQ(o->slot[1].eg_state, EMUOPLL_RELEASE);
  EXPECT_EQ(o->slot[1].eg_rate_h, 7u + o->slot[1].rks / 4);
  // The other instrument's channel is left alone.
  EXPECT_EQ(o->slot[2].tll, c1_mod.tll);
  EXPECT_EQ(o->slot[2].wave, c1_mod.wave);
  EXPECT_EQ(o->slot[3].wave, c1_car.wave);

  // A sounding note changes its timbre at once: the modulator, held at full
  // envelope but TL 63, comes in at TL 0.
  LoadUserInstrument(w, kSineInstrument);
  w(0x04, 0xF0);
  KeyChannel(w, 0, 0, 4, 0x120);
  Render(o.get(), 4096);
  const auto sine = Render(o.get(), 8192);
  w(0x02, 0x00);
  Render(o.get(), 64);
  const auto fm = Render(o.get(), 8192);
  const double f0 = ToneHz(4, 0x120);
  // Nearly all of the sine is its fundamental; deep modulation spreads it.
  const double a_sine = sigtest::ToneAmplitude(sine, kRate, f0);
  EXPECT_GT(a_sine, 1900.0);
  EXPECT_LT(sigtest::ToneAmplitude(fm, kRate, f0), 0.5 * a_sine);
  EXPECT_GT(sigtest::AcRms(fm), 0.5 * sigtest::AcRms(sine));
}

TEST(EmuOpllRegisters, InstrumentSetsDecodeAsTheRomGives) {
  // {set, instrument, modulator, carrier} as decoded by hand from the ROM
  // bytes; fields tl fb eg ml ar dr sl rr kr kl am pm ws.
  struct Case {
    int set, instrument;
    emuopll_patch mod, car;
  } cases[] = {
      // 71 61 1E 17 D0 78 00 17
      {0, 1, {30, 7, 1, 1, 13, 0, 0, 0, 1, 0, 0, 1, 0}, {0, 0, 1, 1, 7, 8, 1, 7, 0, 0, 0, 1, 1}},
      // 13 01 99 00 F2 C4 11 23
      {0, 3, {25, 0, 0, 3, 15, 2, 1, 1, 1, 2, 0, 0, 0}, {0, 0, 0, 1, 12, 4, 2, 3, 0, 0, 0, 0, 0}},
      // 01 01 18 0F DF F8 6A 6D (bass drum)
      {0, 16, {24, 7, 0, 1, 13, 15, 6, 10, 0, 0, 0, 0, 1}, {0, 0, 0, 1, 15, 8, 6, 13, 0, 0, 0, 0, 0}},
      // B5 01 0F 0F A8 A5 51 02
      {1, 10, {15, 7, 1, 5, 10, 8, 5, 1, 1, 0, 1, 0, 1}, {0, 0, 0, 1, 10, 5, 0, 2, 0, 0, 0, 0, 0}},
      // 01 01 00 00 C8 D8 A7 68
      {1, 17, {0, 0, 0, 1, 12, 8, 10, 7, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 13, 8, 6, 8, 0, 0, 0, 0, 0}},
      // 35 64 00 00 FF F3 77 F5
      {2, 13, {0, 0, 1, 5, 15, 15, 7, 7, 1, 0, 0, 0, 0}, {0, 0, 1, 4, 15, 3, 15, 5, 0, 0, 0, 1, 0}},
      // 37 32 C9 01 66 64 40 28
      {2, 8, {9, 1, 1, 7, 6, 6, 4, 0, 1, 3, 0, 0, 0}, {0, 0, 1, 2, 6, 4, 2, 8, 1, 0, 0, 0, 0}},
  };
  auto same = [](const emuopll_patch& a, const emuopll_patch& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  Engine o = MakeEngine();
  for (const Case& c : cases) {
    for (int set : {c.set, c.set + 3}) {  // the set number counts modulo 3
      emuopll_reset_patch(o.get(), set);
      EXPECT_TRUE(same(o->patch[2 * c.instrument], c.mod)) << set << " " << c.instrument;
      EXPECT_TRUE(same(o->patch[2 * c.instrument + 1], c.car)) << set << " " << c.instrument;
    }
  }
  // The user instrument is empty in every set, and reset keeps the set.
  emuopll_reset_patch(o.get(), 2);
  EXPECT_TRUE(same(o->patch[0], emuopll_patch{}));
  EXPECT_TRUE(same(o->patch[1], emuopll_patch{}));
  emuopll_reset(o.get());
  EXPECT_TRUE(same(o->patch[2 * 13], cases[5].mod));
}

// The slots' phase steps are taken once per write and vibrato step: after
// each kind of change the next sample's step is the one a chip given the
// same registers from reset takes.
TEST(EmuOpllRegisters, PhaseStepsFollowEveryChangeAtTheNextSample) {
  struct Case {
    const char* what;
    void (*change)(emuopll*);
  } cases[] = {
      {"F-number", [](emuopll* o) { emuopll_write_reg(o, 0x10, 0x61); }},
      {"block", [](emuopll* o) { emuopll_write_reg(o, 0x20, 0x10 | (5 << 1) | 1); }},
      {"instrument", [](emuopll* o) { emuopll_write_reg(o, 0x30, 0x70); }},
      {"user multiplier", [](emuopll* o) { emuopll_write_reg(o, 0x01, 0x0B); }},
      {"rhythm mode", [](emuopll* o) { emuopll_write_reg(o, 0x0E, 0x20); }},
      {"instrument set", [](emuopll* o) { emuopll_reset_patch(o, 2); }},
  };
  for (const Case& c : cases) {
    Engine a = MakeEngine();
    KeyChannel(EngineWriter(a.get()), 0, 0, 3, 0x120);
    KeyChannel(EngineWriter(a.get()), 7, 0, 4, 0x150);
    for (int i = 0; i < 100; ++i) emuopll_update_output(a.get());
    c.change(a.get());
    Engine b = MakeEngine();
    if (std::string(c.what) == "instrument set") emuopll_reset_patch(b.get(), 2);
    for (uint32_t r = 0; r < 64; ++r) emuopll_write_reg(b.get(), r, a->reg[r]);
    std::vector<uint32_t> before(kEmuopllSlots);
    for (int i = 0; i < kEmuopllSlots; ++i) before[size_t(i)] = a->slot[i].phase;
    emuopll_update_output(a.get());
    emuopll_update_output(b.get());
    for (int i = 0; i < kEmuopllSlots; ++i) {
      if (a->slot[i].phase == 0 || b->slot[i].phase == 0) continue;  // restarted by a key-on
      EXPECT_EQ((a->slot[i].phase - before[size_t(i)]) & 0x7FFFF, b->slot[i].phase) << c.what << " slot " << i;
    }
  }
}

// ---- envelope ------------------------------------------------------------------------

TEST(EmuOpllEnvelope, KeyOnDampsFirstThenAttacksOrDecaysAtOnce) {
  // The attack starts only once the damped envelope reaches 123; with
  // AR + key-scale rate / 4 >= 15 the note goes straight to decay at full
  // level.
  struct Case {
    int ar, kr, block;
    uint8_t after_damp;
  } cases[] = {
      {15, 0, 4, EMUOPLL_DECAY},   {12, 1, 7, EMUOPLL_DECAY},   // 12 + 15 / 4
      {14, 1, 2, EMUOPLL_DECAY},                                // 14 + 5 / 4
      {12, 0, 7, EMUOPLL_ATTACK},                               // 12 + (15 >> 2) / 4
      {10, 1, 7, EMUOPLL_ATTACK},  {4, 0, 4, EMUOPLL_ATTACK},
  };
  for (const Case& c : cases) {
    Engine o = MakeEngine();
    auto w = EngineWriter(o.get());
    LoadUserInstrument(w, kSineInstrument);
    w(0x01, 0x21 | (c.kr << 4));
    w(0x05, 0xF0);
    w(0x07, 0x08);  // carrier RR 8
    KeyChannel(w, 0, 0, c.block, 0x100);
    const int high = (c.block << 1) | 1;  // block and F-number bit 8
    Render(o.get(), 2000);
    ASSERT_EQ(o->slot[1].eg_out, 0) << c.ar;  // the note sounds at full level
    w(0x20, high);                            // key off
    for (int i = 0; i < 100000 && o->slot[1].eg_out < 40; ++i) emuopll_update_output(o.get());
    const int released = o->slot[1].eg_out;
    ASSERT_EQ(released, 40) << c.ar;
    w(0x05, uint8_t(c.ar << 4));
    w(0x20, 0x10 | high);
    EXPECT_EQ(o->slot[1].eg_state, EMUOPLL_DAMP) << c.ar;
    // While damping the envelope only rises, then the note starts.
    int last = released;
    while (o->slot[1].eg_state == EMUOPLL_DAMP) {
      emuopll_update_output(o.get());
      if (o->slot[1].eg_state == EMUOPLL_DAMP) {
        ASSERT_GE(o->slot[1].eg_out, last);
        last = o->slot[1].eg_out;
      }
    }
    EXPECT_GE(last, 121) << c.ar;  // at most one step below 123 before the turn
    EXPECT_EQ(o->slot[1].eg_state, c.after_damp) << c.ar;
    if (c.after_damp == EMUOPLL_DECAY) EXPECT_EQ(o->slot[1].eg_out, 0) << c.ar;
    else EXPECT_GE(o->slot[1].eg_out, 123) << c.ar;
    // A starting carrier restarts its modulator's phase.
    EXPECT_EQ(o->slot[0].phase, 0u) << c.ar;
  }
}

TEST(EmuOpllEnvelope, DecayStopsAtTheSustainLevelAndReleaseFollowsKeyOff) {
  Engine o = MakeEngine();
  auto w = EngineWriter(o.get());
  LoadUserInstrument(w, kSineInstrument);
  w(0x05, 0xF8);  // AR 15, DR 8
  w(0x07, 0x56);  // SL 5, RR 6
  KeyChannel(w, 0, 0, 4, 0x120);
  emuopll_update_output(o.get());
  RunWhile(o.get(), 1, EMUOPLL_DAMP);
  ASSERT_EQ(o->slot[1].eg_state, EMUOPLL_DECAY);
  RunWhile(o.get(), 1, EMUOPLL_DECAY);
  EXPECT_EQ(o->slot[1].eg_state, EMUOPLL_SUSTAIN);
  EXPECT_EQ(o->slot[1].eg_out >> 3, 5);
  // EG set: the sustained tone holds.
  Render(o.get(), 5000);
  EXPECT_EQ(o->slot[1].eg_out >> 3, 5);
  w(0x20, 0x00 | (4 << 1) | 1);
  EXPECT_EQ(o->slot[1].eg_state, EMUOPLL_RELEASE);
  Render(o.get(), 44100);
  EXPECT_EQ(o->slot[1].eg_out, 127);
  EXPECT_EQ(sigtest::PeakToPeak(Render(o.get(), 256)), 0.0);
}

// ---- rhythm -------------------------------------------------------------------------

TEST(EmuOpllRhythm, MelodyKeyBitsOfChannels6To8StillKeyTheirSlots) {
  // (register 0x26-0x28 key bits, 0x0E rhythm bits) -> keyed slots 12-17.
  struct Case {
    int melody_keys;  // bit n: channel 6 + n
    int rhythm;       // 0x0E bits 4-0
    uint32_t slots;   // bit n: slot 12 + n
  } cases[] = {
      {0b001, 0x00, 0b000011}, {0b010, 0x00, 0b001100}, {0b100, 0x00, 0b110000},
      {0b000, 0x10, 0b000011}, {0b000, 0x01, 0b000100}, {0b000, 0x08, 0b001000},
      {0b000, 0x04, 0b010000}, {0b000, 0x02, 0b100000}, {0b010, 0x08, 0b001100},
      {0b001, 0x10, 0b000011}, {0b000, 0x1F, 0b111111}, {0b111, 0x00, 0b111111},
  };
  for (const Case& c : cases) {
    Engine o = MakeEngine();
    auto w = EngineWriter(o.get());
    w(0x0E, 0x20 | c.rhythm);
    for (int k = 0; k < 3; ++k)
      if (c.melody_keys & (1 << k)) w(0x26 + k, 0x10 | 0x08);
    EXPECT_EQ(o->slot_key_status >> 12, c.slots) << c.melody_keys << " " << c.rhythm;
    for (int s = 12; s < 18; ++s) {
      const bool keyed = (c.slots >> (s - 12)) & 1;
      EXPECT_EQ(o->slot[s].key_flag, keyed ? 1 : 0) << s;
      if (keyed) {
        EXPECT_EQ(o->slot[s].eg_state, EMUOPLL_DAMP) << s;
      }
    }
  }
  // A slot held by both stays keyed until both let go.
  Engine o = MakeEngine();
  auto w = EngineWriter(o.get());
  w(0x0E, 0x30);
  w(0x26, 0x10);
  w(0x0E, 0x20);
  EXPECT_EQ(o->slot[13].eg_state, EMUOPLL_DAMP);
  w(0x26, 0x00);
  EXPECT_EQ(o->slot[13].eg_state, EMUOPLL_RELEASE);
}

TEST(EmuOpllRhythm, RhythmModeSwapsInstrumentsVolumesAndSlotTypes) {
  Engine o = MakeEngine();
  auto w = EngineWriter(o.get());
  w(0x36, 0x54);
  w(0x37, 0x93);
  w(0x38, 0xA7);
  EXPECT_EQ(o->patch_number[7], 9);
  w(0x0E, 0x20);
  EXPECT_EQ(o->patch_number[6], 16);
  EXPECT_EQ(o->patch_number[7], 17);
  EXPECT_EQ(o->patch_number[8], 18);
  EXPECT_EQ(o->slot[14].volume, 9u * 4);   // hi-hat: 0x37 high nibble
  EXPECT_EQ(o->slot[16].volume, 10u * 4);  // tom-tom: 0x38 high nibble
  EXPECT_EQ(o->slot[15].volume, 3u * 4);   // snare drum: 0x37 low nibble
  EXPECT_EQ(o->slot[17].volume, 7u * 4);   // top cymbal: 0x38 low nibble
  for (int s = 14; s < 18; ++s) EXPECT_EQ(o->slot[s].type, EMUOPLL_RHYTHM) << s;
  EXPECT_EQ(o->slot[12].type, EMUOPLL_MODULATOR);
  EXPECT_TRUE(o->slot[14].keep_phase && o->slot[17].keep_phase);
  EXPECT_FALSE(o->slot[15].keep_phase || o->slot[16].keep_phase);
  // In rhythm mode 0x36-0x38 change no instrument.
  w(0x37, 0x21);
  EXPECT_EQ(o->patch_number[7], 17);
  EXPECT_EQ(o->slot[14].volume, 2u * 4);
  w(0x0E, 0x00);
  EXPECT_EQ(o->patch_number[6], 5);
  EXPECT_EQ(o->patch_number[7], 2);
  EXPECT_EQ(o->patch_number[8], 10);
  for (int s = 14; s < 18; ++s) {
    EXPECT_EQ(o->slot[s].type, s & 1) << s;
    EXPECT_FALSE(o->slot[s].keep_phase) << s;
  }
}

TEST(EmuOpllRhythm, EachVoiceSoundsAndItsMaskBitSilencesIt) {
  // Voice, its 0x0E key bit, its output entry and its mask bit.
  struct Case {
    int key, entry;
    uint32_t mask;
  } cases[] = {{0x10, EMUOPLL_OUT_BD, EMUOPLL_MASK_BD}, {0x01, EMUOPLL_OUT_HH, EMUOPLL_MASK_HH},
               {0x08, EMUOPLL_OUT_SD, EMUOPLL_MASK_SD}, {0x04, EMUOPLL_OUT_TOM, EMUOPLL_MASK_TOM},
               {0x02, EMUOPLL_OUT_TC, EMUOPLL_MASK_TC}};
  for (const Case& c : cases) {
    Engine o = MakeEngine();
    auto w = EngineWriter(o.get());
    for (int ch = 6; ch < 9; ++ch) {
      w(0x10 + ch, 0x20);
      w(0x20 + ch, 0x05);
    }
    w(0x0E, 0x20 | c.key);
    std::vector<double> entry;
    for (int i = 0; i < 2000; ++i) {
      emuopll_update_output(o.get());
      entry.push_back(o->ch_out[c.entry]);
      for (int e = EMUOPLL_OUT_BD; e <= EMUOPLL_OUT_TC; ++e)
        if (e != c.entry) {
          ASSERT_EQ(o->ch_out[e], 0) << c.entry << " " << e;
        }
    }
    EXPECT_GT(sigtest::PeakToPeak(entry), 1000.0) << c.entry;
    emuopll_set_mask(o.get(), c.mask);
    const int16_t held = o->ch_out[c.entry];
    for (int i = 0; i < 200; ++i) emuopll_update_output(o.get());
    EXPECT_EQ(o->ch_out[c.entry], held) << c.entry;
  }
}

// ---- output ---------------------------------------------------------------------------

TEST(EmuOpllOutput, ConverterRunsOnlyWhenTheRatesDiffer) {
  struct Case {
    int rate;
    bool converts;
  } cases[] = {{49716, false}, {49715, false}, {44100, true}, {48000, true}, {96000, true}};
  for (const Case& c : cases) {
    Engine o = MakeEngine(c.rate);
    EXPECT_EQ(emuopll_converts(o.get()), c.converts) << c.rate;
    // Chip samples per output sample follow clock / 72 / rate either way.
    const uint32_t before = o->eg_counter;
    Render(o.get(), 10000);
    EXPECT_NEAR(double(o->eg_counter - before), 10000.0 * kClock / 72.0 / c.rate, 2.0) << c.rate;
  }
}

TEST(EmuOpllOutput, MelodyNotesSoundAtTheirFrequency) {
  struct Case {
    int block, fnum;
  } cases[] = {{1, 0x1C8}, {2, 0x120}, {3, 0x0AC}, {4, 0x120}, {4, 0x1FF}, {5, 0x16C}, {6, 0x0E5}, {7, 0x120}};
  for (int rate : {kRate, kNativeRate}) {
    for (const Case& c : cases) {
      Engine o = MakeEngine(rate);
      auto w = EngineWriter(o.get());
      LoadUserInstrument(w, kSineInstrument);
      KeyChannel(w, 2, 0, c.block, c.fnum);
      Render(o.get(), 1024);
      const auto x = Render(o.get(), 65536);
      const double hz = ToneHz(c.block, c.fnum);
      EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(x, rate), hz), 0.0, 5.0)
          << rate << " " << c.block << " " << c.fnum;
      EXPECT_NEAR(sigtest::PeakToPeak(x), 4092.0, 80.0) << rate << " " << c.block << " " << c.fnum;
    }
  }
  // A built-in instrument has its fundamental at the same place (flute:
  // multiple 1 on both operators).
  for (const Case& c : {Case{3, 0x16C}, Case{4, 0x120}, Case{5, 0x0E5}}) {
    Engine o = MakeEngine();
    KeyChannel(EngineWriter(o.get()), 0, 4, c.block, c.fnum);
    Render(o.get(), 4096);
    const auto x = Render(o.get(), 65536);
    const double hz = ToneHz(c.block, c.fnum);
    EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(x, kRate, 65536, 0.5 * hz, 1.5 * hz), hz), 0.0, 5.0)
        << c.block << " " << c.fnum;
    EXPECT_GT(sigtest::ToneAmplitude(x, kRate, hz), 100.0) << c.block << " " << c.fnum;
  }
}

TEST(EmuOpllOutput, VolumeStepsAreThreeDecibels) {
  Engine o = MakeEngine();
  auto w = EngineWriter(o.get());
  LoadUserInstrument(w, kSineInstrument);
  KeyChannel(w, 0, 0, 4, 0x120);
  Render(o.get(), 1024);
  const double full = sigtest::AcRms(Render(o.get(), 8192));
  for (int v : {2, 5, 8}) {
    w(0x30, v);
    Render(o.get(), 256);
    EXPECT_NEAR(sigtest::Db(sigtest::AcRms(Render(o.get(), 8192)) / full), -3.0 * v, 0.3) << v;
  }
}

TEST(EmuOpllOutput, MaskedMelodyChannelLeavesTheMix) {
  Engine o = MakeEngine();
  auto w = EngineWriter(o.get());
  LoadUserInstrument(w, kSineInstrument);
  KeyChannel(w, 0, 0, 4, 0x120);
  KeyChannel(w, 5, 0, 5, 0x120);
  Render(o.get(), 1024);
  const double low = ToneHz(4, 0x120), high = ToneHz(5, 0x120);
  auto x = Render(o.get(), 16384);
  EXPECT_GT(sigtest::ToneAmplitude(x, kRate, low), 900.0);
  EXPECT_GT(sigtest::ToneAmplitude(x, kRate, high), 900.0);
  EXPECT_EQ(emuopll_set_mask(o.get(), 1u << 5), 0u);
  x = Render(o.get(), 16384);
  EXPECT_GT(sigtest::ToneAmplitude(x, kRate, low), 900.0);
  EXPECT_LT(sigtest::ToneAmplitude(x, kRate, high), 5.0);
  EXPECT_EQ(emuopll_set_mask(o.get(), 0), 1u << 5);
  EXPECT_EQ(emuopll_set_mask(nullptr, 3), 0u);
}

TEST(EmuOpllOutput, MixOfAllFourteenEntriesSaturates) {
  // Nine loud melody channels and five rhythm voices exceed 16 bits: the sum
  // holds at the limit instead of wrapping to the other sign.
  struct Case {
    int16_t entry;
    int16_t mix;
  } cases[] = {{4000, 32767}, {-4000, -32768}, {2340, 32760}, {2341, 32767}, {-2341, -32768}, {0, 0}};
  for (const Case& c : cases) {
    Engine o = MakeEngine();
    emuopll_set_mask(o.get(), 0x3FFF);  // every entry keeps its value
    for (int16_t& e : o->ch_out) e = c.entry;
    emuopll_update_output(o.get());
    EXPECT_EQ(o->mix_out, c.mix) << c.entry;
  }
}

TEST(EmuOpllOutput, LoudChordsStayWithinRange) {
  // The rhythm voices keep their last outputs while rhythm mode is off: a
  // loud drum hit left standing under nine channels in unison at full
  // volume goes beyond 16 bits, and the mix holds at the limit.
  Engine o = MakeEngine(kNativeRate);
  auto w = EngineWriter(o.get());
  auto drums = [&] {
    int32_t sum = 0;
    for (int e = EMUOPLL_OUT_BD; e <= EMUOPLL_OUT_TC; ++e) sum += o->ch_out[e];
    return sum;
  };
  for (int ch = 6; ch < 9; ++ch) {
    w(0x10 + ch, 0x40);
    w(0x20 + ch, 0x05);
  }
  int i = 0;
  for (; i < 400000 && drums() > -14500; ++i) {
    if (i % 1500 == 0) {  // the drums struck again
      w(0x0E, 0x20);
      w(0x0E, 0x3F);
    }
    emuopll_update_output(o.get());
  }
  ASSERT_LE(drums(), -14500);
  w(0x0E, 0x00);
  for (i = 0; i < 100000; ++i) emuopll_update_output(o.get());  // every slot released
  LoadUserInstrument(w, kSineInstrument);
  for (int ch = 0; ch < 9; ++ch) KeyChannel(w, ch, 0, 2, 0x100);
  int beyond = 0;
  for (i = 0; i < 20000; ++i) {
    emuopll_update_output(o.get());
    int32_t sum = 0;
    for (int16_t e : o->ch_out) sum += e;
    ASSERT_EQ(o->mix_out, std::clamp(sum, -32768, 32767)) << i;
    beyond += sum < -32768;
  }
  EXPECT_GT(beyond, 100);
}

TEST(EmuOpllOutput, ResetSilencesAndClearsTheMask) {
  Engine o = MakeEngine();
  auto w = EngineWriter(o.get());
  LoadUserInstrument(w, kSineInstrument);
  KeyChannel(w, 0, 0, 4, 0x120);
  w(0x0E, 0x3F);
  emuopll_set_mask(o.get(), 0x10);
  Render(o.get(), 2048);
  emuopll_reset(o.get());
  EXPECT_EQ(o->mask, 0u);
  EXPECT_EQ(o->noise, 1u);
  EXPECT_EQ(o->rhythm_mode, 0);
  EXPECT_EQ(o->slot_key_status, 0u);
  for (int r = 0; r < 64; ++r) EXPECT_EQ(o->reg[r], 0) << r;
  for (int s = 0; s < kEmuopllSlots; ++s) {
    EXPECT_EQ(o->slot[s].eg_out, 127) << s;
    EXPECT_EQ(o->slot[s].eg_state, EMUOPLL_RELEASE) << s;
  }
  EXPECT_EQ(sigtest::PeakToPeak(Render(o.get(), 1024)), 0.0);
}

}  // namespace

// ---- rendering in runs --------------------------------------------------------------

// The converter's integer distances are the double expression's, also where
// the fraction lies within a rounding of a 1/256 step.
TEST(EmuOpllConverter, TapDistancesMatchTheDoubleExpression) {
  std::vector<double> timers = {0.0, 0.5, 0.999, std::nextafter(1.0, 0.0)};
  for (int s = 1; s < 256; ++s) {
    const double at = s / 256.0;
    timers.push_back(at);
    double below = at, above = at;
    for (int i = 0; i < 40; ++i) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, 1.0);
      timers.push_back(below);
      timers.push_back(above);
    }
  }
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    timers.push_back(double(x >> 11) / 9007199254740992.0);
  }
  for (double t : timers) {
    int d[kEmuopllConverterTaps];
    emuopll_tap_distances(t, d);
    for (int k = 0; k < kEmuopllConverterTaps; ++k)
      ASSERT_EQ(d[k], std::abs(int((k - 7 - t) * 256.0))) << std::hexfloat << t << " tap " << k;
  }
}

// A request rendered in one call is the same samples as one call per frame,
// through key-ons, a key-off that leaves the modulators at rate 0 and the
// rhythm voices, at a rate that converts and at the chip's own.
TEST(EmuOpllRender, OneCallMatchesOneCallPerFrame) {
  for (int rate : {kRate, kNativeRate}) {
    Engine a = MakeEngine(rate), b = MakeEngine(rate);
    std::vector<int16_t> run(700);
    const auto both = [&](int r, int v) {
      emuopll_write_reg(a.get(), uint32_t(r), uint8_t(v));
      emuopll_write_reg(b.get(), uint32_t(r), uint8_t(v));
    };
    const auto compare = [&](const char* step) {
      emuopll_render(a.get(), run.data(), unsigned(run.size()));
      for (size_t i = 0; i < run.size(); ++i) ASSERT_EQ(run[i], emuopll_calc(b.get())) << step << " frame " << i;
    };
    compare("silent");
    KeyChannel(both, 0, 3, 4, 0x155);
    KeyChannel(both, 1, 7, 5, 0x0AC);
    compare("keyed");
    both(0x20, 0x08);  // channel 0 off
    compare("released");
    both(0x0E, 0x3F);  // rhythm mode, every voice keyed
    compare("rhythm");
    for (int i = 0; i < 40; ++i) compare("held");
  }
}
