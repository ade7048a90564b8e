// The screen object on a headless window with the default skin.
#include <gtest/gtest.h>

#include "core/sound_task.h"
#include "tests/ui/display_fixture.h"
#include "ui/screen.h"
#include "ui/sdl_display.h"

namespace {

// Methods 0 and 1 both give kind 1, while 2 and 3 give the kind of their own number. 4 and -1,
// just outside that range, give a null back end and kind 0.
TEST(ScreenBackEnd, DisplayMethodChoosesTheBackEnd) {
  const struct {
    int method, kind;
    bool made;
  } cases[] = {{0, 1, true}, {1, 1, true}, {2, 2, true}, {3, 3, true}, {4, 0, false}, {-1, 0, false}};
  for (const auto& c : cases) {
    // No row expects -1, so the failing methods pass only if CreateBackEnd writes 0 to kind even
    // when it returns null.
    int kind = -1;
    auto d = ssScreen::CreateBackEnd(c.method, &kind);
    EXPECT_EQ(d != nullptr, c.made) << c.method;
    EXPECT_EQ(kind, c.kind) << c.method;
    if (d) {
      EXPECT_EQ(static_cast<ssSdlDisplay*>(d.get())->kind(), c.kind);
    }
  }
}

TEST(ScreenArea, HitTestsFollowZoomButNotFullScreen) {
  // The right edge is 2 + 403 = 405 and is itself outside. Zoom 2 scales origin, width and row
  // height alike: the edge moves to 810, and row 3 starts at 2 + 44 * 3 = 134.
  ssScreenArea channels{2, 1, 403, 352, 22};
  EXPECT_TRUE(channels.Contains(2, 1));
  EXPECT_FALSE(channels.Contains(405, 1));
  EXPECT_EQ(channels.RowAt(1 + 22 * 3), 3);
  channels.zoom = 2;
  EXPECT_TRUE(channels.Contains(809, 2));
  EXPECT_FALSE(channels.Contains(810, 2));
  EXPECT_EQ(channels.RowAt(2 + 44 * 3), 3);
  EXPECT_EQ(channels.RowAt(1), 0);  // above the area
  channels.full_screen = true;
  EXPECT_FALSE(channels.Contains(809, 2));
}

class ScreenTest : public uitest::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    task_ = &ssSoundTask::GetInstance();
    task_->GetSettings().LoadSkin(MIRL_SKIN_DIR);
    task_->GetSettings().display_method = 1;
  }
  void TearDown() override {
    // The screen goes first because Init gave it the sound task that the next line destroys.
    screen_.reset();
    ssSoundTask::DestroyInstance();
    DisplayTest::TearDown();
  }
  ssSoundTask* task_ = nullptr;
  std::unique_ptr<ssScreen> screen_ = std::make_unique<ssScreen>();
};

TEST_F(ScreenTest, InitFailsForAnUnknownMethodOrAMissingSkin) {
  task_->GetSettings().display_method = 4;
  EXPECT_FALSE(screen_->Init(&window_, task_));
  task_->GetSettings().display_method = 1;
  task_->GetSettings().LoadSkin("/nonexistent/skin");
  // A new screen is used, with the method back at 1, so that only the missing skin can make this
  // Init fail.
  EXPECT_FALSE(ssScreen().Init(&window_, task_));
}

TEST_F(ScreenTest, PaintDrawsTheSkinAndTheTitleIcon) {
  ASSERT_TRUE(screen_->Init(&window_, task_));
  auto* d = static_cast<ssSdlDisplay*>(screen_->GetBackEnd());
  screen_->Paint();
  // The default skin's title-line icon for mode 0 has a green ground.
  EXPECT_EQ(d->surface().read_pixel(1, 361), 0x1E3C1E);
  screen_->SetMode(1);
  screen_->Paint();
  EXPECT_EQ(d->surface().read_pixel(1, 361), 0x462814);
}

TEST_F(ScreenTest, MessagesAndProgressShareARingOf64) {
  ASSERT_TRUE(screen_->Init(&window_, task_));
  screen_->SetMode(1);
  // Message i lands in slot i mod 64, since the index moves on before the line is stored: m64 goes
  // to slot 0, and m65 to slot 1, where m1 was.
  for (int i = 1; i <= 65; ++i) screen_->AddMessage("m" + std::to_string(i));
  EXPECT_EQ(screen_->MessageIndex(), 1);
  EXPECT_EQ(screen_->MessageLine(1), "m65");
  EXPECT_EQ(screen_->MessageLine(0), "m64");
  screen_->BeginProgress("load", 7);
  EXPECT_EQ(screen_->ProgressLine(2), "     load        0/7 [ 0%]");
  // Progress takes the next slot, 3, for its new state instead of rewriting the line in slot 2.
  screen_->SetProgress(7);
  EXPECT_EQ(screen_->ProgressLine(3), "     load        7/7 [100%]");
}

TEST_F(ScreenTest, LongTitlesScrollAndTheTimerTicks) {
  ASSERT_TRUE(screen_->Init(&window_, task_));
  screen_->SetTitleText("short");
  EXPECT_FALSE(screen_->IsTitleScrolling());
  screen_->SetTitleText(std::string(400, 'W'));
  EXPECT_GT(screen_->TitleWidth(), 760);
  EXPECT_TRUE(screen_->IsTitleScrolling());
  // Waits at most 200 sleeps of 5 ms, about a second, and stops early at the second tick. The loop
  // only sleeps and reads the count, so the ticks must come without its help.
  for (int i = 0; i < 200 && screen_->TickCount() < 2; ++i) SDL_Delay(5);
  EXPECT_GE(screen_->TickCount(), 2u);
}

TEST_F(ScreenTest, ZoomAndSkinReloadKeepTheBackEndReady) {
  ASSERT_TRUE(screen_->Init(&window_, task_));
  screen_->SetSize2x();
  EXPECT_EQ(screen_->area(0).zoom, 2);
  EXPECT_TRUE(screen_->GetBackEnd()->IsReady());
  uitest::SkinDir other;
  other.write_all(false);
  // The settings and the screen load a skin separately, so both are given the new folder.
  task_->GetSettings().LoadSkin(other.dir());
  screen_->ReloadSkin(other.dir());
  EXPECT_TRUE(screen_->GetBackEnd()->IsReady());
  EXPECT_FALSE(screen_->GetBackEnd()->HasSecondFont());
  EXPECT_FALSE(screen_->GetBackEnd()->highlight());
  screen_->SetSize1x();
  EXPECT_EQ(screen_->area(3).zoom, 1);
}

}  // namespace
