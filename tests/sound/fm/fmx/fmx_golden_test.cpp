// Output of fixed register recipes compared by hash with the output given
// when the recipes were recorded: the fmx YM2151 chip (every connection,
// the four LFO waveforms, noise, CSM, the busy-time ring), and each fmx
// adaptor (YM2151, YM2203, YM2608, YM2610, YM2612) rendering at several
// output rates with and without interpolation, register writes between the
// slices.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "core/sound_task.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/engines/fmx/fmx_ym2151.h"
#include "sound/fm/engines/fmx/ss_fmx.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym2608.h"
#include "sound/fm/ym2610.h"
#include "sound/fm/ym2612.h"
#include "tests/sound/fm/fmx_opn/golden_recipes.h"
#include "tests/sound/fm/fmx_opn/golden_recorder.h"
#include "tests/support/frame_hash.h"

namespace {

using OpmHost = ssFMX<fmx::ym2151, 0>;

TEST(FmxGolden, Ym2151RecipeRendersAsRecorded) {
  auto host = std::make_unique<OpmHost>();
  host->SetRenderOnWrite(false);
  fmx::ym2151& chip = host->FmxChip();
  fmx_test::GoldenRecorder<OpmHost> out(*host);
  const auto w = [&chip](int r, int d) {
    chip.WriteAddress(uint8_t(r));
    chip.WriteData(uint8_t(d));
  };
  for (uint8_t c = 0; c < 8; ++c) fmx_test::opm_voice(w, c);
  for (uint8_t c = 0; c < 8; ++c) w(0x08, 0x78 | c);
  // LFO: both depths, each waveform, slowest and fastest rates.
  w(0x18, 0xC7);
  w(0x19, 0x25);
  w(0x19, 0x80 | 0x33);
  for (uint32_t n : {1u, 7u, 333u, 1024u, 3000u}) out.Generate(n);
  for (int wave = 1; wave < 4; ++wave) {
    w(0x1B, wave);
    out.Generate(2500);
  }
  for (int rate : {0x00, 0xFF, 0x83}) {
    w(0x18, rate);
    out.Generate(1500);
  }
  // No pitch depth: the steps stay fixed; the test bit holds the LFO.
  w(0x19, 0x80);
  out.Generate(1500);
  w(0x19, 0x80 | 0x7F);
  w(0x01, 0x02);
  out.Generate(800);
  w(0x01, 0x00);
  // Noise in place of channel 7's last operator.
  for (int noise : {0x80, 0x9F, 0x8A, 0x00}) {
    w(0x0F, noise);
    out.Generate(1500);
  }
  // Key-offs, a part of the operators keyed, output masks.
  w(0x08, 0x02);
  w(0x08, 0x28 | 5);
  out.Generate(2000);
  host->FmxChip().SetOutputMask(0x5A);
  out.Generate(1000);
  host->FmxChip().SetOutputMask(0xFF);
  w(0x08, 0x78 | 2);
  w(0x08, 0x78 | 5);
  // CSM: every timer A expiry keys all channels for one prepare.
  w(0x10, 0xF0);
  w(0x11, 0x01);
  w(0x14, 0x85);
  for (uint8_t c = 0; c < 8; ++c) w(0x08, c);
  for (uint32_t i = 0; i < 12; ++i) {
    chip.Engine().TimerExpired(0);
    out.Add(chip.ReadStatus());
    out.Generate(40 + i);
  }
  w(0x14, 0x30);
  // Writes rendering a frame each into the ring, read frame by frame.
  host->SetRenderOnWrite(true);
  for (uint32_t i = 0; i < 300; ++i) {
    const int c = int(i % 8);
    w(0x28 + c, int((i * 11) & 0x7F));
    w(0x30 + c, int(i * 4));
    if (i % 7 == 0) w(0x08, int((i & 0x78) | c));
    out.Next(1 + i % 4);
  }
  for (uint8_t c = 0; c < 8; ++c) w(0x08, c);
  out.Next(6000);
  EXPECT_EQ(out.Hash(), 0xB342953FE8F11929ull) << std::hex << "got 0x" << out.Hash();
}

// ---- the adaptors ------------------------------------------------------------------

// An output rate and whether the adaptor interpolates.
struct RateCase {
  int rate;
  int interpolation;
};
constexpr RateCase kRates[] = {{44100, 1}, {48000, 0}, {96000, 1}, {22050, 0}};

void ResetSettings(const RateCase& c) {
  ssSettings& s = ssSoundTask::GetInstance().GetSettings();
  s.sampling_rate = c.rate;
  s.ym2151_interpolation = s.ym2203_interpolation = s.ym2608_interpolation = s.ym2610_interpolation =
      c.interpolation;
  s.ym2151_volume = 0;
  s.ym2203_volume_fm = s.ym2203_volume_psg = 0;
  s.ym2608_volume_fm = s.ym2608_volume_psg = s.ym2608_volume_rhythmt = s.ym2608_volume_adpcm = 0;
  s.ym2610_volume_fm = s.ym2610_volume_psg = s.ym2610_volume_adpcma = s.ym2610_volume_adpcmb = 0;
}

// Renders slices into a hash.
class SliceHash {
 public:
  explicit SliceHash(ssSoundChip& chip) : chip_(chip) {}
  void Render(unsigned frames) {
    const unsigned n = unsigned(chip_.GetOutputCount());
    std::vector<std::vector<int32_t>> bufs(n, std::vector<int32_t>(2 * size_t(frames)));
    std::vector<void*> out(n);
    for (unsigned i = 0; i < n; ++i) out[i] = bufs[i].data();
    chip_.Render(out.data(), frames, n);
    for (const auto& b : bufs)
      for (int32_t v : b) hash_.Add(v);
  }
  uint64_t Value() const { return hash_.Value(); }

 private:
  ssSoundChip& chip_;
  mirl_test::FrameHash hash_;
};

// A register write through the chip's ports (0x100 and up: ports 2 and 3).
template <class Chip>
auto PortSink(Chip& chip) {
  return [&chip](int r, int d) {
    const int port = r >= 0x100 ? 2 : 0;
    chip.Write(port, r & 0xFF);
    chip.Write(port + 1, d);
  };
}

// The slices every adaptor recipe renders: slices of odd sizes, a change
// every slice (`each(i)`), then a long tail.
template <class Each>
uint64_t RenderSlices(ssSoundChip& chip, Each&& each) {
  SliceHash hash(chip);
  for (unsigned n : {1u, 17u, 300u, 1024u}) hash.Render(n);
  for (int i = 0; i < 60; ++i) {
    each(i);
    hash.Render(unsigned(37 + i % 50));
  }
  hash.Render(2000);
  return hash.Value();
}

// The OPN adaptors' recipe: the voices and, with an SSG, its tones; each
// slice moves a frequency, an SSG level and now and then a key.
template <class Chip>
uint64_t OpnRecipe(Chip& chip, uint32_t channels, bool ssg) {
  const auto w = PortSink(chip);
  fmx_test::opn_voices(w, channels);
  if (ssg) fmx_test::ssg_tones(w);
  return RenderSlices(chip, [&](int i) {
    const uint32_t ch = uint32_t(i) % channels;
    w(int((ch / 3) * 0x100 + 0xA0 + ch % 3), (i * 23) & 0xFF);
    if (ssg) w(8, i & 15);
    if (i % 7 == 0) fmx_test::opn_key(w, ch, uint8_t(i & 15));
  });
}

// The hash at each of kRates.
struct Golden {
  uint64_t hash[std::size(kRates)];
};

template <class Make>
void ExpectHashes(const char* chip, const Golden& golden, Make&& make) {
  for (size_t k = 0; k < std::size(kRates); ++k) {
    ResetSettings(kRates[k]);
    const uint64_t got = make();
    EXPECT_EQ(got, golden.hash[k]) << chip << " at " << kRates[k].rate << " Hz, interpolation "
                                   << kRates[k].interpolation << std::hex << ": got 0x" << got;
  }
  // The settings the other tests start from.
  ResetSettings(kRates[0]);
}

TEST(FmxGolden, Ym2151AdaptorRendersAsRecorded) {
  constexpr Golden kGolden{{0x72133F238D95B856ull, 0x2D10F62D90A7D1ABull,
                            0x1EE549594CF0B4BCull, 0xF7FEBF4AE57350B1ull}};
  ExpectHashes("YM2151", kGolden, []() {
    std::unique_ptr<ssYM2151> chip(ssYM2151::Create(1, 2, 0, SS_ENGINE_FMX, ssTaskChipSettings()));
    chip->Init(3579545, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    const auto w = PortSink(*chip);
    for (uint8_t c = 0; c < 8; ++c) fmx_test::opm_voice(w, c);
    for (uint8_t c = 0; c < 8; ++c) w(0x08, 0x78 | c);
    w(0x18, 0xC2);
    w(0x19, 0x80 | 0x21);
    w(0x1B, 0x02);
    return RenderSlices(*chip, [&](int i) {
      w(0x28 + i % 8, (i * 13) & 0x7F);
      if (i % 7 == 0) w(0x08, (i & 0x78) | i % 8);
    });
  });
}

TEST(FmxGolden, Ym2203AdaptorRendersAsRecorded) {
  constexpr Golden kGolden{{0xF3368D166831374Dull, 0xF543DE46F25709C5ull,
                            0x3DCA8B2FEE8CEDC1ull, 0x3453409564A39729ull}};
  ExpectHashes("YM2203", kGolden, []() {
    std::unique_ptr<ssYM2203> chip(ssYM2203::Create(1, 2, 0, true, false, SS_ENGINE_FMX, ssTaskChipSettings()));
    chip->Init(3993600, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    return OpnRecipe(*chip, 3, true);
  });
}

TEST(FmxGolden, Ym2608AdaptorRendersAsRecorded) {
  constexpr Golden kGolden{{0xCE3158AF76218B7Full, 0x0636459440100BFAull,
                            0xEEEFD7104DA232C3ull, 0x0D939415B5A0751Eull}};
  ExpectHashes("YM2608", kGolden, []() {
    std::unique_ptr<ssYM2608> chip(ssYM2608::Create(1, 2, 0, true, false, SS_ENGINE_FMX, ssTaskChipSettings()));
    chip->Init(7987200, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    const auto w = PortSink(*chip);
    w(0x29, 0x80);
    w(0x22, 0x0B);
    // ADPCM-B memory written through the data register, then played from
    // it, repeating.
    const uint8_t begin[][2] = {{0x00, 0x01}, {0x10, 0x80}, {0x00, 0x60}, {0x01, 0x00}, {0x02, 0x00},
                                {0x03, 0x00}, {0x04, 0xFF}, {0x05, 0x00}, {0x0C, 0xFF}, {0x0D, 0x00}};
    for (const auto& r : begin) w(0x100 | r[0], r[1]);
    for (int i = 0; i < 0x400; ++i) w(0x108, (i / 8) & 1 ? 0xA9 : 0x31 + (i >> 7) % 4);
    const uint8_t play[][2] = {{0x00, 0x00}, {0x00, 0x01}, {0x01, 0xC0}, {0x02, 0x00}, {0x03, 0x00},
                               {0x04, 0x1F}, {0x05, 0x00}, {0x09, 0x34}, {0x0A, 0x52}, {0x0B, 0xC0},
                               {0x00, 0xB0}};
    for (const auto& r : play) w(0x100 | r[0], r[1]);
    return OpnRecipe(*chip, 6, true);
  });
}

TEST(FmxGolden, Ym2610AdaptorRendersAsRecorded) {
  std::vector<uint8_t> rom_a(0x4000), rom_b(0x4000);
  for (size_t i = 0; i < rom_a.size(); ++i) rom_a[i] = uint8_t((i / 12) & 1 ? 0x8A + i % 7 : 0x27 + i % 4);
  for (size_t i = 0; i < rom_b.size(); ++i) rom_b[i] = uint8_t((i / 6) & 1 ? 0xB8 + i % 3 : 0x29);
  constexpr Golden kGolden{{0xBBD15D2449838355ull, 0xFC3FF0445B910D26ull,
                            0x9389B3854F80B4B7ull, 0xC2589F5EE7DE5BA3ull}};
  ExpectHashes("YM2610", kGolden, [&]() {
    std::unique_ptr<ssYM2610> chip(ssYM2610::Create(1, 2, ssYM2610::kYM2610, SS_ENGINE_FMX, ssTaskChipSettings()));
    chip->Init(8000000, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), rom_a.data(), rom_a.size(), rom_b.data(), rom_b.size());
    const auto w = PortSink(*chip);
    w(0x22, 0x0A);
    w(0x101, 0x2C);
    for (int k = 0; k < 6; ++k) {
      w(0x108 + k, (k % 3 + 1) << 6 | (0x1F - 2 * k));
      w(0x110 + k, 8 * k);
      w(0x120 + k, 8 * k + 7);
    }
    w(0x100, 0x3F);
    const uint8_t adpcm_b[][2] = {{0x11, 0xC0}, {0x12, 0x02}, {0x13, 0x00}, {0x14, 0x30}, {0x15, 0x00},
                                  {0x19, 0x9A}, {0x1A, 0x3C}, {0x1B, 0xD0}, {0x10, 0x90}};
    for (const auto& r : adpcm_b) w(r[0], r[1]);
    return OpnRecipe(*chip, 6, true);
  });
}

TEST(FmxGolden, Ym2612AdaptorRendersAsRecorded) {
  constexpr Golden kGolden{{0x028E3B51AB3B2FE6ull, 0xFB6507627F5F7332ull,
                            0x2F0827D861306FDCull, 0x83CB42A829502EF5ull}};
  ExpectHashes("YM2612", kGolden, []() {
    std::unique_ptr<ssYM2612> chip(ssYM2612::Create(1, 2, ssYM2612::kYM2612, SS_ENGINE_FMX, ssTaskChipSettings()));
    chip->Init(7670453, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    const auto w = PortSink(*chip);
    w(0x22, 0x0C);
    fmx_test::opn_voices(w, 6);
    w(0x2B, 0x80);
    return RenderSlices(*chip, [&](int i) {
      w(0xA0 + i % 3, (i * 23) & 0xFF);
      for (int k = 0; k < 6; ++k) w(0x2A, (i * 37 + k * 11) & 0xFF);
      if (i % 7 == 0) fmx_test::opn_key(w, uint32_t(i % 6), uint8_t(i & 15));
      if (i == 40) w(0x2B, 0x00);
    });
  });
}

}  // namespace
