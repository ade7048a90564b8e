#include "sound/chips/snesapu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/register_sources.h"
#include "tests/sound/chips/signal.h"
#include "tests/platform/temp_dir.h"
#include "tests/sound/chips/snesapu/fake_snesapu.h"

namespace {

constexpr const char* kNoNotes = "/nonexistent/spc_note.dll";

struct SnesApuTest : ::testing::Test {
  snesfake::Control fake{SNESAPU_FAKE_PATH};
  plat::CriticalSection lock;

  void SetUp() override { ASSERT_TRUE(fake.ok()) << "the stand-in library did not load"; }

  // A chip over the stand-in reporting `version`, Init run, snapshot loaded.
  std::unique_ptr<ssSNESAPU> Chip(uint32_t version, const std::string& snapshot) {
    fake.reset(version);
    auto chip = std::make_unique<ssSNESAPU>(SNESAPU_FAKE_PATH, kNoNotes);
    chip->Init(ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), ssTaskChipSettings(), &lock);
    chip->LoadSpc(reinterpret_cast<const uint8_t*>(snapshot.data()), nullptr);
    return chip;
  }
  static std::vector<double> Render(ssSNESAPU& chip, unsigned frames) {
    std::vector<int16_t> buffer(2 * frames, 0x1234);
    void* outputs[1] = {buffer.data()};
    chip.Render(outputs, frames, 1);
    std::vector<double> left;
    for (unsigned i = 0; i < frames; ++i) left.push_back(buffer[2 * i]);
    return left;
  }
};

// Which way the view follows S-DSP writes depends on the library's release:
// the callback export, the older releases' callback slot, or polling.
TEST_F(SnesApuTest, ReleaseDecidesHowTheViewFollowsDspWrites) {
  struct {
    uint32_t version;
    bool installed;
    int export_calls;
    bool slot;
  } cases[] = {
      {0x21700, true, 1, false},
      {0x21699, true, 0, true},
      {0x21462, true, 0, true},
      {0x21461, false, 0, false},
  };
  for (const auto& c : cases) {
    auto chip = Chip(c.version, snesfake::Snapshot(0x1000));
    EXPECT_EQ(chip->CallbackInstalled(), c.installed) << std::hex << c.version;
    EXPECT_EQ(fake.export_calls(), c.export_calls) << std::hex << c.version;
    EXPECT_EQ(fake.slot_set(), c.slot) << std::hex << c.version;

    // The library raises voice 0's pitch to 0x2000 while it renders. With a
    // callback the record follows at once; a polled view only when the
    // registers are read.
    EXPECT_EQ(chip->GetChannelInfo(0)->note, 57) << std::hex << c.version;
    fake.queue_dsp_write(0x03, 0x20);
    Render(*chip, 64);
    EXPECT_EQ(chip->GetChannelInfo(0)->note, c.installed ? 69 : 57) << std::hex << c.version;
    uint8_t regs[16];
    ASSERT_EQ(chip->DumpRegisters(regs, 16, 0), 16);
    EXPECT_EQ(regs[3], 0x20);
    EXPECT_EQ(chip->GetChannelInfo(0)->note, 69) << std::hex << c.version;
  }
}

TEST_F(SnesApuTest, RendersTheLoadedSnapshotUnderTheCallersLockAndStops) {
  auto chip = Chip(0x21700, snesfake::Snapshot(0x0080));
  const int rate = ssSoundTask::GetInstance().GetSettings().effective_sampling_rate();
  EXPECT_EQ(fake.rate(), static_cast<uint32_t>(rate));
  EXPECT_TRUE(chip->IsPlaying());
  const std::vector<double> tone = Render(*chip, static_cast<unsigned>(rate / 2));
  EXPECT_NEAR(sigtest::Frequency(tone, rate), snesfake::ToneHz(0x80), 2.0);

  chip->Stop();
  EXPECT_EQ(sigtest::PeakToPeak(Render(*chip, 256)), 0.0);  // cleared, not left as it was
}

TEST_F(SnesApuTest, VoiceVolumesGivePanAndLevels) {
  auto chip = Chip(0x21700, snesfake::Snapshot(0x1000));
  struct {
    uint8_t main_left, main_right, left, right;
    uint8_t pan, level_left, level_right;
  } cases[] = {
      {0, 0, 0x40, 0x40, 10, 0x40, 0x40},  // equal sums
      {0, 0, 0x00, 0x40, 19, 0x00, 0x40},  // left 0
      {0, 0, 0x40, 0x00, 1, 0x40, 0x00},   // right 0
      {0, 0, 0x30, 0x20, 8, 0x30, 0x20},   // 10 - trunc(16 / 6.4)
      {0, 0, 0x7F, 0x01, 1, 0x7F, 0x01},   // limited to 9 steps
      {0x80, 0x80, 0x7F, 0x7F, 10, 127, 127},  // 96 + 127: levels limited
      {0x40, 0x00, 0x00, 0x40, 12, 0x30, 0x40},  // main volume at 3/4: 48 against 64
  };
  for (const auto& c : cases) {
    chip->OnDspWrite(0x0C, c.main_left);
    chip->OnDspWrite(0x1C, c.main_right);
    chip->OnDspWrite(0x20, c.left);  // voice 2
    chip->OnDspWrite(0x21, c.right);
    const ssChannelInfo& info = *chip->GetChannelInfo(2);
    EXPECT_EQ(info.pan, c.pan) << int(c.left) << "/" << int(c.right);
    EXPECT_EQ(info.levels[0], c.level_left);
    EXPECT_EQ(info.levels[1], c.level_right);
  }
}

TEST_F(SnesApuTest, PitchNotesAndKeyEvents) {
  auto chip = Chip(0x21461, snesfake::Snapshot(0x1000));
  // Pitch without the note library: (pitch & 0x3FFF) x 440 / 4096 Hz.
  struct {
    uint16_t pitch;
    uint8_t note;
  } notes[] = {{0x1000, 57}, {0x2000, 69}, {0x0800, 45}, {0x6000, 69}};
  for (const auto& n : notes) {
    chip->OnDspWrite(0x12, n.pitch & 0xFF);
    chip->OnDspWrite(0x13, n.pitch >> 8);
    EXPECT_EQ(chip->GetChannelInfo(1)->note, n.note) << std::hex << n.pitch;
  }

  // The load replayed the snapshot's key-on: voice 0 shows a new note.
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 255);
  EXPECT_EQ(chip->GetChannelInfo(3)->status, 0);
  chip->OnDspWrite(0x4C, 0x08);
  EXPECT_EQ(chip->GetChannelInfo(3)->status, 255);
  // Key-off of every voice keeps bit 7, so a key-on the view has not taken
  // yet is still seen.
  chip->GetChannelInfo(5)->status = 0x01;
  chip->OnDspWrite(0x5C, 0xFF);
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 0x80);
  EXPECT_EQ(chip->GetChannelInfo(3)->status, 0x80);
  EXPECT_EQ(chip->GetChannelInfo(5)->status, 0x00);
}

TEST_F(SnesApuTest, PolledEnvelopeRiseCountsAsANewNote) {
  // Voice 4 at volumes 0x40 + 0x40 (a sum of 128: the envelope counts once);
  // the status after an envelope write of `level`, from status 0.
  auto status_after = [](ssSNESAPU& chip, uint8_t level) {
    chip.OnDspWrite(0x40, 0x40);
    chip.OnDspWrite(0x41, 0x40);
    ssChannelInfo& info = *chip.GetChannelInfo(4);
    info.status = 0;
    chip.OnDspWrite(0x48, level);
    return static_cast<int>(info.status);
  };
  {
    auto polled = Chip(0x21461, snesfake::Snapshot(0x1000));
    EXPECT_EQ(status_after(*polled, 0x20), 255);  // rising
    EXPECT_EQ(status_after(*polled, 0x10), 0);    // falling
  }
  // With a callback the envelope register is not looked at.
  auto called = Chip(0x21700, snesfake::Snapshot(0x1000));
  EXPECT_EQ(status_after(*called, 0x20), 0);
}

TEST_F(SnesApuTest, MuteMaskSetsTheVoiceRecordsMuteBit) {
  auto chip = Chip(0x21700, snesfake::Snapshot(0x0080));
  uint8_t* voices = fake.voices();
  voices[3 * 144 + 25] = 0x40;  // other bits of the byte stay
  chip->SetMuteMask(0x0D);
  EXPECT_EQ(chip->GetMuteMask(), 0x0Du);
  const uint8_t expected[8] = {1, 0, 1, 0x41, 0, 0, 0, 0};
  for (int n = 0; n < 8; ++n) EXPECT_EQ(voices[n * 144 + 25], expected[n]) << n;
  EXPECT_EQ(sigtest::PeakToPeak(Render(*chip, 512)), 0.0);  // voice 0 muted in the library
  chip->SetMuteMask(0);
  EXPECT_EQ(voices[3 * 144 + 25], 0x40);
  EXPECT_GT(sigtest::PeakToPeak(Render(*chip, 512)), 0.0);
}

TEST_F(SnesApuTest, RegisterViewAndPublishedSpcRegisters) {
  std::string snapshot = snesfake::Snapshot(0x1000);
  snapshot[0x25] = 0x34;  // PC 0x1234, A 0x56
  snapshot[0x26] = 0x12;
  snapshot[0x27] = 0x56;
  auto chip = Chip(0x21700, snapshot);
  ASSERT_NE(register_sources().snes_get_spc_regs, nullptr);
  uint16_t pc = 0;
  uint8_t a = 0, y = 0, x = 0, psw = 0, sp = 0;
  register_sources().snes_get_spc_regs(&pc, &a, &y, &x, &psw, &sp);
  EXPECT_EQ(pc, 0x1234);
  EXPECT_EQ(a, 0x56);

  uint8_t regs[64];
  EXPECT_EQ(chip->DumpRegisters(regs, 64, 1000), 24);  // what is left of 1024
  EXPECT_EQ(chip->DumpRegisters(regs, 64, 1024), 0);
  ASSERT_EQ(chip->DumpRegisters(regs, 8, 0), 8);
  EXPECT_EQ(regs[2], 0x00);
  EXPECT_EQ(regs[3], 0x10);
  EXPECT_STREQ(chip->GetChannelInfo(7)->name, "SPC700 #7");
  EXPECT_EQ(chip->GetChannelInfo(8), nullptr);

  chip.reset();
  EXPECT_EQ(register_sources().snes_get_spc_regs, nullptr);
}

TEST_F(SnesApuTest, WithoutTheLibraryNothingLoadsOrPlays) {
  ssSNESAPU chip("/nonexistent/SNESAPU.DLL", kNoNotes);
  chip.Init(ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), ssTaskChipSettings(), &lock);
  EXPECT_FALSE(chip.HasApuLibrary());
  const std::string snapshot = snesfake::Snapshot(0x0080);
  chip.LoadSpc(reinterpret_cast<const uint8_t*>(snapshot.data()), "script");
  EXPECT_FALSE(chip.IsPlaying());
  EXPECT_EQ(sigtest::PeakToPeak(Render(chip, 256)), 0.0);
  uint8_t regs[16];
  EXPECT_EQ(chip.DumpRegisters(regs, 16, 0), 0);
  chip.SetMuteMask(1);
  EXPECT_EQ(chip.GetMuteMask(), 0u);  // no voice records to set
  uint16_t pc = 0xBEEF;
  uint8_t a = 7, y = 0, x = 0, psw = 0, sp = 0;
  chip.GetSPCRegs(&pc, &a, &y, &x, &psw, &sp);
  EXPECT_EQ(pc, 0xBEEF);
  EXPECT_EQ(a, 7);
}

// The note library is searched for once per name and folders searched: in
// the current folder that holds it, the same file is found again (the
// handle of the one still loaded); one that does not hold it finds nothing;
// a file found once and since removed is searched for again.
TEST(SnesNoteLibrary, IsFoundOncePerFolderAndAgainWhenGone) {
  TempDir with, without;
  ASSERT_FALSE(with.dir().empty());
  ASSERT_TRUE(std::filesystem::copy_file(SNESAPU_FAKE_PATH, with.file("mirl_test_notes.so")));
  const std::filesystem::path home = std::filesystem::current_path();
  const char* const name = "mirl_test_notes.dll";

  std::filesystem::current_path(with.dir());
  plat::Library first, again;
  EXPECT_TRUE(ssSNESAPU::LoadNoteLibrary(first, name));
  EXPECT_TRUE(ssSNESAPU::LoadNoteLibrary(again, name));
  EXPECT_EQ(again.native_handle(), first.native_handle());

  std::filesystem::current_path(without.dir());
  for (int n = 0; n < 2; ++n) {
    plat::Library none;
    EXPECT_FALSE(ssSNESAPU::LoadNoteLibrary(none, name)) << n;
    EXPECT_FALSE(none.loaded()) << n;
  }

  first.free();
  again.free();
  std::filesystem::current_path(with.dir());
  std::filesystem::remove(with.file("mirl_test_notes.so"));
  plat::Library gone;
  EXPECT_FALSE(ssSNESAPU::LoadNoteLibrary(gone, name));
  std::filesystem::current_path(home);
}

}  // namespace
