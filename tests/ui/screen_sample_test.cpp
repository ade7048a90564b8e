// The sampling ring and the per-tick meter model: key-on events, decay,
// holds, register highlights and the hand-shake with driver changes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/fft.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "tests/ui/screen_fixture.h"
#include "titles/driver_config.h"

namespace {

using uitest::FakeChip;

class ScreenSample : public uitest::ScreenFixture {
 protected:
  ssScreen::LevelState Newest(int ch) { return screen_->Level(screen_->WriteSlot(), ch); }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) screen_->Tick();
  }
};

TEST_F(ScreenSample, InitReadsTheViewSettings) {
  const struct {
    int mouse_operation, isearch_caseinsensitive;
    bool mouse_disabled, case_insensitive;
  } cases[] = {{0, 1, true, true}, {1, 0, false, false}, {2, 5, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mouse_operation);
    screen_ = std::make_unique<ssScreen>();
    task_->GetSettings().mouse_operation = c.mouse_operation;
    task_->GetSettings().isearch_caseinsensitive = c.isearch_caseinsensitive;
    ASSERT_TRUE(screen_->Init(&window_, task_));
    EXPECT_EQ(screen_->MouseDisabled(), c.mouse_disabled);
    EXPECT_EQ(screen_->CaseInsensitive(), c.case_insensitive);
    EXPECT_EQ(screen_->BandCount(), task_->GetFft()->GetBandCount());
    EXPECT_EQ(screen_->WriteSlot(), 63);
    EXPECT_NE(screen_->CurrentNode(), nullptr);  // the folder tree's root
  }
}

TEST_F(ScreenSample, KeyOnEventIsTakenOnceAndSetsTheBars) {
  Start();
  chip_.KeyOn(0, 60, 101, 40, /*decay=*/0, /*hold=*/7);
  chip_.info[0].pan = 4;
  screen_->Sample();
  const ssScreen::LevelState& s = Newest(0);
  EXPECT_EQ(s.left, 50);
  EXPECT_EQ(s.right, 20);
  EXPECT_EQ(s.left_floor, 50);  // decay 0: the bars hold their level
  EXPECT_EQ(s.right_floor, 20);
  EXPECT_EQ(s.hold, 7);
  EXPECT_EQ(s.kon_count, 2);
  EXPECT_EQ(s.kof_count, 1);
  EXPECT_EQ(s.key, 255);
  EXPECT_EQ(s.note, 60);
  EXPECT_EQ(s.pan, 4);
  // The event bit is cleared in the chip's record; the key stays on.
  EXPECT_EQ(chip_.info[0].status, 0x7F);
  // Without a new event the next slot carries the bars on.
  chip_.info[0].levels[0] = 10;
  screen_->Sample();
  EXPECT_EQ(Newest(0).left, 50);
  // A non-zero decay byte leaves the floors at 0.
  chip_.KeyOn(1, 60, 100, 100, 3);
  screen_->Sample();
  EXPECT_EQ(Newest(1).left_floor, 0);
  EXPECT_EQ(Newest(1).decay, 3);
}

TEST_F(ScreenSample, BarsSinkAtTheKeyOnAndKeyOffRates) {
  const struct {
    const char* what;
    int decay, pan, kon, kof, ticks;
    bool key_off;
    int left, right;
  } cases[] = {
      {"decay 0 holds while keyed", 0, 10, 2, 1, 20, false, 50, 50},
      {"decay 0 drops at key-off", 0, 10, 2, 1, 1, true, 0, 0},
      {"held key: one pixel every kon ticks", 1, 10, 2, 1, 10, false, 45, 45},
      {"held key, kon 5", 1, 10, 5, 1, 10, false, 48, 48},
      {"released: one pixel every kof ticks", 1, 10, 2, 1, 10, true, 40, 40},
      {"released, kof 3", 1, 10, 2, 3, 10, true, 47, 47},
      {"released, not below 0", 1, 10, 2, 1, 80, true, 0, 0},
      {"pan left: right bar at kof rate", 1, 1, 2, 1, 10, false, 45, 40},
      {"pan right: left bar at kof rate", 1, 19, 2, 1, 10, false, 40, 45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    task_->GetSettings().level_interval_kon = c.kon;
    task_->GetSettings().level_interval_kof = c.kof;
    Start();
    chip_.KeyOn(0, 57, 100, 100, c.decay);
    chip_.info[0].pan = static_cast<uint8_t>(c.pan);
    screen_->Sample();
    if (c.key_off) {
      chip_.info[0].status = 0;
      screen_->Sample();
    }
    Ticks(c.ticks);
    EXPECT_EQ(Newest(0).left, c.left);
    EXPECT_EQ(Newest(0).right, c.right);
  }
}

TEST_F(ScreenSample, HoldTimeReleasesTheKey) {
  Start();
  chip_.KeyOn(0, 57, 100, 100, 1, /*hold=*/5);
  screen_->Sample();
  Ticks(4);
  EXPECT_NE(Newest(0).key, 0);
  EXPECT_NE(chip_.info[0].status, 0);
  screen_->Tick();
  EXPECT_EQ(Newest(0).key, 0);
  EXPECT_EQ(chip_.info[0].status, 0);  // written back into the chip's record
  screen_->Sample();
  EXPECT_EQ(Newest(0).key, 0);
  EXPECT_EQ(Newest(0).hold, 0);
}

TEST_F(ScreenSample, MutedChannelKeepsItsStateForUnmuting) {
  Start();
  chip_.KeyOn(1, 57, 100, 100, 0);
  screen_->Sample();
  task_->SetChannelMute(1, true);
  for (int i = 0; i < 64; ++i) screen_->Sample();
  EXPECT_TRUE(Newest(1).muted);
  EXPECT_EQ(Newest(1).pan, 20);
  EXPECT_EQ(Newest(1).left, 0);
  Ticks(3);  // muted channels do not decay
  task_->SetChannelMute(1, false);
  screen_->Sample();
  EXPECT_FALSE(Newest(1).muted);
  EXPECT_EQ(Newest(1).pan, 10);
}

TEST_F(ScreenSample, RegisterHighlightFadesAtTheSkinSpeed) {
  const struct {
    int speed, ticks;
  } cases[] = {{10, 26}, {1, 255}, {3, 85}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    task_->GetSettings().skin.updateregspeed = c.speed;
    chip_.regs[5] = 0;
    Start();
    screen_->Sample();
    screen_->Tick();
    EXPECT_EQ(screen_->Highlight(5), 0);
    ++chip_.regs[5];
    screen_->Sample();
    screen_->Tick();  // the change
    EXPECT_EQ(screen_->Highlight(5), 255);
    EXPECT_EQ(screen_->Highlight(4), 0);
    Ticks(c.ticks - 1);
    EXPECT_GT(screen_->Highlight(5), 0);
    screen_->Tick();
    EXPECT_EQ(screen_->Highlight(5), 0);
  }
}

TEST_F(ScreenSample, APageWithoutAChipShowsZeros) {
  FakeChip second;
  for (int i = 0; i < 4096; ++i) second.regs[i] = 0x5A;
  Start();
  task_->AddChip(&second);
  screen_->OnKeyDown(plat::vk::kF1 + 1);  // the second chip's page
  ASSERT_EQ(screen_->RegisterPage(), 1);
  screen_->Sample();
  EXPECT_EQ(screen_->PageBuffer(1)[0], 0x5A);
  EXPECT_EQ(screen_->PageBuffer(1)[511], 0x5A);
  // The chips leave the mixer: the rows shown on the page are cleared.
  task_->ChangeDriver(nullptr, nullptr);
  ASSERT_EQ(task_->GetChip(1), nullptr);
  screen_->Sample();
  for (int i = 0; i < 512; ++i) ASSERT_EQ(screen_->PageBuffer(1)[i], 0) << i;
}

TEST_F(ScreenSample, RingAdvancesOnlyWhileActive) {
  Start();
  screen_->Sample();
  EXPECT_EQ(screen_->WriteSlot(), 0);
  screen_->SetActive(false);
  screen_->Sample();
  screen_->Tick();
  EXPECT_EQ(screen_->WriteSlot(), 0);
  screen_->SetActive(true);
  EXPECT_EQ(screen_->PendingRedraw(), ssScreen::kRedrawAll);
  for (int i = 0; i < 64; ++i) screen_->Sample();
  EXPECT_EQ(screen_->WriteSlot(), 0);  // 64 slots round
}

// A chip whose register dump blocks until the test lets it go.
class BlockingChip : public FakeChip {
 public:
  int DumpRegisters(uint8_t* dest, int max_len, int start) override {
    std::unique_lock<std::mutex> lock(m);
    ++calls;
    entered = true;
    cv.notify_all();
    cv.wait(lock, [this] { return released; });
    return FakeChip::DumpRegisters(dest, max_len, start);
  }
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, released = false;
  int calls = 0;
};

TEST_F(ScreenSample, ClearingActiveWaitsForASamplingPassInProgress) {
  BlockingChip chip;
  task_->AddChip(&chip);
  ASSERT_TRUE(screen_->Init(&window_, task_));
  std::thread pass([this] { screen_->Sample(); });
  {
    std::unique_lock<std::mutex> lock(chip.m);
    ASSERT_TRUE(chip.cv.wait_for(lock, std::chrono::seconds(10), [&] { return chip.entered; }));
  }
  std::atomic<bool> cleared{false};
  std::thread change([&] {
    screen_->SetActive(false);
    cleared = true;
  });
  // The driver change stays in SetActive while the pass reads the chip.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(cleared);
  {
    std::lock_guard<std::mutex> lock(chip.m);
    chip.released = true;
  }
  chip.cv.notify_all();
  pass.join();
  change.join();
  EXPECT_TRUE(cleared);
  // No pass touches the chip afterwards.
  screen_->Sample();
  EXPECT_EQ(chip.calls, 1);
}

TEST_F(ScreenSample, ShowFolderResetsTheView) {
  Start();
  chip_.KeyOn(0, 57, 100, 100, 0);
  screen_->Sample();
  ssFolder root("root");
  ssDriverConfig entry;
  entry.name = "A title";
  screen_->ShowFolder(&root, &entry);
  EXPECT_EQ(screen_->CurrentNode(), &root);
  EXPECT_EQ(screen_->PlayingEntry(), &entry);
  EXPECT_EQ(screen_->TitleText(), "A title");
  EXPECT_EQ(screen_->TopRow(), 0);
  EXPECT_EQ(screen_->FirstChannel(), 0);
  EXPECT_EQ(Newest(0).left, 0);
  EXPECT_EQ(screen_->PageSize(0), 256);  // the chip's register area
  EXPECT_EQ(screen_->PageSize(1), 0);
}

// Opening a file: a driver of its own family that puts the fake chip into
// the mixer, bound to the extension "fak".
FakeChip* g_file_chip = nullptr;

class FileDriver : public ssSoundDriver {
 public:
  // A file whose name holds "short" opens without a part of itself.
  bool Open(ssIfDriverConfig* config) override {
    auto* entry = dynamic_cast<ssDriverConfig*>(config);
    if (entry && entry->archive.find("short") != std::string::npos) {
      AddWarning(kErrorArchiveNotFound, "voice.bin");
      AddWarning(kErrorFileRead, "song.bin (4 of 65536 bytes)");
    }
    return ssSoundTask::GetInstance().AddChip(g_file_chip);
  }
  void Update(double, double) override {}
  void OnTimer(int) override {}
  bool Play(int) override { return true; }
  bool Stop() override { return true; }
};

class ScreenOpenFile : public ScreenSample {
 protected:
  void SetUp() override {
    ScreenSample::SetUp();
    g_file_chip = &chip_;
    chip_added_ = true;  // the driver adds it
    ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
    registry.Clear();
    registry.Register("filetest", [](ssIfDriverConfig*) -> ssSoundDriver* { return new FileDriver; });
    task_->SetBindingLookup([](const std::string& ext) -> std::shared_ptr<ssIfDriverConfig> {
      if (ext != "fak") return nullptr;
      auto bind = std::make_shared<ssBindConfig>();
      bind->SetDriver("filetest");
      return bind;
    });
  }
  void TearDown() override {
    task_->ChangeDriver(nullptr, nullptr);
    ssDriverRegistry::GetInstance().Clear();
    ScreenSample::TearDown();
  }
};

TEST_F(ScreenOpenFile, AFileOpenedFromACodeListGoesBelowTheEntrysFolder) {
  Start();
  ssFolder folder("games");
  ssDriverConfig title;
  title.name = "A title";
  title.SetParent(&folder);
  folder.Add(&title);
  screen_->ShowFolder(&title, &title);
  screen_->OpenFile("/music/song.FAK");
  ssIfFolder* file = screen_->CurrentNode();
  ASSERT_NE(file, &title);
  EXPECT_EQ(screen_->PlayingEntry(), file);
  EXPECT_EQ(file->GetParent(), &folder);
  EXPECT_EQ(screen_->TitleText(), "song.FAK");
  EXPECT_EQ(screen_->PageSize(0), 256);
  EXPECT_TRUE(screen_->IsActive());
  EXPECT_EQ(screen_->PendingRedraw(), ssScreen::kRedrawAll);
  // Opened again from the file entry itself, it keeps its parent.
  screen_->OpenFile("/music/other.fak");
  EXPECT_EQ(screen_->CurrentNode(), file);
  EXPECT_EQ(file->GetParent(), &folder);
  // The file system's UTF-8 name is shown in the title line's code page.
  screen_->OpenFile("/music/\xE6\x9B\xB2.fak");
  EXPECT_EQ(screen_->TitleText(), "\x8B\xC8.fak");
}

// A driver that opened without part of what it asked for: every warning on
// the status line and each in the message log.
TEST_F(ScreenOpenFile, WhatADriverOpenedWithoutIsShownAndLogged) {
  Start();
  ssFolder folder("games");
  screen_->ShowFolder(&folder, nullptr);
  const int before = screen_->MessageIndex();
  EXPECT_EQ(screen_->OpenFile("/music/short.fak"), "");
  EXPECT_EQ(screen_->TitleText(), "Archive not found: voice.bin / File read error: song.bin (4 of 65536 bytes)");
  EXPECT_EQ(screen_->MessageLine(before + 1), "Archive not found: voice.bin");
  EXPECT_EQ(screen_->MessageLine(before + 2), "File read error: song.bin (4 of 65536 bytes)");
  EXPECT_EQ(screen_->MessageIndex(), (before + 2) % ssScreen::kMessageLines);
  // A whole file says nothing more.
  screen_->OpenFile("/music/whole.fak");
  EXPECT_EQ(screen_->TitleText(), "whole.fak");
  EXPECT_EQ(screen_->MessageIndex(), (before + 2) % ssScreen::kMessageLines);
}

// No binding takes the extension: the file's name is the reason, on the
// title line and in the message log, whatever driver played before.
TEST_F(ScreenOpenFile, AFileWithoutADriverLeavesTheNodeAndShowsTheError) {
  Start();
  ssFolder folder("games");
  screen_->ShowFolder(&folder, nullptr);
  EXPECT_EQ(screen_->OpenFile("/music/picture.png"), "Unsupported file type: picture.png");
  EXPECT_EQ(screen_->CurrentNode(), &folder);
  EXPECT_EQ(screen_->TitleText(), "Unsupported file type: picture.png");
  EXPECT_EQ(screen_->MessageLine(screen_->MessageIndex()), "Unsupported file type: picture.png");
  EXPECT_TRUE(screen_->IsActive());
}

}  // namespace
