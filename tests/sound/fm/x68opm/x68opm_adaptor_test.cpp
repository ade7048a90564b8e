/*
 * Drives the two ssYM2151 front ends, one on the built-in x68opm engine and one on a loaded
 * library, through the same calls: construct, Init, write registers, render. The built-in chip is
 * judged by its samples and levels, the library chip mostly by the call log the fake library
 * keeps. The tests share the settings singleton, which holds the library path and sampling rate,
 * so the path must be set before a chip is constructed, and tests that change it put the default
 * back.
 */
#include "sound/fm/ym2151_x68opm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "platform/library.h"
#include "sound/fm/engines/x68opm_engine.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/fm/x68opm/fake_pcm.h"
#include "tests/sound/fm/ym2151/opm_fixture.h"

namespace {

using opmtest::kClock;
using opmtest::kRate;

// The fake library, kept loaded by the test so that its call log outlives
// the chip that unloads it.
struct Fake {
  plat::Library lib;
  // Must be constructed before the chip under test, whose constructor loads the library from the
  // path set here.
  explicit Fake(const char* path) : lib(path) {
    ssSoundTask::GetInstance().GetSettings().x68opm_dll = path;
    ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
    Clear();
  }
  ~Fake() { ssSoundTask::GetInstance().GetSettings().x68opm_dll = "X68Opm.dll"; }
  // Returning a std::string copies the text, so a result stays valid when later calls append to
  // the log or clear it.
  std::string Log() const {
    auto fn = lib.function<const char* (*)()>("FakeX68_Log");
    return fn ? fn() : "(no log)";
  }
  void Clear() const {
    if (auto fn = lib.function<void (*)()>("FakeX68_Clear")) fn();
  }
};

// The buffer starts at 12345, so a Render that leaves samples untouched cannot pass for silence.
std::vector<int32_t> RenderRaw(ssYM2151& chip, unsigned frames) {
  std::vector<int32_t> buf(2 * size_t(frames), 12345);
  void* out[1] = {buf.data()};
  chip.Render(out, frames, 1);
  return buf;
}

TEST(X68OpmAdaptor, BuiltInEngineRendersWidenedStereo) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
  ssym2151_x68opm chip(1, 2, 0, ssTaskChipSettings());
  EXPECT_FALSE(chip.HasEngine());
  ASSERT_TRUE(chip.Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
  EXPECT_TRUE(chip.HasEngine());
  EXPECT_EQ(chip.GetOutputCount(), 1);
  EXPECT_EQ(chip.GetOutputFormat(0), SS_OUTPUT_STEREO32);
  EXPECT_EQ(chip.GetEngineGain(), 576);
  EXPECT_EQ(chip.GetHolder()->engine->out_rate, kRate);
  EXPECT_EQ(chip.GetHolder()->engine->opm_rate, kClock >> 6);

  opmtest::SetChannel(chip, 0, 7, 0, 0x4A);
  opmtest::SetOp(chip, 0, opmtest::kM1, {});
  opmtest::KeyOn(chip, 0, 0x08);
  RenderRaw(chip, 256);  // the paced writes run
  const auto buf = RenderRaw(chip, 4096);
  int32_t lo = 0, hi = 0;
  for (int32_t v : buf) lo = std::min(lo, v), hi = std::max(hi, v);
  // The raw samples do not carry the engine gain: with 576 / 256 applied the peak would be 9216,
  // not 4096.
  EXPECT_NEAR(hi, 4096, 8);
  EXPECT_NEAR(lo, -4096, 8);

  // Muting reaches the engine.
  chip.SetMuteMask(1);
  EXPECT_EQ(chip.GetMuteMask(), 1u);
  EXPECT_EQ(chip.GetHolder()->engine->mute, 1u);
  // No frames are discarded first, so the mute has to hold from the first sample after
  // SetMuteMask.
  const auto muted = RenderRaw(chip, 512);
  for (int32_t v : muted) ASSERT_EQ(v, 0);
}

// The gain is applied once by Init and then to every volume the driver sets.
TEST(X68OpmAdaptor, EngineGainScalesTheVolume) {
  struct Case {
    bool library;
    int gain;
  } cases[] = {{false, 576}, {true, 544}};
  for (const Case& c : cases) {
    // With no library to load, the 544 case shows that the gain belongs to the chip class and not
    // to a working library.
    ssSoundTask::GetInstance().GetSettings().x68opm_dll = "/nonexistent/X68Opm.dll";
    std::unique_ptr<ssYM2151> chip;
    if (c.library)
      chip = std::make_unique<ssym2151_x68opmdll>(1, 2, 0, ssTaskChipSettings());
    else
      chip = std::make_unique<ssym2151_x68opm>(1, 2, 0, ssTaskChipSettings());
    chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    EXPECT_EQ(chip->GetVolume(0, 0), c.gain);
    // 256 is unity, so setting it gives the gain again: 576, not 576 x 576 / 256 = 1296. Half of
    // it, 128, gives 288, or 272 for the library chip.
    chip->SetVolume(0, 0, 256);
    EXPECT_EQ(chip->GetVolume(0, 0), c.gain);
    chip->SetVolume(0, 0, 128);
    EXPECT_EQ(chip->GetVolume(0, 0), c.gain / 2);
  }
  ssSoundTask::GetInstance().GetSettings().x68opm_dll = "X68Opm.dll";
}

// Both x68opm engines against the fmsyn engine: the engine gains bring the
// same recipe to the same level.
TEST(X68OpmAdaptor, LevelMatchesTheFmsynEngine) {
  struct Recipe {
    const char* what;
    int connection, feedback;
    opmtest::OpRecipe m1, c2;
  } recipes[] = {
      {"one carrier", 7, 0, {1, 0}, {1, 127}},
      {"one carrier at TL 24", 7, 0, {1, 24}, {1, 127}},
      {"two carriers", 7, 0, {1, 10}, {2, 10}},
      {"C2 modulated by M1", 2, 0, {1, 30}, {1, 0}},
      {"M1 with feedback", 7, 5, {1, 0}, {1, 127}},
  };
  // Renders 512 frames first so that the start of the note stays out of the measurement, then
  // scales the RMS by gain / 256, which makes engines with different raw levels comparable.
  auto level = [](ssYM2151& chip, const Recipe& r) {
    opmtest::SetChannel(chip, 0, r.connection, r.feedback, 0x4A);
    opmtest::SetOp(chip, 0, opmtest::kM1, r.m1);
    opmtest::SetOp(chip, 0, opmtest::kC2, r.c2);
    opmtest::KeyOn(chip, 0, 0x78);
    opmtest::Render(chip, 512);
    return sigtest::AcRms(opmtest::Render(chip, 16384)) * chip.GetEngineGain() / 256.0;
  };
  for (const Recipe& r : recipes) {
    auto fmsyn = opmtest::Make(0);
    const double reference = level(*fmsyn, r);
    fmsyn.reset();
    ssym2151_x68opm chip(1, 2, 0, ssTaskChipSettings());
    chip.Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    // 1.5 dB either way allows a level ratio of about 0.84 to 1.19.
    EXPECT_NEAR(sigtest::Db(level(chip, r) / reference), 0.0, 1.5) << r.what;
  }
}

// The inner scope destroys the chip while the fake is still alive, so the calls made by its
// destructor can be read afterwards.
TEST(X68OpmAdaptor, LibraryCallSequence) {
  Fake fake(X68OPM_FAKE_PATH);
  ASSERT_TRUE(fake.lib.loaded());
  {
    ssym2151_x68opmdll chip(1, 2, 0, ssTaskChipSettings());
    EXPECT_TRUE(chip.IsLibraryLoaded());
    EXPECT_FALSE(chip.IsRomeoBound());
    EXPECT_EQ(fake.Log(), "");  // construction only looks the entries up
    ASSERT_TRUE(chip.Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
    // The clock goes in before the start call. StartPcm gets the rate, OPM on, ADPCM off and 5
    // buffers; OpmInt(0) is a null callback.
    EXPECT_EQ(fake.Log(),
              "OpmClock(3579545)\nStartPcm(44100,1,0,5)\nReset()\nOpmInt(0)\nSetMask(0)\n");
    fake.Clear();

    // Register and data reach the library masked to 8 bits.
    chip.WriteEngine(0x1E0, 0x3FF);
    // Port 0 selects the register and port 1 writes its data, ending in the same OpmReg and
    // OpmPoke pair as WriteEngine: 0x28 is 40, 0x4A is 74.
    chip.Write(0, 0x28);
    chip.Write(1, 0x4A);
    EXPECT_EQ(fake.Log(), "OpmReg(224)\nOpmPoke(255)\nOpmReg(40)\nOpmPoke(74)\n");
    fake.Clear();

    // 0x85 = 128 + 4 + 1 = 133: bits 0, 2 and 7 arrive unchanged.
    chip.SetMuteMask(0x85);
    EXPECT_EQ(fake.Log(), "SetMask(133)\n");
    fake.Clear();

    // GetPcm fills frames x 2 16-bit samples; each is widened with its sign.
    const auto buf = RenderRaw(chip, 100);
    EXPECT_EQ(fake.Log(), "GetPcm(100)\n");
    for (int i = 0; i < 200; ++i) ASSERT_EQ(buf[size_t(i)], int32_t(x68fake::Pattern(i))) << i;
    // The lowest sample, 0x8000, would read 32768 if it were widened without its sign.
    EXPECT_EQ(buf[0], -32768);
    fake.Clear();
  }
  EXPECT_EQ(fake.Log(), "Free()\n");
}

// This build of the fake lacks GetPcm, OpmPoke and Free. Init needs none of them and succeeds; a
// write still selects its register but the data goes nowhere.
TEST(X68OpmAdaptor, MissingEntriesAreSkipped) {
  Fake fake(X68OPM_FAKE_PARTIAL_PATH);
  ASSERT_TRUE(fake.lib.loaded());
  {
    ssym2151_x68opmdll chip(1, 2, 0, ssTaskChipSettings());
    EXPECT_TRUE(chip.Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
    fake.Clear();
    chip.WriteEngine(0x08, 0x78);
    EXPECT_EQ(fake.Log(), "OpmReg(8)\n");
    const auto buf = RenderRaw(chip, 64);
    // Nothing fills the 16-bit samples here, so the chip itself has to replace the 12345 prefill
    // with zeros.
    for (int32_t v : buf) ASSERT_EQ(v, 0);
    fake.Clear();
  }
  EXPECT_EQ(fake.Log(), "");  // no Free entry, unloaded all the same
}

TEST(X68OpmAdaptor, MissingLibraryGivesASilentChip) {
  ssSoundTask::GetInstance().GetSettings().x68opm_dll = "/nonexistent/dir/X68Opm.dll";
  ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
  {
    ssym2151_x68opmdll chip(1, 2, 0, ssTaskChipSettings());
    EXPECT_FALSE(chip.IsLibraryLoaded());
    // Init reports success even without a library; IsLibraryLoaded and HasEngine are what tell the
    // difference.
    EXPECT_TRUE(chip.Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
    EXPECT_FALSE(chip.HasEngine());
    opmtest::SetChannel(chip, 0, 7, 0, 0x4A);
    opmtest::SetOp(chip, 0, opmtest::kM1, {});
    opmtest::KeyOn(chip, 0, 0x08);
    EXPECT_EQ(chip.GetRegister(0x28), 0x4A);  // the front end still keeps the mirror
    // The mask is kept by the front end too, so it reads back with no engine to receive it.
    chip.SetMuteMask(3);
    EXPECT_EQ(chip.GetMuteMask(), 3u);
    for (int32_t v : RenderRaw(chip, 256)) ASSERT_EQ(v, 0);
  }
  ssSoundTask::GetInstance().GetSettings().x68opm_dll = "X68Opm.dll";
}

}  // namespace
