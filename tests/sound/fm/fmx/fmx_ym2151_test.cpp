// fmx::ym2151, its ssFMX host and the ssym2151_fmx adaptor.
#include "sound/fm/engines/fmx/fmx_ym2151.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/sound_task.h"
#include "sound/fm/engines/fmx/fmx_dac.h"
#include "sound/fm/engines/fmx/ss_fmx.h"
#include "sound/fm/ym2151_fmx.h"
#include "tests/sound/fm/ym2151/opm_fixture.h"

namespace {

using Host = ssFMX<fmx::ym2151, 0>;
using Frame = fmx::ym2151::output_data;

// A host that records I/O writes and busy times, rendering nothing.
struct PortHost : fmx::fmx_interface {
  std::vector<std::pair<uint32_t, uint8_t>> io;
  std::vector<uint32_t> busy;
  std::vector<uint8_t> modes;
  void SyncModeWrite(uint8_t data) override {
    modes.push_back(data);
    fmx::fmx_interface::SyncModeWrite(data);
  }
  void ExternalWrite(uint32_t type, uint32_t address, uint8_t data) override {
    if (type == fmx::ACCESS_IO) io.push_back({address, data});
  }
  void OnWriteBusy(uint32_t clocks) override { busy.push_back(clocks); }
};

void W(fmx::ym2151& chip, uint8_t r, uint8_t d) {
  chip.WriteAddress(r);
  chip.WriteData(d);
}

// Channel ch: algorithm 7 on both sides, only M1 sounding at KC 0x4A.
void Sine(fmx::ym2151& chip, uint8_t ch) {
  W(chip, uint8_t(0x20 + ch), 0xC7);
  W(chip, uint8_t(0x28 + ch), 0x4A);
  for (int op : {0x00, 0x08, 0x10, 0x18}) W(chip, uint8_t(0x60 + op + ch), 127);
  W(chip, uint8_t(0x40 + ch), 0x01);
  W(chip, uint8_t(0x60 + ch), 0);
  W(chip, uint8_t(0x80 + ch), 0x1F);
  W(chip, uint8_t(0xE0 + ch), 0x0F);
  W(chip, 0x08, uint8_t(0x08 | ch));
}

int32_t Peak(fmx::ym2151& chip, int frames, int side = 0) {
  int32_t peak = 0;
  for (int i = 0; i < frames; ++i) {
    Frame f;
    chip.Generate(&f, 1);
    peak = std::max(peak, std::abs(f.data[side]));
  }
  return peak;
}

// ---- the chip class ---------------------------------------------------------------

TEST(FmxYM2151, DataWritesAreBusyAndRegister1BDrivesThePort) {
  PortHost host;
  fmx::ym2151 chip(host);
  chip.Reset();
  W(chip, 0x1B, 0xC2);
  W(chip, 0x1B, 0x41);
  ASSERT_EQ(host.io.size(), 2u);
  EXPECT_EQ(host.io[0], (std::pair<uint32_t, uint8_t>{0, 3}));
  EXPECT_EQ(host.io[1], (std::pair<uint32_t, uint8_t>{0, 1}));
  EXPECT_EQ(chip.Engine().Regs().LfoWaveform(), 1u);
  // Every data write: 32 x prescale 2 clocks; an address write alone none.
  chip.WriteAddress(0x30);
  EXPECT_EQ(host.busy, (std::vector<uint32_t>{64, 64}));
  EXPECT_EQ(chip.RenderPeriod(), 64u);
}

TEST(FmxYM2151, ModeRegisterGoesThroughTheHost) {
  PortHost host;
  fmx::ym2151 chip(host);
  chip.Reset();
  EXPECT_EQ(host.modes, (std::vector<uint8_t>{0}));  // reset writes mode 0
  W(chip, 0x14, 0x8A);
  EXPECT_EQ(host.modes, (std::vector<uint8_t>{0, 0x8A}));
  EXPECT_EQ(chip.Engine().Regs().Mode(), 0x8A);
  EXPECT_EQ(host.busy.size(), 1u);
}

// Noise replaces C2 of channel 7: a square of +-(1023 - attenuation) x 2.
TEST(FmxYM2151, NoiseReplacesTheLastOperatorOfChannel7) {
  PortHost host;
  fmx::ym2151 chip(host);
  chip.Reset();
  W(chip, 0x27, 0xC7);
  for (int op : {0x00, 0x08, 0x10, 0x18}) W(chip, uint8_t(0x67 + op), 127);
  W(chip, 0x7F, 0);     // C2 TL 0
  W(chip, 0x9F, 0x1F);  // AR 31
  W(chip, 0xFF, 0x0F);
  W(chip, 0x0F, 0x9F);  // noise on, highest frequency
  W(chip, 0x08, 0x47);  // C2 of channel 7
  int plus = 0, minus = 0;
  for (int i = 0; i < 2000; ++i) {
    Frame f;
    chip.Generate(&f, 1);
    if (i < 2) continue;
    ASSERT_TRUE(f.data[0] == fmx::round_dac(2046) || f.data[0] == fmx::round_dac(-2046)) << f.data[0];
    (f.data[0] > 0 ? plus : minus)++;
  }
  EXPECT_GT(plus, 500);
  EXPECT_GT(minus, 500);
}

TEST(FmxYM2151, OutputMaskSelectsTheSummedChannels) {
  PortHost host;
  fmx::ym2151 chip(host);
  chip.Reset();
  Sine(chip, 0);
  Sine(chip, 5);
  // The DAC clears low bits, so negative peaks round away from zero.
  EXPECT_EQ(Peak(chip, 400), -fmx::round_dac(-2 * 8168));
  chip.SetOutputMask(0x01);
  EXPECT_EQ(Peak(chip, 400), -fmx::round_dac(-8168));
  chip.SetOutputMask(0x00);
  EXPECT_EQ(Peak(chip, 400), 0);
}

TEST(FmxYM2151, SumsPassTheDac) {
  PortHost host;
  fmx::ym2151 chip(host);
  chip.Reset();
  for (uint8_t ch = 0; ch < 8; ++ch) Sine(chip, ch);
  // Eight sines in phase exceed full scale: clamped to the 16-bit range.
  int32_t hi = 0, lo = 0;
  for (int i = 0; i < 400; ++i) {
    Frame f;
    chip.Generate(&f, 1);
    hi = std::max(hi, f.data[0]);
    lo = std::min(lo, f.data[0]);
  }
  EXPECT_EQ(hi, 32767);
  EXPECT_EQ(lo, -32768);
}

// ---- the host ----------------------------------------------------------------------

TEST(FmxHost, EachYM2151WriteRendersOneFrameAhead) {
  Host host;
  EXPECT_EQ(host.RingCount(), 0u);
  host.FmxChip().WriteAddress(0x20);
  EXPECT_EQ(host.RingCount(), 0u);
  host.FmxChip().WriteData(0xC7);
  EXPECT_EQ(host.RingCount(), 1u);
  host.SetRenderOnWrite(false);
  host.FmxChip().WriteData(0xC7);
  EXPECT_EQ(host.RingCount(), 1u);
  Frame f;
  host.NextFrame(f);
  EXPECT_EQ(host.RingCount(), 0u);
  EXPECT_EQ(host.RingReadIndex(), 1u);
}

TEST(FmxHost, RegionsMaskAndBoundAddresses) {
  Host host;
  std::vector<uint8_t> mem(0x40000);
  for (size_t i = 0; i < mem.size(); ++i) mem[i] = uint8_t(i * 7 + 1);
  host.SetWritableRegion(fmx::ACCESS_ADPCM_A, mem.data(), mem.size(), 0x3FFFF);
  EXPECT_EQ(host.ExternalRead(fmx::ACCESS_ADPCM_A, 0x40005), mem[5]);
  EXPECT_EQ(host.ExternalRead(fmx::ACCESS_ADPCM_A, 0xFFFFFFFF), mem[0x3FFFF]);
  host.ExternalWrite(fmx::ACCESS_ADPCM_A, 0x40010, 0xEE);
  EXPECT_EQ(mem[0x10], 0xEE);
  host.SetWritableRegion(fmx::ACCESS_ADPCM_A, mem.data(), mem.size());
  EXPECT_EQ(host.ExternalRead(fmx::ACCESS_ADPCM_A, 0x3FFFF), mem[0x3FFFF]);
  EXPECT_EQ(host.ExternalRead(fmx::ACCESS_ADPCM_A, 0x40000), 0);
  host.ExternalWrite(fmx::ACCESS_ADPCM_A, 0x40000, 1);  // dropped
  // Classes without a region, read-only regions and unknown classes.
  EXPECT_EQ(host.ExternalRead(fmx::ACCESS_ADPCM_B, 0), 0);
  host.SetRegion(fmx::ACCESS_ADPCM_B, mem.data(), 16);
  EXPECT_EQ(host.ExternalRead(fmx::ACCESS_ADPCM_B, 3), mem[3]);
  host.ExternalWrite(fmx::ACCESS_ADPCM_B, 3, 0);
  EXPECT_NE(mem[3], 0);
  EXPECT_EQ(host.ExternalRead(7, 0), 0);
  host.ExternalWrite(7, 0, 0);
}

// Writes that keep the chip busy for more frames than the ring holds lose
// none: the stream of frames equals the chip's own output with the same
// writes, once the ring is full the writes take effect at once, as they do
// without the ring.
TEST(FmxHost, FullRingStopsRenderingAheadAndLosesNoFrame) {
  Host ring;
  PortHost plain;
  fmx::ym2151 ref(plain);
  ref.Reset();
  // The reference: the bare chip with the same writes, one frame after each
  // while the ring has room.
  std::vector<Frame> expected;
  auto both = [&](uint8_t r, uint8_t d) {
    W(ring.FmxChip(), r, d);
    W(ref, r, d);
    if (expected.size() < Host::kRingFrames) {
      Frame f;
      ref.Generate(&f, 1);
      expected.push_back(f);
    }
  };
  both(0x20, 0xC7);
  for (int op : {0x00, 0x08, 0x10, 0x18}) both(uint8_t(0x60 + op), 127);
  both(0x60, 0);
  both(0x80, 0x1F);
  both(0xE0, 0x0F);
  both(0x40, 0x01);
  both(0x08, 0x08);
  // Each write moves the pitch, so a lost or misplaced frame shows.
  for (int i = 0; i < 5000; ++i) both(0x28, uint8_t(0x30 + (i % 64)));
  EXPECT_EQ(ring.RingCount(), Host::kRingFrames);
  EXPECT_EQ(ring.Overruns(), 1u);
  for (int i = 0; i < 3000; ++i) {
    Frame f;
    ref.Generate(&f, 1);
    expected.push_back(f);
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    Frame f;
    ring.NextFrame(f);
    ASSERT_EQ(f.data[0], expected[i].data[0]) << "frame " << i;
    ASSERT_EQ(f.data[1], expected[i].data[1]) << "frame " << i;
  }
  EXPECT_EQ(ring.RingCount(), 0u);
}

// ---- the adaptor --------------------------------------------------------------------

std::unique_ptr<ssym2151_fmx> MakeFmx(uint32_t clock, int rate, int interpolation = 1) {
  auto& s = ssSoundTask::GetInstance().GetSettings();
  s.sampling_rate = rate;
  s.ym2151_interpolation = interpolation;
  auto chip = std::make_unique<ssym2151_fmx>(1, 2, 0, ssTaskChipSettings());
  EXPECT_TRUE(chip->Init(clock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
  return chip;
}

std::vector<int32_t> RenderRaw(ssym2151_fmx& chip, unsigned frames) {
  std::vector<int32_t> buf(2 * size_t(frames));
  void* out[1] = {buf.data()};
  chip.Render(out, frames, 1);
  return buf;
}

TEST(FmxAdaptor, NativeRateAndStepFollowClockAndOutputRate) {
  auto chip = MakeFmx(4000000, 44100);
  EXPECT_EQ(chip->GetNativeRate(), 62500u);
  EXPECT_EQ(chip->GetStep(), 46242u);
  EXPECT_EQ(chip->GetEngineGain(), 256);
  EXPECT_TRUE(chip->GetInterpolation());
  EXPECT_EQ(chip->GetOutputCount(), 1);
  EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_STEREO32);
  auto plain = MakeFmx(3579545, 48000, 0);
  EXPECT_EQ(plain->GetNativeRate(), 55930u);
  EXPECT_EQ(plain->GetStep(), uint32_t(48000ull * 65536 / 55930));
  EXPECT_FALSE(plain->GetInterpolation());
}

// At the native rate the resampler passes frames through, so the ring's
// frames come out first, then new ones.
TEST(FmxAdaptor, RingIsConsumedBeforeNewFrames) {
  auto chip = MakeFmx(4000000, 62500);
  ASSERT_EQ(chip->GetStep(), 65536u);
  PortHost plain;
  fmx::ym2151 ref(plain);
  ref.Reset();
  opmtest::SetChannel(*chip, 0, 7, 0, 0x4A);
  opmtest::SetOp(*chip, 0, opmtest::kM1, {1, 0});
  opmtest::KeyOn(*chip, 0, 0x08);
  const uint32_t queued = chip->RingCount();
  ASSERT_GT(queued, 20u);
  // The same writes on the bare chip, one frame after each.
  std::vector<Frame> expected;
  auto w = [&](int r, int d) {
    W(ref, uint8_t(r), uint8_t(d));
    Frame f;
    ref.Generate(&f, 1);
    expected.push_back(f);
  };
  w(0x20, 0xC7), w(0x28, 0x4A), w(0x30, 0);
  for (int op : {0x00, 0x08, 0x10, 0x18})
    w(0x40 + op, 1), w(0x60 + op, 127), w(0x80 + op, 31), w(0xA0 + op, 0), w(0xC0 + op, 0), w(0xE0 + op, 15);
  for (auto [r, d] : std::initializer_list<std::pair<int, int>>{{0x40, 1}, {0x60, 0}, {0x80, 31}, {0xA0, 0}, {0xC0, 0}, {0xE0, 15}, {0x08, 0x08}})
    w(r, d);
  ASSERT_EQ(expected.size(), queued);
  for (int i = 0; i < 100; ++i) {
    Frame f;
    ref.Generate(&f, 1);
    expected.push_back(f);
  }
  const auto out = RenderRaw(*chip, unsigned(expected.size()));
  EXPECT_EQ(chip->RingCount(), 0u);
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(out[2 * i], expected[i].data[0]) << i;
    ASSERT_EQ(out[2 * i + 1], expected[i].data[1]) << i;
  }
}

// Each output frame is the average of the native frames over its span.
TEST(FmxAdaptor, InterpolationAveragesOverTheSpan) {
  auto chip = MakeFmx(4000000, 44100);
  PortHost plain;
  fmx::ym2151 ref(plain);
  ref.Reset();
  chip->SetRenderOnWrite(false);
  opmtest::SetChannel(*chip, 0, 7, 0, 0x4A);
  opmtest::SetOp(*chip, 0, opmtest::kM1, {1, 0});
  opmtest::KeyOn(*chip, 0, 0x08);
  Sine(ref, 0);
  const auto out = RenderRaw(*chip, 200);
  // Native frame k spans [k, k + 1) x step; output frame j spans
  // [j, j + 1) x 65536.
  std::vector<int32_t> native(400);
  for (auto& v : native) {
    Frame f;
    ref.Generate(&f, 1);
    v = f.data[0];
  }
  const int64_t step = 46242;
  for (int j = 0; j < 200; ++j) {
    int64_t acc = 0;
    for (int k = 0; k < 400; ++k) {
      const int64_t a = std::max<int64_t>(k * step, j * 65536LL), b = std::min<int64_t>((k + 1) * step, (j + 1) * 65536LL);
      if (b > a) acc += (b - a) * native[k];
    }
    EXPECT_EQ(out[2 * j], int32_t(acc / 65536)) << j;
  }
}

// The positions wrap around 2^32 after 65,536 output frames; only their
// difference matters, so the output is the same wherever they start.
TEST(FmxAdaptor, PositionsWrapWithoutAJump) {
  for (int interpolation : {0, 1}) {
    auto a = MakeFmx(4000000, 44100, interpolation);
    auto b = MakeFmx(4000000, 44100, interpolation);
    b->OffsetPositions(0xFFFFFFFFu - 300u * 65536u);
    for (auto* chip : {a.get(), b.get()}) {
      opmtest::SetChannel(*chip, 0, 7, 0, 0x4A);
      opmtest::SetOp(*chip, 0, opmtest::kM1, {1, 0});
      opmtest::KeyOn(*chip, 0, 0x08);
    }
    const auto x = RenderRaw(*a, 1000);
    const auto y = RenderRaw(*b, 1000);
    EXPECT_EQ(x, y) << interpolation;
    // And a long render across the natural wrap: no frame jumps further
    // than the sine's steepest slope over two native frames allows, and
    // no frame repeats its neighbour's value twice in a row (a stall).
    const auto z = RenderRaw(*a, 70000);
    // A native frame moves the 1024-step phase by at most 9 steps.
    const double max_step = 2 * 9 * 2 * M_PI / 1024 * 8168 + 32;
    for (size_t i = 4; i < z.size(); i += 2) ASSERT_FALSE(z[i] == z[i - 2] && z[i] == z[i - 4]) << i / 2;
    for (size_t i = 2; i < z.size(); i += 2) ASSERT_LE(std::abs(z[i] - z[i - 2]), max_step) << i / 2;
  }
}

TEST(FmxAdaptor, RenderInPiecesEqualsOneRender) {
  auto a = MakeFmx(3579545, 44100);
  auto b = MakeFmx(3579545, 44100);
  for (auto* chip : {a.get(), b.get()}) {
    opmtest::SetChannel(*chip, 0, 4, 5, 0x3A);
    opmtest::SetOp(*chip, 0, opmtest::kM1, {2, 20});
    opmtest::SetOp(*chip, 0, opmtest::kC1, {1, 0});
    opmtest::KeyOn(*chip, 0, 0x18);
  }
  const auto whole = RenderRaw(*a, 3000);
  std::vector<int32_t> pieces;
  for (unsigned n : {1u, 7u, 500u, 1492u, 1000u}) {
    const auto p = RenderRaw(*b, n);
    pieces.insert(pieces.end(), p.begin(), p.end());
  }
  EXPECT_EQ(whole, pieces);
}

TEST(FmxAdaptor, MutedChannelIsSilentAndGainScales) {
  auto chip = MakeFmx(3579545, 44100);
  opmtest::SetChannel(*chip, 2, 7, 0, 0x4A);
  opmtest::SetOp(*chip, 2, opmtest::kM1, {1, 0});
  opmtest::KeyOn(*chip, 2, 0x08);
  auto peak = [&] {
    const auto x = RenderRaw(*chip, 2000);
    int32_t p = 0;
    for (int32_t v : x) p = std::max(p, std::abs(v));
    return p;
  };
  const int32_t full = peak();
  EXPECT_GT(full, 7000);
  chip->SetMuteMask(1u << 2);
  EXPECT_EQ(chip->FmxChip().OutputMask(), 0xFBu);
  // The ring's frames go first, then silence.
  RenderRaw(*chip, 10);
  EXPECT_EQ(peak(), 0);
  chip->SetMuteMask(0);
  chip->SetFmGain(2048);
  EXPECT_NEAR(peak(), full / 2, full * 0.02);
}

}  // namespace
