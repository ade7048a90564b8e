/*
 * Tests ssC352 by keying voices on over small ROM images and comparing rendered samples and flag
 * words with exact values. Program fills one voice's eight words, but playback starts or stops by
 * request only when kKeyTrigger is written, so nearly every playing test follows the order Make,
 * Program, trigger, render. Shown turns a ROM byte into the sample expected for it, and AddressRom
 * makes that sample tell which address was read. How the frames are split between render calls
 * matters for ping-pong voices, as their direction is fixed for a block.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/chips/c352.h"
#include "tests/sound/chips/pcm_render.h"

namespace {

using pcmtest::RenderStereo;

// clock / 96 = twice the output rate: pitch 0x8000 steps one byte a frame.
constexpr uint32_t kClock = 96 * 2 * pcmtest::kRate;
constexpr uint16_t kOneBytePerFrame = 0x8000;

class C352 : public ::testing::Test {
 protected:
  void SetUp() override { pcmtest::UseOutputRate(); }
};

// One voice's registers in plain form. Volume words hold the left side in the high byte: 0xFF40 is
// left 255, right 64.
struct VoiceSetup {
  uint8_t bank = 0;
  uint16_t start = 0, end = 0, loop = 0;
  uint16_t pitch = kOneBytePerFrame;
  uint16_t front = 0xFFFF;  // left, right
  uint16_t rear = 0;
};

// Voice v owns words 8v to 8v + 7, with the flags in word 3. A key-on bit written here only waits:
// the voice stays silent until the caller writes kKeyTrigger.
void Program(ssC352& chip, int v, const VoiceSetup& s, uint16_t flags) {
  const uint32_t w = 8 * v;
  chip.Write(w + 0, s.front);
  chip.Write(w + 1, s.rear);
  chip.Write(w + 2, s.pitch);
  chip.Write(w + 4, s.bank);
  chip.Write(w + 5, s.start);
  chip.Write(w + 6, s.end);
  chip.Write(w + 7, s.loop);
  chip.Write(w + 3, flags);
}

template <class Memory>
std::unique_ptr<ssC352> Make(const Memory& rom) {
  auto chip = std::make_unique<ssC352>();
  chip->Init(kClock, pcmtest::kRate, rom.data(), rom.size());
  return chip;
}

// What one linear byte at volume `vol` shows on one side.
int32_t Shown(uint8_t byte, int vol = 0xFF) { return ((int8_t(byte) * 256 * vol) >> 8) >> 1; }

// A ROM whose byte at a is a - 0xF0 around 0x100, so the output names the
// address played.
std::vector<uint8_t> AddressRom(size_t size = 0x400) {
  std::vector<uint8_t> rom(size, 0);
  // The range stops at 0x16F, value 127, so the signed samples stay positive and distinct. It
  // starts below 0x100 so that a voice running under its start address is still recognised, as
  // with 0x0FF giving 15.
  for (int a = 0xF0; a < 0x170; ++a) rom[a] = uint8_t(a - 0xF0);
  return rom;
}
// Valid for 0xF0 to 0x16F only, the range AddressRom fills. 0xF0 itself looks like silence.
int32_t ShownAddress(int a) { return Shown(uint8_t(a - 0xF0)); }

TEST_F(C352, ChannelsAndRegisterView) {
  std::vector<uint8_t> rom(16);
  auto chip = Make(rom);
  EXPECT_EQ(chip->GetChannelCount(), 32);
  EXPECT_STREQ(chip->GetChannelInfo(0)->name, "C352 #0");
  EXPECT_STREQ(chip->GetChannelInfo(31)->name, "C352 #31");
  EXPECT_EQ(chip->GetChannelInfo(32), nullptr);
  chip->Write(0xFF, 0x1234);
  chip->Write(0x100, 0x5555);  // ignored
  uint8_t dump[4] = {};
  // The dump is addressed in bytes, low byte first. Word 0xFF starts at byte 510 of 512, so only
  // two of the four bytes asked for remain.
  EXPECT_EQ(chip->DumpRegisters(dump, 4, 510), 2);
  EXPECT_EQ(dump[0], 0x34);
  EXPECT_EQ(dump[1], 0x12);
  EXPECT_EQ(chip->DumpRegisters(dump, 4, 512), 0);
}

TEST_F(C352, FlagsActOnlyAtTheKeyTrigger) {
  std::vector<uint8_t> rom(0x400, 0x20);
  auto chip = Make(rom);
  VoiceSetup s;
  s.start = 0x100;
  s.end = 0x300;
  // Voice 1 gets no key-on bit, to show that the trigger leaves such voices alone.
  for (int v : {0, 1, 2, 3}) Program(*chip, v, s, v == 1 ? 0 : ssC352::kKeyOn);
  for (int v = 0; v < 4; ++v) EXPECT_FALSE(chip->GetFlags(v) & ssC352::kBusy) << v;
  EXPECT_TRUE(pcmtest::AllZero(RenderStereo<int32_t>(*chip, 16).left));

  // One trigger starts every voice with the key-on bit, in one pass.
  chip->Write(ssC352::kKeyTrigger, 0);
  for (int v : {0, 2, 3}) {
    EXPECT_EQ(chip->GetFlags(v), ssC352::kBusy) << v;  // key-on request taken
    EXPECT_EQ(chip->GetChannelInfo(v)->status, 255);
  }
  EXPECT_FALSE(chip->GetFlags(1) & ssC352::kBusy);
  EXPECT_EQ(chip->GetChannelInfo(1)->status, 0);
  // Three identical voices add up: 3 x 4080 = 12240.
  EXPECT_EQ(RenderStereo<int32_t>(*chip, 4).left[3], 3 * Shown(0x20));

  // A key-off request plays on until the next trigger.
  chip->Write(3, ssC352::kBusy | ssC352::kKeyOff);
  EXPECT_EQ(RenderStereo<int32_t>(*chip, 4).left[3], 3 * Shown(0x20));
  chip->Write(ssC352::kKeyTrigger, 0);
  EXPECT_EQ(chip->GetFlags(0), 0);
  EXPECT_EQ(chip->GetChannelInfo(0)->status & 0x7F, 0);
  // Voices 2 and 3 are still sounding, so stopping one voice leaves the others untouched.
  EXPECT_EQ(RenderStereo<int32_t>(*chip, 4).left[3], 2 * Shown(0x20));
}

TEST_F(C352, PlayDirections) {
  auto rom = AddressRom();
  // The end address is played too, in either direction. A voice that runs out drops kBusy and sets
  // kKeyOff by itself, with no trigger. A looping one goes from 0x103 straight to 0x101 and gains
  // kLooped.
  struct Case {
    const char* what;
    uint16_t flags, start, end, loop;
    std::vector<int> played;  // addresses, -1 for silence
    uint16_t after;           // flags after the frames
  } cases[] = {
      {"forward", 0, 0x100, 0x103, 0, {0x100, 0x101, 0x102, 0x103, -1, -1}, ssC352::kKeyOff},
      {"loop", ssC352::kLoop, 0x100, 0x103, 0x101,
       {0x100, 0x101, 0x102, 0x103, 0x101, 0x102, 0x103, 0x101},
       ssC352::kBusy | ssC352::kLooped | ssC352::kLoop},
      {"reverse", ssC352::kReverse, 0x103, 0x100, 0, {0x103, 0x102, 0x101, 0x100, -1, -1},
       ssC352::kKeyOff | ssC352::kReverse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto chip = Make(rom);
    VoiceSetup s;
    s.start = c.start;
    s.end = c.end;
    s.loop = c.loop;
    Program(*chip, 0, s, ssC352::kKeyOn | c.flags);
    chip->Write(ssC352::kKeyTrigger, 0);
    // The frame count comes from the table, so the flags checked below belong to the moment after
    // the last listed address.
    auto out = RenderStereo<int32_t>(*chip, unsigned(c.played.size()));
    for (size_t i = 0; i < c.played.size(); ++i)
      EXPECT_EQ(out.left[i], c.played[i] < 0 ? 0 : ShownAddress(c.played[i])) << i;
    EXPECT_EQ(chip->GetFlags(0), c.after);
    // The sound program sees the flags word through word 3 (and its mirror
    // 32768 words up); other words read 0.
    EXPECT_EQ(chip->Read(3), c.after);
    EXPECT_EQ(chip->Read(0x8000 + 3), c.after);
    EXPECT_EQ(chip->Read(2), 0);
    if (!(c.after & ssC352::kBusy)) {
      EXPECT_EQ(chip->GetChannelInfo(0)->status & 0x7F, 0);
    }
  }
}

TEST_F(C352, PingPongTurnsAtEndAndStart) {
  auto rom = AddressRom();
  auto chip = Make(rom);
  VoiceSetup s;
  s.start = 0x100;
  s.end = 0x103;
  s.loop = 0x100;
  // kReverse together with kLoop means ping-pong: the voice starts upwards and turns at both ends.
  Program(*chip, 0, s, ssC352::kKeyOn | ssC352::kReverse | ssC352::kLoop);
  chip->Write(ssC352::kKeyTrigger, 0);
  // One frame per block: each turn shows from the next frame on.
  const int played[] = {0x100, 0x101, 0x102, 0x103, 0x104, 0x103,
                        0x102, 0x101, 0x100, 0x0FF, 0x100, 0x101};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(RenderStereo<int32_t>(*chip, 1).left[0], ShownAddress(played[i])) << i;
    const uint16_t f = chip->GetFlags(0);
    // Frame 3 played the end address, so the flags already say backwards. The position had moved
    // on to 0x104 by then, and that byte still sounds before the voice comes back.
    if (i == 3) {
      EXPECT_EQ(f & (ssC352::kBackwards | ssC352::kLooped), ssC352::kBackwards | ssC352::kLooped);
    }
    // The same happens at the bottom: 0x100 turns the voice, 0x0FF is still played, and kLooped
    // stays set.
    if (i == 8) {
      EXPECT_FALSE(f & ssC352::kBackwards);
      EXPECT_TRUE(f & ssC352::kLooped);
    }
    EXPECT_TRUE(f & ssC352::kBusy);
  }

  // Within one block the voice keeps the direction it had at its start.
  auto block = Make(rom);
  Program(*block, 0, s, ssC352::kKeyOn | ssC352::kReverse | ssC352::kLoop);
  block->Write(ssC352::kKeyTrigger, 0);
  // Seven frames in one call run past the end at 0x103 up to 0x106, since the turn takes effect
  // only in the next call. That call plays 0x107 and then 0x106 on the way down.
  auto out = RenderStereo<int32_t>(*block, 7);
  EXPECT_EQ(out.left[6], ShownAddress(0x106));
  EXPECT_TRUE(block->GetFlags(0) & ssC352::kBackwards);
  EXPECT_EQ(RenderStereo<int32_t>(*block, 2).left[1], ShownAddress(0x106));
}

TEST_F(C352, LinkWithLoopContinuesInTheBankTheStartNames) {
  std::vector<uint8_t> rom(0x30000, 0x10);
  // These two bytes differ from the 0x10 filler, so continuing at 0x0110 in bank 0 would be
  // noticed.
  rom[0x20110] = 0x55;
  rom[0x20111] = 0x56;
  auto chip = Make(rom);
  VoiceSetup s;
  s.start = 0x0102;  // low byte: bank 2
  s.end = 0x0120;
  s.loop = 0x0110;
  // With link and loop together, the low byte of the start word becomes the new bank when the end
  // is reached: bank 2 and loop 0x0110 give address 0x20110.
  Program(*chip, 0, s, ssC352::kKeyOn | ssC352::kLink | ssC352::kLoop);
  chip->Write(ssC352::kKeyTrigger, 0);
  auto out = RenderStereo<int32_t>(*chip, 33);  // 0x102..0x120 is 31 bytes
  EXPECT_EQ(out.left[30], Shown(0x10));
  EXPECT_EQ(out.left[31], Shown(0x55));
  EXPECT_EQ(out.left[32], Shown(0x56));
  EXPECT_EQ(chip->GetBank(0), 2);
  // Frames 31 and 32 played 0x20110 and 0x20111, so the voice now stands one byte further.
  EXPECT_EQ(chip->GetAddress(0), 0x20112u);
  EXPECT_TRUE(chip->GetFlags(0) & ssC352::kLooped);
  EXPECT_TRUE(chip->GetFlags(0) & ssC352::kBusy);
}

TEST_F(C352, MuLawAndNoise) {
  std::vector<uint8_t> rom(0x400, 0);
  rom[0x100] = 0x7F, rom[0x101] = 0xFF, rom[0x102] = 0x00, rom[0x103] = 0x40;
  auto chip = Make(rom);
  EXPECT_EQ(chip->MuLaw(0x7F), 32752);
  // Bit 7 is the sign and the low seven bits the size, so both 0x00 and 0x80 decode to 0.
  EXPECT_EQ(chip->MuLaw(0xFF), -32752);
  EXPECT_EQ(chip->MuLaw(0x00), 0);
  EXPECT_EQ(chip->MuLaw(0x80), 0);
  EXPECT_EQ(chip->MuLaw(0x40), 7690);  // (11^(64/127) - 1) x 3275.2
  // Each step must be strictly louder than the one before, so rounding may not merge two
  // neighbouring codes.
  for (int i = 1; i < 128; ++i) EXPECT_GT(chip->MuLaw(uint8_t(i)), chip->MuLaw(uint8_t(i - 1)));

  VoiceSetup s;
  s.start = 0x100;
  s.end = 0x200;
  s.front = 0x8080;
  Program(*chip, 0, s, ssC352::kKeyOn | ssC352::kMuLaw);
  chip->Write(ssC352::kKeyTrigger, 0);
  auto out = RenderStereo<int32_t>(*chip, 4);
  // At volume 0x80 a decoded value is halved, then halved again on output: 32752 gives 8188, and
  // 7690 gives 3845, then 1922.
  EXPECT_EQ(out.left, (std::vector<int32_t>{8188, -8188, 0, (7690 * 128 >> 8) >> 1}));

  // Noise ignores the (silent) ROM.
  const std::vector<uint8_t> silent(0x400, 0);
  auto noise = Make(silent);
  VoiceSetup n;
  n.end = 0x300;
  n.pitch = 0x2000;  // a quarter byte a frame: the noise averages between steps
  Program(*noise, 5, n, ssC352::kKeyOn | ssC352::kNoise);
  noise->Write(ssC352::kKeyTrigger, 0);
  out = RenderStereo<int32_t>(*noise, 4000);
  int positive = 0, negative = 0;
  // Zero samples count on neither side, so the two bounds below demand real swings both ways.
  for (int32_t x : out.left) positive += x > 0, negative += x < 0;
  EXPECT_GT(positive, 400);
  EXPECT_GT(negative, 400);
  EXPECT_EQ(out.left, out.right);
}

TEST_F(C352, OnlyTheFrontPairReachesTheOutput) {
  std::vector<uint8_t> rom(0x400, 0x40);
  auto chip = Make(rom);
  VoiceSetup s;
  s.end = 0x300;
  s.front = 0;
  s.rear = 0xFF40;
  // Voice 0 has only rear volume. It plays next to voice 1, so any rear sound leaking into the
  // front pair would spoil both sums below.
  Program(*chip, 0, s, ssC352::kKeyOn | ssC352::kInvertRearLeft);
  s.front = 0xFF40;
  s.rear = 0;
  Program(*chip, 1, s, ssC352::kKeyOn | ssC352::kInvertFrontLeft);
  chip->Write(ssC352::kKeyTrigger, 0);
  auto out = RenderStereo<int32_t>(*chip, 4);
  // Inversion flips the left side alone: -8160 on the left, while the right gives 64 x 64 / 2 =
  // 2048.
  EXPECT_EQ(out.left[2], -Shown(0x40, 0xFF));  // voice 1, inverted on the left
  EXPECT_EQ(out.right[2], Shown(0x40, 0x40));
  const ssChannelInfo& rear = *chip->GetChannelInfo(0);
  EXPECT_EQ(rear.levels[0], 0);
  // The levels show rear left and right even though they are not heard. A volume of 0xFF is capped
  // at 127.
  EXPECT_EQ(rear.levels[2], 127);
  EXPECT_EQ(rear.levels[3], 0x40);
}

// Pan runs from 1 for hard left over 10 for the centre to 19 for hard right. Levels stop at 127,
// so the volume byte 0x80 already shows full.
TEST_F(C352, FrontVolumesShowPan) {
  struct Case {
    uint16_t front;
    uint8_t pan, left, right;
  } cases[] = {
      {0x8080, 10, 127, 127}, {0x8000, 1, 127, 0},  {0x0080, 19, 0, 127},
      {0xFF40, 1, 127, 0x40}, {0x6040, 8, 0x60, 0x40}, {0x2050, 13, 0x20, 0x50},
  };
  std::vector<uint8_t> rom(16);
  auto chip = Make(rom);
  for (const Case& c : cases) {
    chip->Write(8 * 4, c.front);
    const ssChannelInfo& i = *chip->GetChannelInfo(4);
    EXPECT_EQ(i.pan, c.pan) << c.front;
    EXPECT_EQ(i.levels[0], c.left) << c.front;
    EXPECT_EQ(i.levels[1], c.right) << c.front;
  }
  chip->Write(8 * 4 + 2, 6432);
  EXPECT_EQ(chip->GetChannelInfo(4)->note, 57);
  // Pitch 0 has no musical note and must report 0.
  chip->Write(8 * 4 + 2, 0);
  EXPECT_EQ(chip->GetChannelInfo(4)->note, 0);
}

TEST_F(C352, SlicesLongerThanABlockRenderWhole) {
  std::vector<uint8_t> rom(0x400);
  // 7 is odd, so any 256 bytes in a row are all different and a loop that slips by one byte cannot
  // go unseen.
  for (int i = 0; i < 0x400; ++i) rom[i] = uint8_t(i * 7);
  VoiceSetup s;
  s.start = 0x100;
  s.end = 0x1FF;
  s.loop = 0x100;
  auto whole = Make(rom);
  auto sliced = Make(rom);
  for (auto* chip : {whole.get(), sliced.get()}) {
    Program(*chip, 0, s, ssC352::kKeyOn | ssC352::kLoop);
    chip->Write(ssC352::kKeyTrigger, 0);
  }
  constexpr unsigned kFrames = 10000;
  auto out = RenderStereo<int32_t>(*whole, kFrames);
  std::vector<int32_t> pieces;
  for (unsigned done = 0; done < kFrames; done += 735) {
    // 13 slices of 735 make 9555 frames, and the last one is cut to 445 so both totals match. A
    // forward loop has no direction to hold for a block, so the slicing must not be heard.
    auto p = RenderStereo<int32_t>(*sliced, std::min(735u, kFrames - done));
    pieces.insert(pieces.end(), p.left.begin(), p.left.end());
  }
  EXPECT_EQ(out.left, pieces);
  // This checks the samples themselves, as both chips could agree on the same wrong output. The
  // loop is 256 bytes long, so frame 256 is back at 0x100, and the stride of 97 spreads the
  // samples over the loop.
  for (unsigned i = 0; i < kFrames; i += 97)
    ASSERT_EQ(out.left[i], Shown(rom[0x100 + i % 256])) << i;
}

TEST_F(C352, ReadsAtAndPastTheRomEndGiveZero) {
  std::vector<uint8_t> rom(0x200, 0x40);  // exactly the image, nothing after it
  auto chip = Make(rom);
  VoiceSetup s;
  // Starts on the last byte of the image, with an end address far beyond it.
  s.start = 0x1FF;
  s.end = 0xFFFF;
  s.pitch = 0x6000;  // 1.5 bytes a frame
  Program(*chip, 0, s, ssC352::kKeyOn);
  chip->Write(ssC352::kKeyTrigger, 0);
  auto out = RenderStereo<int32_t>(*chip, 5);
  // 0x1FF; halfway to the byte at 0x200 (0); at 0x200; then past the end.
  EXPECT_EQ(out.left, (std::vector<int32_t>{8160, 4080, 0, 0, 0}));
  // The voice stops once it has left the ROM, although its end address 0xFFFF was not reached.
  EXPECT_FALSE(chip->GetFlags(0) & ssC352::kBusy);
  EXPECT_EQ(chip->GetChannelInfo(0)->status & 0x7F, 0);
}

// Random writes and key triggers: the same program plays the same samples,
// the 32 voices stay within their full scale, and the ROM is read, never
// written.
TEST_F(C352, RandomProgramsRepeatStayInScaleAndLeaveTheRomAlone) {
  pcmtest::GuardedMemory rom(0x1000, 0x55);
  auto run = [&rom] {
    auto chip = Make(rom);
    return pcmtest::RandomProgram(*chip, 400, [&](std::mt19937& rng) {
      const uint32_t r = rng();
      // About one write in sixteen is a trigger, as key-on bits do nothing without one. The word
      // number comes from other bits of r, so the choice does not narrow the range of words.
      if ((r & 15) == 0)
        chip->Write(ssC352::kKeyTrigger, 0);
      else
        chip->Write((r >> 4) & 0xFF, uint16_t(rng()));
    });
  };
  const pcmtest::RandomRun first = run(), second = run();
  EXPECT_EQ(first.hash, second.hash);
  EXPECT_GT(first.peak, 0);
  // 32 voices at 16-bit full scale reach 1048576, far more than 16 bits hold, which is why the
  // tests here render 32-bit samples.
  EXPECT_LE(first.peak, 32 * 32768);
  EXPECT_TRUE(rom.Intact());
}

}  // namespace
