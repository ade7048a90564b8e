// The six-channel fmsyn engines driven directly: OPNA pitch and LFO, the
// ADPCM-B unit through the OPNA's memory registers and the OPNB's ROM, and
// the OPNB's ADPCM-A channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/fm/engines/fmsyn_opna.h"
#include "tests/sound/fm/ym2203/opn_fixture.h"
#include "tests/support/deltat_encoder.h"

using namespace opntest;

namespace {

constexpr uint32_t kOpnaClock = 8000000;

// ---- test-only ADPCM-B encoder and the decode rule ------------------------------

// The shared test encoder and decode rule, in the ints these tests use.
std::vector<uint8_t> EncodeAdpcmB(const std::vector<int>& samples) {
  return deltat_test::Encode(std::vector<int32_t>(samples.begin(), samples.end())).bytes;
}

std::vector<int> DecodeAdpcmB(const std::vector<uint8_t>& bytes) {
  const std::vector<int32_t> x = deltat_test::Decode(bytes);
  return std::vector<int>(x.begin(), x.end());
}

std::vector<int> Tone(size_t n) {
  std::vector<int> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = int(20000 * std::sin(2 * 3.14159265 * double(i) / 37.0));
  return s;
}

template <class E>
std::vector<int32_t> MixStereo(E& e, int frames) {
  std::vector<int32_t> buf(2 * size_t(frames), 0);
  e.Mix(buf.data(), frames);
  return buf;
}

// An output rate at which the ADPCM-B phase step is exactly one output
// sample per nibble with delta-N 0xFFFF (base step 8193 at 8 MHz).
constexpr uint32_t kOneNibbleRate = 55548;

std::unique_ptr<FM::OPNA> MakeOpna(uint32_t rate = 44100, uint32_t clock = kOpnaClock) {
  ResetSettings();  // the engines take their rates as arguments; this keeps one setup
  auto e = std::make_unique<FM::OPNA>();
  EXPECT_TRUE(e->Init(clock, rate, false, "/nonexistent/"));
  return e;
}

// Writes bytes into ADPCM-B memory from address 0 (byte or bit-plane layout)
// and sets the stop address after them.
void LoadMemory(FM::OPNA& e, const std::vector<uint8_t>& bytes, bool planes) {
  const unsigned units = unsigned(bytes.size() / 4);  // 4 bytes per address unit (byte layout)
  e.WriteRegister(0x100, 0x01);
  e.WriteRegister(0x101, planes ? 0x02 : 0x00);
  e.WriteRegister(0x102, 0);
  e.WriteRegister(0x103, 0);
  e.WriteRegister(0x104, (units - 1) & 0xFF);
  e.WriteRegister(0x105, (units - 1) >> 8);
  e.WriteRegister(0x10C, 0xFF);
  e.WriteRegister(0x10D, 0xFF);
  e.WriteRegister(0x100, 0x60);
  for (uint8_t b : bytes) e.WriteRegister(0x108, b);
  e.WriteRegister(0x100, 0x00);
}

void Play(FM::OPNA& e, bool planes, int control1 = 0x80, int delta_n = 0xFFFF) {
  e.WriteRegister(0x101, 0xC0 | (planes ? 0x02 : 0x00));
  e.WriteRegister(0x102, 0);
  e.WriteRegister(0x103, 0);
  e.WriteRegister(0x109, delta_n & 0xFF);
  e.WriteRegister(0x10A, delta_n >> 8);
  e.WriteRegister(0x10B, 0xFF);
  e.ReadStatusEx();              // takes the flag queued by the memory writes
  e.WriteRegister(0x110, 0x80);  // clears the flags
  e.WriteRegister(0x110, 0x00);  // every flag visible
  e.WriteRegister(0x100, control1);
}

TEST(FmsynOPNA, ToneFollowsTheHalfClockFormula) {
  struct Case {
    int block, fnum;
  } cases[] = {{4, 1038}, {3, 1500}, {5, 800}};
  for (const Case& c : cases) {
    auto e = MakeOpna();
    SineVoice(*e, 0, c.block, c.fnum);
    e->WriteRegister(0xB4, 0xC0);
    const auto buf = MixStereo(*e, 65536);
    std::vector<double> x(65536);
    for (size_t i = 0; i < x.size(); ++i) x[i] = buf[2 * i];
    EXPECT_NEAR(Cents(PeakFrequency(x, 44100), OpnHz(c.block, c.fnum, kOpnaClock, 144)), 0, 5)
        << c.block << " " << c.fnum;
  }
}

// Two engines at different clocks each keep their own LFO rate.
TEST(FmsynOPNA, LfoStepIsPerEngine) {
  auto a = MakeOpna(44100, 8000000);
  a->WriteRegister(0x22, 0x08);
  const uint32_t step_a = a->GetLfoStep();
  auto b = MakeOpna(44100, 4000000);
  b->WriteRegister(0x22, 0x08);
  EXPECT_NE(b->GetLfoStep(), step_a);
  EXPECT_NEAR(double(b->GetLfoStep()), step_a / 2.0, 0.01 * step_a);
  a->WriteRegister(0x22, 0x00);
  a->WriteRegister(0x22, 0x08);
  EXPECT_EQ(a->GetLfoStep(), step_a);
  // Frequency 0: 108 divides the step; about 4 Hz at 8 MHz.
  const double hz = step_a * 44100.0 / double(256u << 15);
  EXPECT_NEAR(hz, 3.98, 0.1);
}

// Played back one nibble per frame, each frame is the sum of the two
// latest decoded values scaled by the output volume.
std::vector<int32_t> ExpectedPlayback(const std::vector<int>& x, int volume, size_t frames) {
  std::vector<int32_t> out(frames, 0);
  std::vector<int> n;
  for (int v : x) n.push_back(int((int64_t(v) * volume) >> 13));
  for (size_t k = 1; k < frames && k <= n.size(); ++k) out[k] = n[k - 1] + (k >= 2 ? n[k - 2] : 0);
  return out;
}

TEST(FmsynOPNA, AdpcmBPlaysTheEncodedStreamInBothLayouts) {
  const auto bytes = EncodeAdpcmB(Tone(2048));
  const auto x = DecodeAdpcmB(bytes);
  for (bool planes : {false, true}) {
    auto e = MakeOpna(kOneNibbleRate);
    LoadMemory(*e, bytes, planes);
    Play(*e, planes);
    EXPECT_EQ(e->AdpcmBPhaseStep(), 8192u);
    const auto buf = MixStereo(*e, 1500);
    const auto expected = ExpectedPlayback(x, e->AdpcmBOutputVolume(), 1500);
    for (size_t k = 0; k < 1500; ++k) {
      ASSERT_EQ(buf[2 * k], expected[k]) << "frame " << k << (planes ? " planes" : " bytes");
      ASSERT_EQ(buf[2 * k + 1], expected[k]);
    }
  }
}

TEST(FmsynOPNA, AdpcmBEndsWithItsFlagOrRepeats) {
  const auto bytes = EncodeAdpcmB(Tone(512));
  {
    auto e = MakeOpna(kOneNibbleRate);
    LoadMemory(*e, bytes, false);
    Play(*e, false);
    EXPECT_TRUE(e->AdpcmBPlaying());
    EXPECT_EQ(e->ReadStatusEx() & 0x24, 0x20);
    MixStereo(*e, 600);
    EXPECT_FALSE(e->AdpcmBPlaying());
    EXPECT_EQ(e->ReadStatusEx() & 0x24, 0x04);
  }
  {
    auto e = MakeOpna(kOneNibbleRate);
    LoadMemory(*e, bytes, false);
    Play(*e, false, 0x90);
    MixStereo(*e, 510);
    const int x_before = e->AdpcmBX();
    MixStereo(*e, 4);  // past the stop address: back to the start
    EXPECT_TRUE(e->AdpcmBPlaying());
    EXPECT_EQ(e->ReadStatusEx() & 0x04, 0);
    EXPECT_NE(e->AdpcmBX(), x_before);
    EXPECT_LT(e->AdpcmBAddress(), 64u * 4) << "restarted near the start";
    // The second pass decodes as the first: x = 0 and d = 127 again.
    const auto x = DecodeAdpcmB(bytes);
    EXPECT_EQ(e->AdpcmBX(), x[(e->AdpcmBAddress() / 8) - 1]);
  }
}

TEST(FmsynOPNA, DeltaNBelow256CountsAs256) {
  auto e = MakeOpna();
  for (int dn : {0, 1, 255}) {
    e->WriteRegister(0x109, dn);
    e->WriteRegister(0x10A, 0);
    EXPECT_EQ(e->AdpcmBDeltaN(), 256u) << dn;
    EXPECT_EQ(e->AdpcmBPhaseStep(), (256u * e->AdpcmBBaseStep()) >> 16);
  }
  e->WriteRegister(0x109, 0x34);
  e->WriteRegister(0x10A, 0x12);
  EXPECT_EQ(e->AdpcmBDeltaN(), 0x1234u);
}

TEST(FmsynOPNA, MemoryReadsRunOneByteBehind) {
  for (bool planes : {false, true}) {
    auto e = MakeOpna();
    std::vector<uint8_t> bytes(64);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(0x11 * i + 3);
    LoadMemory(*e, bytes, planes);
    e->WriteRegister(0x101, planes ? 0x02 : 0x00);
    e->WriteRegister(0x102, 0);
    e->WriteRegister(0x103, 0);
    e->WriteRegister(0x100, 0x20);  // memory read
    // Two reads fill the pipeline; then each read returns an earlier fetch.
    EXPECT_EQ(e->ReadRegister(0x108), 0);
    EXPECT_EQ(e->ReadRegister(0x108), 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(e->ReadRegister(0x108), bytes[size_t(i)]) << i << planes;
    EXPECT_EQ(e->ReadRegister(0xFF), 1);
  }
}

// ---- OPNB -----------------------------------------------------------------------

// ADPCM-A nibbles that swing the decoder up and down.
std::vector<uint8_t> AdpcmARom(size_t bytes) {
  std::vector<uint8_t> rom(bytes);
  for (size_t i = 0; i < bytes; ++i) rom[i] = (i / 8) & 1 ? 0x9A : 0x23;
  return rom;
}

TEST(FmsynOPNB, AdpcmAChannelStopsAtItsEndWithItsFlag) {
  const auto rom = AdpcmARom(1024);
  FM::OPNB e;
  ASSERT_TRUE(e.Init(kOpnaClock, 44100, false, rom.data(), rom.size(), nullptr, 0));
  e.WriteRegister(0x101, 0x3F);
  for (int c : {0, 1}) {
    e.WriteRegister(0x108 + c, 0xDF);
    e.WriteRegister(0x110 + c, 0);          // start 0
    e.WriteRegister(0x118 + c, c ? 2 : 0);  // channel 2 starts at 1024 bytes: past the ROM
    e.WriteRegister(0x120 + c, 0);          // stop after 256 bytes
    e.WriteRegister(0x128 + c, c ? 2 : 0);
  }
  e.WriteRegister(0x100, 0x03);
  auto buf = MixStereo(e, 64);
  EXPECT_EQ(e.AdpcmAKeys(), 0x01) << "channel 2 ends at once";
  EXPECT_GT(Peak(std::vector<double>(buf.begin(), buf.end())), 50.0);
  // 512 nibbles at clock / 432: about 1,220 frames.
  MixStereo(e, 1300);
  EXPECT_EQ(e.AdpcmAKeys(), 0);
  EXPECT_EQ(e.ReadStatusEx() & 0x03, 0x03);
  EXPECT_EQ(e.AdpcmAAddress(0), 512u);
  buf = MixStereo(e, 64);
  EXPECT_EQ(Peak(std::vector<double>(buf.begin(), buf.end())), 0.0);
  // Keying again clears the flag.
  e.WriteRegister(0x100, 0x01);
  EXPECT_EQ(e.ReadStatusEx() & 0x01, 0);
}

// A 3 MB ROM gets the 4 MB mask; what lies past its end reads as 0.
TEST(FmsynOPNB, AdpcmBPastTheRomReadsZero) {
  const size_t three = 3u << 20;
  std::vector<uint8_t> rom3(three), rom4(4u << 20, 0);
  for (size_t i = three - 4096; i < three; ++i) rom3[i] = rom4[i] = uint8_t(0x71 + i * 13);
  std::vector<int32_t> out[2];
  for (int k = 0; k < 2; ++k) {
    const auto& rom = k ? rom4 : rom3;
    FM::OPNB e;
    ASSERT_TRUE(e.Init(kOpnaClock, 44100, false, nullptr, 0, rom.data(), rom.size()));
    EXPECT_EQ(e.AdpcmBMask(), 0x3FFFFFu);
    const unsigned start = unsigned((three - 2048) >> 8), stop = unsigned((three + 2048) >> 8);
    e.WriteRegister(0x11, 0xC0);
    e.WriteRegister(0x12, start & 0xFF);
    e.WriteRegister(0x13, start >> 8);
    e.WriteRegister(0x14, stop & 0xFF);
    e.WriteRegister(0x15, stop >> 8);
    e.WriteRegister(0x19, 0xFF);
    e.WriteRegister(0x1A, 0xFF);
    e.WriteRegister(0x1B, 0xFF);
    e.WriteRegister(0x10, 0x80);
    out[k] = MixStereo(e, 8000);
    EXPECT_FALSE(e.AdpcmBPlaying());
    EXPECT_EQ(e.ReadStatusEx() & 0x80, 0x80);
  }
  EXPECT_EQ(out[0], out[1]);
}

}  // namespace

// Without the LFO the channels render a block at a time into their pan
// groups: a long request is the same samples as one frame per request.
TEST(FmsynOPNA, LongRequestsMatchOneFrameRequests) {
  auto a = MakeOpna(), b = MakeOpna();
  for (FM::OPNA* e : {a.get(), b.get()}) {
    SineVoice(*e, 0, 4, 1038);
    SineVoice(*e, 1, 3, 1500);
    SineVoice(*e, 2, 5, 800);
    e->WriteRegister(0xB4, 0x80);  // left
    e->WriteRegister(0xB5, 0x40);  // right
    e->WriteRegister(0xB6, 0xC0);  // both
  }
  const auto split = [](FM::OPNA& e, int frames, int per_call) {
    std::vector<int32_t> buf(2 * size_t(frames), 0);
    for (int done = 0; done < frames; done += per_call) e.Mix(buf.data() + 2 * done, std::min(per_call, frames - done));
    return buf;
  };
  ASSERT_EQ(split(*a, 3000, 3000), split(*b, 3000, 1));
  for (FM::OPNA* e : {a.get(), b.get()}) e->WriteRegister(0xB5, 0x00);  // on neither side
  ASSERT_EQ(split(*a, 1000, 1000), split(*b, 1000, 3));
}
