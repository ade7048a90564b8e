// Message boxes asked for on other threads are shown on the window's thread:
// queued there, the asking thread waiting until the box closes, and released
// (logged) when the window's loop ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_box.h"

namespace {

struct Shown {
  std::string text;
  std::thread::id thread;
};

// The test's thread plays the window's: posted functions wait in a list
// until it runs them.
struct BoxThreadFixture : ::testing::Test {
  std::mutex mutex;
  std::vector<std::function<void()>> posted;
  std::vector<Shown> shown;

  void SetUp() override {
    plat::set_headless(false);
    plat::set_message_box_presenter([this](const std::string& text, const std::string&, plat::MessageKind) {
      shown.push_back({text, std::this_thread::get_id()});
    });
    plat::set_message_box_thread([this](std::function<void()> fn) {
      std::lock_guard lock(mutex);
      posted.push_back(std::move(fn));
    });
  }
  void TearDown() override {
    plat::release_message_box_thread();
    plat::set_message_box_presenter(nullptr);
    plat::set_headless(true);
  }
  // Runs what was posted so far; true when there was something.
  bool RunPosted() {
    std::vector<std::function<void()>> now;
    {
      std::lock_guard lock(mutex);
      now.swap(posted);
    }
    for (auto& fn : now) fn();
    return !now.empty();
  }
  bool WaitPosted() {
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard lock(mutex);
        if (!posted.empty()) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

TEST_F(BoxThreadFixture, ABoxFromAnotherThreadIsShownOnTheWindowsThreadWhichTheAskerWaitsFor) {
  std::atomic<bool> returned{false};
  std::thread asker([&] {
    plat::message_box("Description file load error:\n", "mirl:WARNING", plat::MessageKind::Warning);
    returned = true;
  });
  ASSERT_TRUE(WaitPosted());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned.load());  // modal: the reload waits for the box
  EXPECT_TRUE(shown.empty());     // nothing shown off the window's thread
  RunPosted();
  asker.join();
  EXPECT_TRUE(returned.load());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Description file load error:\n");
  EXPECT_EQ(shown[0].thread, std::this_thread::get_id());

  // On the window's own thread a box is shown at once.
  plat::message_box("here", "mirl");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].thread, std::this_thread::get_id());
}

TEST_F(BoxThreadFixture, TheEndOfTheWindowsLoopReleasesAThreadWaitingForItsBox) {
  std::thread asker([] { plat::message_box("device initialization failed.", "mirl"); });
  ASSERT_TRUE(WaitPosted());
  plat::release_message_box_thread();
  asker.join();  // released, its text logged
  EXPECT_TRUE(shown.empty());
  RunPosted();  // the posted function finds nothing to show
  EXPECT_TRUE(shown.empty());
  // Later boxes from other threads are logged at once.
  std::thread later([] { plat::message_box("late", "mirl"); });
  later.join();
  EXPECT_TRUE(shown.empty());
}

TEST_F(BoxThreadFixture, APostedBoxDoesNotWaitForTheWindowsThread) {
  // The sound thread halting an emulated program must not stop with it.
  std::thread sound([] { plat::post_message_box("DOS call halt (function: 0000)", "pc98dos"); });
  sound.join();  // returned before the window's thread ran anything
  EXPECT_TRUE(shown.empty());
  ASSERT_TRUE(RunPosted());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "DOS call halt (function: 0000)");
  EXPECT_EQ(shown[0].thread, std::this_thread::get_id());
  // One still queued when the window's loop ends is logged and dropped.
  std::thread again([] { plat::post_message_box("late", "pc98dos"); });
  again.join();
  plat::release_message_box_thread();
  RunPosted();
  EXPECT_EQ(shown.size(), 1u);
}

TEST(MessageBoxText, TabsBecomeSpacesToTheNextStopOfEight) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"no tab", "no tab"},
      {"\tA", "        A"},
      {"code\tname", "code    name"},
      {"12345678\tX", "12345678        X"},
      {"a\tb\nlong line\tc", "a       b\nlong line       c"},
      {"\xE9\x9F\xB3\tX", "\xE9\x9F\xB3       X"},  // one character, three bytes
  };
  for (const Case& c : cases) EXPECT_EQ(plat::expand_tabs(c.text), c.shown) << c.text;
}

}  // namespace

