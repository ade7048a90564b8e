// Keys and the mouse of the main window driving the screen: a headless window,
// the default skin, a small folder tree and a driver family whose boards
// have one chip of a chosen channel count and register-area size.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/fft.h"
#include "core/sound_chip.h"
#include "core/sound_task.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "platform/clipboard.h"
#include "platform/window.h"
#include "tests/ui/display_fixture.h"
#include "titles/driver_config.h"
#include "ui/screen.h"
#include "ui/screen_port.h"

namespace {

namespace vk = plat::vk;

// ---- the fake board --------------------------------------------------------

class ChannelChip final : public ssSoundChip {
 public:
  // The vector gets its full size here and nothing resizes it later, so the pointers
  // GetChannelInfo hands out stay valid as long as the chip lives. Channel indices start at 0
  // while the number passed to SetName starts at 1.
  ChannelChip(int channels, int register_bytes) : info_(static_cast<size_t>(channels)) {
    register_area_size_ = register_bytes;
    for (int i = 0; i < channels; ++i) info_[i].SetName("CHIP", i + 1);
  }
  int GetOutputCount() override { return 1; }
  ssOutputFormat GetOutputFormat(int) override { return SS_OUTPUT_MONO16; }
  int GetChannelCount() override { return static_cast<int>(info_.size()); }
  // An index outside 0 to count - 1, negative ones included, gives null instead of reading past
  // the vector.
  ssChannelInfo* GetChannelInfo(int i) override {
    return i >= 0 && i < GetChannelCount() ? &info_[i] : nullptr;
  }
  // Register byte i holds i + 1.
  int DumpRegisters(uint8_t* dest, int max_len, int start) override {
    // Stops at whichever comes first, the room in dest or the end of the register area, and
    // returns the bytes written. With 40 registers, start 32 and max_len 512 it writes 8 bytes, 33
    // to 40; a start of 40 or more gives 0. The stored value is cut to a byte, so register 255
    // reads 0.
    int n = 0;
    for (; n < max_len && start + n < register_area_size_; ++n) dest[n] = static_cast<uint8_t>(start + n + 1);
    return n;
  }
  // Writes silence into the one output the chip declares: SS_OUTPUT_MONO16 means one 16-bit sample
  // per frame, so `frames` is also the element count.
  void Render(void** outputs, unsigned frames, unsigned) override {
    std::fill_n(static_cast<int16_t*>(outputs[0]), frames, int16_t{0});
  }

 private:
  std::vector<ssChannelInfo> info_;
};

// What the boards were asked to do, in order: "open", "play <code>", "stop".
std::vector<std::string> g_calls;

// Options: "channels" (default 20), "regs" register-area bytes (default
// 40), "fail" 1: Open fails with the error text "board broken".
class InputBoard final : public ssSoundDriver {
 public:
  // Gives null for a configuration of another driver family. The caller receives a bare pointer
  // from new, with the board still unopened.
  static ssSoundDriver* Create(ssIfDriverConfig* config) {
    return config->GetDriver() == "inputfam" ? new InputBoard : nullptr;
  }
  bool Open(ssIfDriverConfig* config) override {
    // Logged before the "fail" option is looked at, so a failing open leaves an "open" in g_calls
    // as well. The tests for failed boards count on that.
    g_calls.push_back("open");
    if (config->GetOption("fail", 0)) {
      SetError(kErrorText, "board broken");
      return false;
    }
    chip_ = std::make_unique<ChannelChip>(config->GetOption("channels", 20), config->GetOption("regs", 40));
    // The sound task gets a plain pointer while the board keeps ownership through chip_. The chip
    // must therefore stay in place for as long as the mixer uses it, which ties its life to that
    // of the board.
    ssSoundTask::GetInstance().AddChip(chip_.get());
    return true;
  }
  void Update(double, double) override {}
  void OnTimer(int) override {}
  bool Play(int code) override {
    g_calls.push_back("play " + std::to_string(code));
    return true;
  }
  bool Stop() override {
    g_calls.push_back("stop");
    return true;
  }

 private:
  std::unique_ptr<ChannelChip> chip_;
};

// ---- scripted input ----------------------------------------------------------

enum class Ev { KeyDown, KeyUp, Char, Click, DoubleClick, RightClick, Wheel, Back, Forward };
// An aggregate, so the case tables can write {Ev::Click, 0, x, y}. The second member has to be
// filled in for clicks too, as a placeholder, because the coordinates come after it.
struct Input {
  Ev ev;
  int a = 0;     // key, character or wheel delta
  int x = 0, y = 0;  // client pixels for the mouse
};
Input down(int k) { return {Ev::KeyDown, k}; }
Input up(int k) { return {Ev::KeyUp, k}; }
Input chr(int c) { return {Ev::Char, c}; }
// A key typed as the window delivers it: key down, then its character.
std::vector<Input> type(const std::string& s) {
  std::vector<Input> out;
  for (char c : s) {
    // Virtual keys for letters are the capital codes, and those for digits equal their characters,
    // so only a to z need mapping. 'b' becomes key 66 down, character 98, key 66 up; '1' uses 49
    // for all three. Capitals pass through without a Shift event.
    const int k = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    out.push_back(down(k));
    out.push_back(chr(c));
    out.push_back(up(k));
  }
  return out;
}
// Control goes down first and up last, so the screen sees the key while the modifier is held. No
// character event is sent, which is why ctrl('I') can start a search without putting text into it.
std::vector<Input> ctrl(int k) { return {down(vk::kControl), down(k), up(k), up(vk::kControl)}; }

// Points inside the hit areas of the logical screen.
constexpr int kSelX = 100;
// Selector rows are 16 pixels high from y = 376, and the extra 4 lands inside the row rather than
// on its edge. sel_row(3) is 376 + 48 + 4 = 428.
int sel_row(int r) { return 376 + 16 * r + 4; }
constexpr int kRegX = 600, kRegY = 200;
constexpr int kChanX = 100;
// Channel rows are 22 pixels high from y = 1; chan_row(2) is 1 + 44 + 5 = 50, inside the third
// row.
int chan_row(int r) { return 1 + 22 * r + 5; }
// y = 365 lies above the first selector row at 376 and below the 16 channel rows, which end at 1 +
// 16 * 22 = 353.
constexpr int kTitleX = 100, kTitleY = 365;

// Calls the screen's handlers directly on the test's own thread, so a test can check the result as
// soon as this returns. Key and character events read `a`, clicks read x and y, and the wheel
// reads all three. A new Ev value needs a case here, or its inputs are dropped silently.
void run(ssScreen& s, const std::vector<Input>& script) {
  for (const Input& in : script) {
    switch (in.ev) {
      case Ev::KeyDown: s.OnKeyDown(in.a); break;
      case Ev::KeyUp: s.OnKeyUp(in.a); break;
      case Ev::Char: s.OnChar(static_cast<unsigned>(in.a)); break;
      case Ev::Click: s.OnLButtonDown(in.x, in.y); break;
      case Ev::DoubleClick: s.OnLButtonDblClk(in.x, in.y); break;
      case Ev::RightClick: s.OnRButtonDown(in.x, in.y); break;
      case Ev::Wheel: s.OnMouseWheel(in.a, in.x, in.y); break;
      case Ev::Back: s.OnBrowserBack(in.x, in.y); break;
      case Ev::Forward: s.OnBrowserForward(in.x, in.y); break;
    }
  }
}

// Takes `a` by value and appends to that copy, so a chain such as times(...) + ctrl(...) +
// type(...) leaves its operands alone. A bare brace list cannot be an operand of +, hence the
// spelled-out std::vector<Input>{...} in the tables.
std::vector<Input> operator+(std::vector<Input> a, const std::vector<Input>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Repeats one event n times, with nothing in between: for a key this is a run of key-downs without
// key-ups, as when a held key repeats. n = 0 gives an empty script, which the search cases with
// start row 0 use.
std::vector<Input> times(int n, const Input& in) { return std::vector<Input>(static_cast<size_t>(n), in); }

// ---- fixture -----------------------------------------------------------------

class ScreenInputTest : public uitest::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    static std::once_flag registered;
    // The registry is a singleton that outlives a single test, while SetUp runs once per test. The
    // once_flag keeps the family from being registered again for the second test onwards.
    std::call_once(registered, [] { ssDriverRegistry::GetInstance().Register("inputfam", &InputBoard::Create); });
    // g_calls is a global, so entries left by the previous test would otherwise show up in this
    // one's comparisons.
    g_calls.clear();
    task_ = &ssSoundTask::GetInstance();
    task_->GetSettings().LoadSkin(MIRL_SKIN_DIR);
    task_->GetSettings().display_method = 1;
    // Set after LoadSkin so that the value in the skin cannot replace it. The expected rows in the
    // tests depend on a page of 14: with 30 children the last page starts at 30 - 14 = 16.
    task_->GetSettings().skin.selector_lines_max = 14;
  }
  void TearDown() override {
    // The screen was given the task and the window by Init, so it goes first, then the task, and
    // the window's fixture last. Turning this order round would leave the screen holding pointers
    // to destroyed objects.
    screen_.reset();
    ssSoundTask::DestroyInstance();
    DisplayTest::TearDown();
  }

  // Returns void because the ASSERT macros need it; a failure leaves this helper but not the test
  // that called it. Tests that change a setting do so before calling Start, so that Init already
  // sees the new value.
  void Start() {
    ASSERT_TRUE(screen_->Init(&window_, task_));
    // The lambda reads shift_ at the moment the screen asks, so a test can press or release Shift
    // between two scripts just by assigning the flag.
    screen_->shift_held = [this] { return shift_; };
    ASSERT_EQ(screen_->LineCount(), 14);
  }
  // A root folder of `n` child folders named by `name(i)`.
  ssFolder* Folder(int n, std::string (*name)(int) = nullptr) {
    // The root is stored before its children, so after the first call folders_.front() is that
    // root. Parents hold plain pointers to children that folders_ owns, and every folder stays
    // alive until the fixture is destroyed. n = 0 gives an empty root.
    auto* root = Own(std::make_unique<ssFolder>("root"));
    for (int i = 0; i < n; ++i) {
      auto* child = Own(std::make_unique<ssFolder>(name ? name(i) : "folder " + std::to_string(i)));
      root->Add(child);
    }
    return root;
  }
  // A title entry of the test family with codes 1..titles named "t1"...
  ssDriverConfig* Entry(const std::string& name, int titles, int channels = 20, int regs = 40) {
    auto entry = std::make_unique<ssDriverConfig>();
    entry->name = name;
    entry->SetDriver("inputfam");
    entry->SetOption("channels", channels);
    entry->SetOption("regs", regs);
    for (int i = 1; i <= titles; ++i) entry->AddTitle(i, "t" + std::to_string(i));
    // The raw pointer is taken before the move empties `entry`. It stays valid when entries_
    // grows, because the vector moves the unique_ptrs and not the entries they own. Codes start at
    // 1 and rows at 0, so row 2 plays code 3, "t3".
    auto* raw = entry.get();
    entries_.push_back(std::move(entry));
    return raw;
  }
  // Shows a folder holding the entry and opens the entry with Return.
  void OpenEntry(ssDriverConfig* entry) {
    // A fresh root with the entry as its only child puts the entry on row 0, so Return opens it
    // without any cursor movement. The closing check compares the current node only, so it also
    // passes for an entry whose driver fails to open.
    auto* root = Own(std::make_unique<ssFolder>("root"));
    root->Add(entry);
    screen_->ShowFolder(root, nullptr);
    run(*screen_, {down(vk::kReturn), up(vk::kReturn)});
    ASSERT_EQ(screen_->CurrentNode(), entry);
  }
  ssFolder* Own(std::unique_ptr<ssFolder> f) {
    folders_.push_back(std::move(f));
    return folders_.back().get();
  }
  // Collects the channel numbers in rising order, so the expected lists in the tests must be
  // sorted as well. Without an open board there are no channels and the result is empty.
  std::vector<int> Muted() {
    std::vector<int> out;
    for (int i = 0; i < task_->GetChannelCount(); ++i)
      if (task_->IsChannelMuted(i)) out.push_back(i);
    return out;
  }
  int Speed() { return task_->GetSpeed().first; }

  ssSoundTask* task_ = nullptr;
  // Built together with the fixture, before SetUp runs; it has no window or task until Start calls
  // Init.
  std::unique_ptr<ssScreen> screen_ = std::make_unique<ssScreen>();
  // Members are destroyed in reverse order, so the folders and entries would go before screen_,
  // which points at them. TearDown avoids this by resetting the screen while they still exist.
  std::vector<std::unique_ptr<ssFolder>> folders_;
  std::vector<std::unique_ptr<ssDriverConfig>> entries_;
  bool shift_ = false;
};

// ---- selector ------------------------------------------------------------------

TEST_F(ScreenInputTest, SelectorKeysAndWheelMoveTopRowAndCursor) {
  Start();
  // With 14 visible rows the top can be 0 to 16 for 30 children. PgDn moves the cursor from 0 to
  // 14, one row past the page, so the top becomes 1. PgUp from the end gives 29 - 14 = 15 and
  // pulls the top from 16 to 15. Left from the end shows rows 15 to 28, so the cursor on 29 is
  // taken back to 28.
  const struct {
    const char* what;
    int children;
    std::vector<Input> script;
    int top, cursor;
  } cases[] = {
      {"PgDn on a short folder stops on the last child", 5, {down(vk::kNext)}, 0, 4},
      {"PgDn scrolls once the cursor leaves the page", 30, {down(vk::kNext)}, 1, 14},
      {"End shows the last page", 30, {down(vk::kEnd)}, 16, 29},
      {"PgUp from the end", 30, {down(vk::kEnd), down(vk::kPrior)}, 15, 15},
      {"Down three times and Up", 30, times(3, down(vk::kDown)) + std::vector<Input>{down(vk::kUp)}, 0, 2},
      {"Up at the top stays", 30, {down(vk::kUp)}, 0, 0},
      {"Right scrolls and drags the cursor", 30, times(2, down(vk::kRight)), 2, 2},
      {"Right at the end moves the cursor", 5, times(2, down(vk::kRight)), 0, 2},
      {"Left on the last visible row takes the cursor along", 30, {down(vk::kEnd), down(vk::kLeft)}, 15, 28},
      {"Left at the top moves the cursor", 30, {down(vk::kDown), down(vk::kLeft)}, 0, 0},
      {"Home", 30, {down(vk::kEnd), down(vk::kHome)}, 0, 0},
      {"wheel -240 over the selector scrolls two rows", 30, {{Ev::Wheel, -240, kSelX, sel_row(0)}}, 2, 2},
      {"wheel +120 over the selector is Left", 30, {down(vk::kEnd), {Ev::Wheel, 120, kSelX, sel_row(0)}}, 15, 28},
      {"a small wheel delta is still one notch", 30, {{Ev::Wheel, -30, kSelX, sel_row(0)}}, 1, 1},
      {"click picks a row", 30, {down(vk::kRight), {Ev::Click, 0, kSelX, sel_row(3)}}, 1, 4},
      {"click below the last child does nothing", 5, {{Ev::Click, 0, kSelX, sel_row(8)}}, 0, 0},
  };
  for (const auto& c : cases) {
    // One screen serves the whole table; showing a new folder puts top and cursor back to 0, so a
    // case does not depend on the one before.
    screen_->ShowFolder(Folder(c.children), nullptr);
    run(*screen_, c.script);
    EXPECT_EQ(screen_->TopRow(), c.top) << c.what;
    EXPECT_EQ(screen_->CursorRow(), c.cursor) << c.what;
  }
}

TEST_F(ScreenInputTest, ReturnEntersAFolderAndBackspaceComesBackToTheSavedRow) {
  Start();
  ssFolder* root = Folder(30);
  auto* inner = static_cast<ssFolder*>(root->GetChild(20));
  inner->Add(Own(std::make_unique<ssFolder>("deep")));
  screen_->ShowFolder(root, nullptr);
  // Twenty Downs put the cursor on row 20, and the list scrolls just enough to keep it on the last
  // visible row: 20 - 13 = 7. Return stores both numbers in the root, where the checks below read
  // them.
  run(*screen_, times(20, down(vk::kDown)) + std::vector<Input>{down(vk::kReturn)});
  EXPECT_EQ(screen_->CurrentNode(), inner);
  EXPECT_EQ(inner->GetParent(), root);
  EXPECT_EQ(screen_->CursorRow(), 0);
  EXPECT_EQ(root->GetCursor(), 20);
  EXPECT_EQ(root->GetScrollTop(), 7);

  const struct {
    const char* what;
    Input back;
  } backs[] = {{"Backspace", down(vk::kBack)},
               {"Esc", down(vk::kEscape)},
               {"right click on the selector", {Ev::RightClick, 0, kSelX, sel_row(0)}},
               {"browser back over the selector", {Ev::Back, 0, kSelX, sel_row(0)}}};
  for (const auto& b : backs) {
    // Goes into the inner folder directly, without a Return on the root. The way back then has to
    // rely on the parent link and on the row kept in the root, and must give 7 and 20 for each of
    // the four inputs.
    screen_->ShowFolder(inner, nullptr);
    run(*screen_, {b.back});
    EXPECT_EQ(screen_->CurrentNode(), root) << b.what;
    EXPECT_EQ(screen_->TopRow(), 7) << b.what;
    EXPECT_EQ(screen_->CursorRow(), 20) << b.what;
  }
  // The root has no parent folder: Backspace stays.
  run(*screen_, {down(vk::kBack)});
  EXPECT_EQ(screen_->CurrentNode(), root);
  // Return past the last child (an empty folder) does nothing.
  screen_->ShowFolder(Folder(0), nullptr);
  // Remembers the folder shown before Return, since with no child under the cursor there is
  // nothing to enter and the same node must remain current.
  ssIfFolder* empty = screen_->CurrentNode();
  run(*screen_, {down(vk::kReturn)});
  EXPECT_EQ(screen_->CurrentNode(), empty);
}

TEST_F(ScreenInputTest, KeysAreIgnoredOutsideTheSelectorModes) {
  Start();
  screen_->ShowFolder(Folder(30), nullptr);
  for (int mode : {1, 2, 3}) {
    screen_->SetMode(mode);
    // One input of each kind: a key, a wheel notch and a click. Besides leaving the cursor alone
    // they must not end the mode, unlike mode 4, which a key does leave.
    run(*screen_, {down(vk::kDown), {Ev::Wheel, -120, kSelX, sel_row(0)}, {Ev::Click, 0, kSelX, sel_row(5)}});
    EXPECT_EQ(screen_->CursorRow(), 0) << mode;
    EXPECT_EQ(screen_->GetMode(), mode);
  }
  // Back in mode 0 the same key moves the cursor again, which shows that the zeros above came from
  // the mode and not from a screen that takes no input.
  screen_->SetMode(0);
  run(*screen_, {down(vk::kDown)});
  EXPECT_EQ(screen_->CursorRow(), 1);
}

TEST_F(ScreenInputTest, ClicksFollowTheZoomAndADoubleClickPastTheEndKeepsTheCursor) {
  Start();
  screen_->ShowFolder(Folder(5), nullptr);
  run(*screen_, {down(vk::kDown), {Ev::DoubleClick, 0, kSelX, sel_row(9)}});
  EXPECT_EQ(screen_->CursorRow(), 1);
  EXPECT_EQ(screen_->CurrentNode(), folders_.front().get());
  screen_->SetSize2x();
  // At double size the client position is halved before the hit test: 2 * 428 = 856 comes back to
  // 428, row 3. Without the halving the click would miss the selector rows.
  run(*screen_, {{Ev::Click, 0, 2 * kSelX, 2 * sel_row(3)}});
  EXPECT_EQ(screen_->CursorRow(), 3);
  run(*screen_, {{Ev::Click, 0, kRegX, kRegY}});  // the 1x register area is now channel rows
  EXPECT_EQ(screen_->RegisterPage(), 0);
  run(*screen_, {{Ev::Click, 0, 2 * kRegX, 2 * kRegY}});
  EXPECT_EQ(screen_->RegisterPage(), 1);
}

TEST_F(ScreenInputTest, MouseDoesNothingWhenMouseOperationIsOff) {
  task_->GetSettings().mouse_operation = 0;
  Start();
  screen_->ShowFolder(Folder(30), nullptr);
  run(*screen_, {{Ev::Click, 0, kSelX, sel_row(5)}, {Ev::Wheel, -120, kSelX, sel_row(0)},
                 {Ev::Click, 0, kRegX, kRegY}});
  EXPECT_EQ(screen_->CursorRow(), 0);
  EXPECT_EQ(screen_->TopRow(), 0);
  EXPECT_EQ(screen_->RegisterPage(), 0);
}

// ---- playback ------------------------------------------------------------------

TEST_F(ScreenInputTest, ReturnOnATitleEntryOpensItsDriver) {
  Start();
  ssDriverConfig* game = Entry("Game", 3);
  OpenEntry(game);
  EXPECT_EQ(screen_->PlayingEntry(), game);
  EXPECT_EQ(screen_->TitleText(), "Game");
  EXPECT_EQ(g_calls, std::vector<std::string>{"open"});
  EXPECT_EQ(task_->GetChannelCount(), 20);
  // The page size equals the register bytes of the chip, 40 by default in Entry, so this shows
  // that the board was built from the entry's own options.
  EXPECT_EQ(screen_->PageSize(0), 40);
  EXPECT_TRUE(screen_->IsActive());
  // Double click on the entry's row in its folder opens it too.
  run(*screen_, {down(vk::kBack)});
  // Cleared after going back to the folder, so the single "open" expected below can only come from
  // the double click.
  g_calls.clear();
  run(*screen_, {{Ev::DoubleClick, 0, kSelX, sel_row(0)}});
  EXPECT_EQ(screen_->CurrentNode(), game);
  EXPECT_EQ(g_calls, std::vector<std::string>{"open"});
}

TEST_F(ScreenInputTest, AnEntryWhoseDriverFailsShowsTheErrorAndNoCodes) {
  Start();
  ssDriverConfig* broken = Entry("Broken", 3);
  // The option is set after Entry has built the configuration but before OpenEntry, because the
  // board reads it when it opens.
  broken->SetOption("fail", 1);
  OpenEntry(broken);
  EXPECT_EQ(screen_->TitleText(), "board broken");
  EXPECT_TRUE(broken->titles.empty());
  EXPECT_EQ(screen_->PlayingEntry(), nullptr);
  g_calls.clear();
  run(*screen_, {down(vk::kReturn)});  // no playing entry
  EXPECT_EQ(screen_->TitleText(), "- Invalid driver -");
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(screen_->IsActive());
}

TEST_F(ScreenInputTest, PlayKeysNeverReachADriverWhoseOpenFailed) {
  // The failed board stays current for its error text but built nothing:
  // '0', 'P' and Return must not call it, nor Shift+Return after a reopen
  // that fails.
  Start();
  ssDriverConfig* broken = Entry("Broken", 3);
  broken->SetOption("fail", 1);
  OpenEntry(broken);
  // The two getters differ here: GetDriver still returns the failed board, so its error text can
  // be read, while GetReadyDriver returns null until an open succeeds. Code that wants to play or
  // stop must go by the second one.
  ASSERT_NE(task_->GetDriver(), nullptr);
  EXPECT_EQ(task_->GetReadyDriver(), nullptr);
  g_calls.clear();
  run(*screen_, {down('0'), up('0'), down('P'), up('P')});
  EXPECT_TRUE(g_calls.empty());

  ssDriverConfig* game = Entry("Game", 3);
  run(*screen_, {down(vk::kBack)});
  OpenEntry(game);
  ASSERT_NE(task_->GetReadyDriver(), nullptr);
  // The board opened above is ready, and the option affects the next Open only. Shift+Return
  // therefore starts from a working driver and loses it: "open" is logged, and no "play" may
  // follow.
  game->SetOption("fail", 1);  // the next open of this title fails
  g_calls.clear();
  shift_ = true;
  run(*screen_, {down(vk::kReturn)});
  shift_ = false;
  EXPECT_EQ(g_calls, std::vector<std::string>{"open"});
  EXPECT_EQ(screen_->TitleText(), "board broken");
  g_calls.clear();
  run(*screen_, {down(vk::kReturn), down('0'), down('P'), down(vk::kSpace)});
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(ScreenInputTest, PlayStopAndRestartKeys) {
  Start();
  ssDriverConfig* game = Entry("Game", 3);
  OpenEntry(game);
  // Return and Space play the code at the cursor row, which is row + 1, and add the title's name
  // to the text. Space then moves down unless it is on the last row. '0' plays a code that has no
  // title in the entry, so the text stays "Game".
  const struct {
    const char* what;
    std::vector<Input> script;
    bool shift;
    std::vector<std::string> calls;
    int cursor;
    const char* title;
  } cases[] = {
      {"Return plays the code under the cursor", {down(vk::kReturn)}, false, {"play 1"}, 0, "Game :: t1"},
      {"Space plays and moves on", {down(vk::kSpace)}, false, {"play 1"}, 1, "Game :: t1"},
      {"Return on the last title", {down(vk::kEnd), down(vk::kReturn)}, false, {"play 3"}, 2, "Game :: t3"},
      {"Space on the last title stays there", {down(vk::kEnd), down(vk::kSpace)}, false, {"play 3"}, 2,
       "Game :: t3"},
      {"Shift+Return reopens the driver first", {down(vk::kDown), down(vk::kReturn)}, true, {"open", "play 2"}, 1,
       "Game :: t2"},
      {"Shift+Space does not reopen", {down(vk::kSpace)}, true, {"play 1"}, 1, "Game :: t1"},
      {"P stops", {down('P')}, false, {"stop"}, 0, "Game"},
      {"0 plays code 0", {down('0')}, false, {"play 0"}, 0, "Game"},
      {"keys past 'P' do nothing", {down('X')}, false, {}, 0, "Game"},
  };
  for (const auto& c : cases) {
    // The cases share one opened board, so Home and SetTitleText undo the cursor move and the
    // added title of the case before. g_calls is cleared after that, and Shift is applied last so
    // that it affects the script alone.
    run(*screen_, {down(vk::kHome)});
    screen_->SetTitleText("Game");
    g_calls.clear();
    shift_ = c.shift;
    run(*screen_, c.script);
    shift_ = false;
    EXPECT_EQ(g_calls, c.calls) << c.what;
    EXPECT_EQ(screen_->CursorRow(), c.cursor) << c.what;
    EXPECT_EQ(screen_->TitleText(), c.title) << c.what;
  }
}

TEST_F(ScreenInputTest, ZAndTheTitleLineToggleTheEntryInformation) {
  Start();
  OpenEntry(Entry("Game", 3));
  run(*screen_, {down('Z')});
  EXPECT_EQ(screen_->GetMode(), 4);
  run(*screen_, {down('Z')});
  EXPECT_EQ(screen_->GetMode(), 0);
  // Down closes the information and still does its own work, so the cursor moves to row 1 with the
  // same key press.
  run(*screen_, {down('Z'), down(vk::kDown)});  // any key leaves it
  EXPECT_EQ(screen_->GetMode(), 0);
  EXPECT_EQ(screen_->CursorRow(), 1);
  run(*screen_, {{Ev::Click, 0, kTitleX, kTitleY}});
  EXPECT_EQ(screen_->GetMode(), 4);
  run(*screen_, {{Ev::Click, 0, kTitleX, kTitleY}});
  EXPECT_EQ(screen_->GetMode(), 0);
  // Not in a folder.
  screen_->ShowFolder(Folder(3), nullptr);
  run(*screen_, {down('Z'), {Ev::Click, 0, kTitleX, kTitleY}});
  EXPECT_EQ(screen_->GetMode(), 0);
}

// ---- speed keys ----------------------------------------------------------------

TEST_F(ScreenInputTest, SpeedFollowsTheHeldKeys) {
  Start();
  using S = ssSoundTask;
  // The steps build on each other, with the set of held keys carried along. Ctrl plus S is slow; F
  // on top of it leaves the speed alone; letting S go leaves Ctrl plus F, so it turns fast.
  // Letters held without Ctrl give normal speed, but they are remembered and take effect when Ctrl
  // comes down, whichever was pressed first.
  const struct {
    Input in;
    int speed;
  } script[] = {
      {down(vk::kControl), S::kSpeedNormal}, {down('S'), S::kSpeedSlow},
      {down('F'), S::kSpeedSlow},  // Ctrl+S+F: nothing changes
      {up('S'), S::kSpeedFast},          {up('F'), S::kSpeedNormal},
      {down('D'), S::kSpeedSilent},      {up(vk::kControl), S::kSpeedNormal},
      {down(vk::kControl), S::kSpeedSilent},  // 'D' is still held
      {up('D'), S::kSpeedNormal},        {down('S'), S::kSpeedSlow},
      {up('S'), S::kSpeedNormal},        {up(vk::kControl), S::kSpeedNormal},
      {down('S'), S::kSpeedNormal},  // 'S' alone
      {down(vk::kControl), S::kSpeedSlow},
  };
  // The step number goes into the message because a wrong state carries over, so the first failing
  // step is the one to look at.
  int step = 0;
  for (const auto& s : script) {
    run(*screen_, {s.in});
    EXPECT_EQ(Speed(), s.speed) << "step " << step;
    ++step;
  }
  // The script ends with Ctrl and S still down, and the held keys are reported as 3. After all
  // keys are released the next test expects 0.
  EXPECT_EQ(screen_->Modifiers(), 3);
}

TEST_F(ScreenInputTest, LosingTheFocusReleasesSlowAndFastPlay) {
  Start();
  ssScreenPort port(screen_.get(), task_);
  port.KeyDown(vk::kControl);
  port.KeyDown('F');
  EXPECT_EQ(Speed(), ssSoundTask::kSpeedFast);
  // What the main frame sends when the window loses the keyboard.
  for (int k : {vk::kControl, int{'S'}, int{'F'}, int{'D'}}) port.KeyUp(k);
  // Key-ups also arrive for 'S' and 'D', which were not down. They must have no effect, so that
  // the main frame can send all four without knowing what was held.
  EXPECT_EQ(Speed(), ssSoundTask::kSpeedNormal);
  EXPECT_EQ(screen_->Modifiers(), 0);
}

// ---- channels ------------------------------------------------------------------

TEST_F(ScreenInputTest, ChannelKeysMuteSoloAndFollowTheFirstChannel) {
  Start();
  OpenEntry(Entry("Game", 3, 20));
  run(*screen_, {down(vk::kControl)});
  // Ten presses are more than the list can scroll, so the result is the limit, 20 - 16 = 4. A
  // first channel other than 0 lets the cases below tell a row from a channel number.
  run(*screen_, times(10, down(vk::kRight)));
  run(*screen_, {up(vk::kControl)});
  ASSERT_EQ(screen_->FirstChannel(), 4);  // 20 channels: at most 4 + 16
  // Builds the expected list for "everything but one". Passing -1 matches no index, so all 20
  // channels are listed.
  auto all_but = [](int channel) {
    std::vector<int> out;
    for (int i = 0; i < 20; ++i)
      if (i != channel) out.push_back(i);
    return out;
  };
  // A key stands for a visible row and the channel is that row plus the first channel, 4. '1' is
  // row 0, channel 4; 'Q' is row 8, channel 12; 'I' is row 15, channel 19. The mouse follows the
  // same rule: row 2 is channel 6.
  const struct {
    const char* what;
    std::vector<Input> script;
    bool shift;
    std::vector<int> muted;
  } cases[] = {
      {"'I' toggles the last row: channel 19", {down('I')}, false, {19}},
      {"'1' and 'Q'", {down('1'), down('Q')}, false, {4, 12}},
      {"twice unmutes", {down('8'), down('8')}, false, {}},
      {"Shift+'1' solos channel 4", {down('1')}, true, all_but(4)},
      {"'O' mutes all", {down('O')}, false, all_but(-1)},
      {"Insert inverts", {down('2'), down(vk::kInsert)}, false, all_but(5)},
      {"minus inverts", {down('2'), down(vk::kOemMinus)}, false, all_but(5)},
      {"click on row 2 of the channel list", {{Ev::Click, 0, kChanX, chan_row(2)}}, false, {6}},
      {"Tab, Down, Return: the channel under the channel cursor",
       {down(vk::kTab), down(vk::kDown), down(vk::kDown), down(vk::kReturn), down(vk::kEscape)}, false, {6}},
      {"the channel cursor stays on its row; Space toggles too",
       {down(vk::kTab), down(vk::kSpace), down(vk::kTab)}, false, {6}},
  };
  for (const auto& c : cases) {
    // '9' unmutes everything, giving each case an empty start. The row of the channel cursor is
    // not reset: the last case uses row 2 as the case before left it, so these two must keep their
    // order.
    run(*screen_, {down('9')});
    ASSERT_TRUE(Muted().empty());
    shift_ = c.shift;
    run(*screen_, c.script);
    shift_ = false;
    EXPECT_EQ(Muted(), c.muted) << c.what;
    EXPECT_FALSE(screen_->ChannelSelect()) << c.what;
  }
  // Right click on the channel list unmutes all.
  run(*screen_, {down('O'), {Ev::RightClick, 0, kChanX, chan_row(0)}});
  EXPECT_TRUE(Muted().empty());
}

TEST_F(ScreenInputTest, ChannelListScrollsByCtrlArrowsWheelAndChannelCursor) {
  Start();
  OpenEntry(Entry("Game", 3, 20));
  run(*screen_, {{Ev::Wheel, -120, kChanX, chan_row(0)}, {Ev::Wheel, -120, kChanX, chan_row(0)}});
  EXPECT_EQ(screen_->FirstChannel(), 2);
  run(*screen_, {{Ev::Wheel, 120, kChanX, chan_row(0)}});
  EXPECT_EQ(screen_->FirstChannel(), 1);
  // The channel cursor counts visible rows, not channels: row 1 with first channel 1 stands on
  // channel 2.
  EXPECT_EQ(screen_->ChannelCursor(), 1);
  run(*screen_, {down(vk::kControl), down(vk::kLeft), down(vk::kLeft), up(vk::kControl)});
  EXPECT_EQ(screen_->FirstChannel(), 0);
  // In channel select Down walks the 16 rows, then scrolls the list.
  run(*screen_, std::vector<Input>{down(vk::kTab)} + times(20, down(vk::kDown)));
  EXPECT_TRUE(screen_->ChannelSelect());
  // From the first to the last of 20 channels takes 19 steps, 15 down the rows and 4 of scrolling,
  // so 20 presses reach the end whatever the starting row was. The cursor then stays on row 15
  // with 4 as the first channel.
  EXPECT_EQ(screen_->ChannelCursor(), 15);
  EXPECT_EQ(screen_->FirstChannel(), 4);
  run(*screen_, times(20, down(vk::kUp)));
  EXPECT_EQ(screen_->ChannelCursor(), 0);
  EXPECT_EQ(screen_->FirstChannel(), 0);
  // The selector does not move while the channel cursor has the keys.
  EXPECT_EQ(screen_->CursorRow(), 0);
  run(*screen_, {down(vk::kBack)});
  EXPECT_FALSE(screen_->ChannelSelect());
}

TEST_F(ScreenInputTest, TabNeedsAChannel) {
  Start();
  screen_->ShowFolder(Folder(3), nullptr);
  // Showing a folder opens no board, so the task has no channels and Tab has nothing to select.
  run(*screen_, {down(vk::kTab)});
  EXPECT_FALSE(screen_->ChannelSelect());
}

// ---- incremental search --------------------------------------------------------

std::string search_name(int i) {
  static const char* names[] = {"alpha", "Beta1", "gamma", "beta2", "delta1", "epsilon"};
  // There is no range check: a folder built with this function can have at most 6 children. The
  // names mix upper and lower case and repeat "beta" and the final "1", so that a search has
  // several candidates.
  return names[i];
}

TEST_F(ScreenInputTest, IncrementalSearchFindsNamesAndKeepsChannelKeysAsText) {
  Start();
  OpenEntry(Entry("Game", 3, 20));  // channels to prove '1' mutes nothing
  screen_->ShowFolder(Folder(6, search_name), nullptr);
  run(*screen_, ctrl('I'));
  ASSERT_TRUE(screen_->ISearchOn());
  // type() also sends the key-down of '1', which outside a search would mute the first visible
  // channel. The key must be swallowed and only its character reach the search text.
  run(*screen_, type("1"));
  EXPECT_EQ(screen_->ISearchText(), "1");
  EXPECT_TRUE(Muted().empty());
  EXPECT_EQ(screen_->CursorRow(), 1);  // "Beta1"
  run(*screen_, {down(vk::kDown)});
  EXPECT_EQ(screen_->CursorRow(), 4);  // "delta1"
  run(*screen_, {down(vk::kDown)});  // no later match: stays
  EXPECT_EQ(screen_->CursorRow(), 4);
  run(*screen_, {down(vk::kUp)});
  EXPECT_EQ(screen_->CursorRow(), 1);
  // Keys that would act on the player are swallowed while searching.
  const bool lowpass = task_->GetLowPass();
  // Outside a search these keys switch the low-pass filter, unmute all, mute all and invert. They
  // are sent without characters, so the search text stays "1" for the Backspace step below.
  run(*screen_, {down('L'), down('9'), down('O'), down(vk::kInsert)});
  EXPECT_EQ(task_->GetLowPass(), lowpass);
  EXPECT_TRUE(Muted().empty());
  // Backspace edits the text, Esc ends the search.
  run(*screen_, {down(vk::kBack), chr(vk::kBack)});
  EXPECT_EQ(screen_->ISearchText(), "");
  EXPECT_TRUE(screen_->ISearchOn());
  run(*screen_, {down(vk::kEscape), chr(vk::kEscape)});
  EXPECT_FALSE(screen_->ISearchOn());
}

TEST_F(ScreenInputTest, SearchCaseAndWrapAround) {
  // The first letter looks below the cursor, but later letters may keep the current row if it
  // still matches. Typing "beta" from row 0 without regard to case stops at row 1 for 'b' and
  // stays there for the rest, rather than going on to "beta2".
  const struct {
    int case_insensitive;
    const char* text;
    int start_cursor;
    int found;
  } cases[] = {
      {0, "beta", 0, 3},  // "Beta1" differs in case
      {1, "beta", 0, 1},
      {1, "BETA", 2, 3},
      {0, "a", 4, 0},     // the first letter looks below "delta1", then wraps to "alpha"
      {0, "zzz", 2, 2},   // not found: cursor stays
  };
  for (const auto& c : cases) {
    task_->GetSettings().isearch_caseinsensitive = c.case_insensitive;
    // A new screen per case starts without search text and with the cursor on row 0. It is made
    // after the case setting is stored, so that Init runs with the value under test.
    screen_ = std::make_unique<ssScreen>();
    Start();
    screen_->ShowFolder(Folder(6, search_name), nullptr);
    run(*screen_, times(c.start_cursor, down(vk::kDown)) + ctrl('I') + type(c.text));
    EXPECT_EQ(screen_->CursorRow(), c.found) << c.text << " " << c.case_insensitive;
  }
}

TEST_F(ScreenInputTest, SearchTextStopsAt24AndNavigationEndsTheSearch) {
  Start();
  screen_->ShowFolder(Folder(30), nullptr);
  run(*screen_, ctrl('I'));
  // Characters are sent straight to OnChar, without key-downs, to fill the text alone. The last 6
  // of the 30 go past the limit of 24 and are dropped.
  for (int i = 0; i < 30; ++i) screen_->OnChar('x');
  EXPECT_EQ(screen_->ISearchText(), std::string(24, 'x'));
  run(*screen_, {down(vk::kNext)});
  EXPECT_FALSE(screen_->ISearchOn());
  EXPECT_EQ(screen_->ISearchText(), "");
  // Ctrl+I twice: on and off. Not on a title entry.
  run(*screen_, ctrl('I') + ctrl('I'));
  EXPECT_FALSE(screen_->ISearchOn());
  OpenEntry(Entry("Game", 1));
  run(*screen_, ctrl('I'));
  EXPECT_FALSE(screen_->ISearchOn());
  // A mode change ends it too.
  screen_->ShowFolder(Folder(3), nullptr);
  run(*screen_, ctrl('I'));
  screen_->SetMode(1);
  screen_->SetMode(0);
  EXPECT_FALSE(screen_->ISearchOn());
}

// ---- register view -------------------------------------------------------------

TEST_F(ScreenInputTest, RegisterOffsetKeysAndWheelClampToThePage) {
  Start();
  // The view covers 512 bytes in rows of 16, so the largest offset is the area size less 512, and
  // 0 for smaller areas. For 1024 bytes, three PgDn stop at 512, and Down, Down, Up gives 16 + 16
  // - 16 = 16. A wheel event counts as one row whatever its size, while the selector takes two
  // rows for -240.
  const struct {
    const char* what;
    int regs;
    std::vector<Input> script;
    int offset;
  } cases[] = {
      {"Ctrl+End on 256 bytes", 256, ctrl(vk::kEnd), 0},
      {"Ctrl+End on 1024 bytes", 1024, ctrl(vk::kEnd), 512},
      {"Ctrl+PgDn past the end", 1024, ctrl(vk::kNext) + ctrl(vk::kNext) + ctrl(vk::kNext), 512},
      {"Ctrl+Down, Ctrl+Down, Ctrl+Up", 1024, ctrl(vk::kDown) + ctrl(vk::kDown) + ctrl(vk::kUp), 16},
      {"Ctrl+PgUp below 0", 1024, ctrl(vk::kDown) + ctrl(vk::kPrior), 0},
      {"Ctrl+Home", 1024, ctrl(vk::kEnd) + ctrl(vk::kHome), 0},
      {"wheel -240 over the registers: one row", 1024, {{Ev::Wheel, -240, kRegX, kRegY}}, 16},
      {"wheel up at the top", 1024, {{Ev::Wheel, 120, kRegX, kRegY}}, 0},
      {"Down without Ctrl moves no registers", 1024, {down(vk::kDown)}, 0},
  };
  for (const auto& c : cases) {
    // Opening a new entry for each case sets the register size and brings the offset back to 0,
    // which the expected values assume.
    OpenEntry(Entry("Game", 3, 4, c.regs));
    run(*screen_, c.script);
    EXPECT_EQ(screen_->RegisterOffset(), c.offset) << c.what;
  }
}

TEST_F(ScreenInputTest, RegisterPageByFunctionKeysClicksAndBrowserKeys) {
  Start();
  // There are eight pages, 0 to 7, reached by F1 to F8. Click and browser forward go one page up,
  // right click and browser back one page down, and going down from 0 wraps to 7.
  const struct {
    std::vector<Input> script;
    int page;
  } cases[] = {
      {{down(vk::kF1 + 2)}, 2},
      {{down(vk::kF1 + 7)}, 7},
      {{down(vk::kF1 + 8)}, 0},  // F9 is no page
      {{{Ev::Click, 0, kRegX, kRegY}}, 1},
      {{{Ev::RightClick, 0, kRegX, kRegY}}, 7},
      {{{Ev::Forward, 0, kRegX, kRegY}, {Ev::Forward, 0, kRegX, kRegY}}, 2},
      {{{Ev::Back, 0, kRegX, kRegY}}, 7},
      {{{Ev::Forward, 0, kSelX, sel_row(0)}}, 0},  // forward only over the registers
  };
  for (const auto& c : cases) {
    // F1 selects page 0 first, so "no change" shows as 0 and the relative steps have a known
    // start.
    run(*screen_, {down(vk::kF1)});
    run(*screen_, c.script);
    EXPECT_EQ(screen_->RegisterPage(), c.page);
  }
}

TEST(RegisterText, HexPairsWithCommasAndCrLfPerRow) {
  uint8_t bytes[40];
  // The sum is cut to a byte, which also puts values with a leading zero in the row: for i = 14 it
  // is 160 + 98 = 258, stored as 2 and printed as "02". i = 16 gives 272, stored as 0x10, the
  // first pair of the second row.
  for (int i = 0; i < 40; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 0xA0);
  const std::string text = ssScreen::RegisterText(bytes, 40);
  // A row is 16 pairs of three characters plus CR and LF, 50 in total. 40 bytes hold two whole
  // rows, and 15 bytes hold none, so the text is then empty.
  ASSERT_EQ(text.size(), 100u);  // two rows of 50; the last 8 bytes are left out
  EXPECT_EQ(text.substr(0, 50), "a0,a7,ae,b5,bc,c3,ca,d1,d8,df,e6,ed,f4,fb,02,09,\r\n");
  EXPECT_EQ(text.substr(50, 6), "10,17,");
  EXPECT_EQ(text.substr(98), "\r\n");
  EXPECT_EQ(ssScreen::RegisterText(bytes, 15), "");
  EXPECT_EQ(ssScreen::RegisterText(bytes, 0), "");
}

TEST_F(ScreenInputTest, CtrlCCopiesTheWholeRowsOfThePage) {
  Start();
  OpenEntry(Entry("Game", 3, 4, 40));
  // Takes a sample by hand so that the page buffer holds the chip's registers before the copy;
  // Ctrl+C reads that buffer and does not ask the chip.
  screen_->Sample();
  // A known text in the clipboard makes a copy that did nothing visible, since the old contents
  // would still be there.
  ASSERT_TRUE(plat::clipboard_set_text("before"));
  run(*screen_, ctrl('C'));
  const std::string text = plat::clipboard_get_text();
  EXPECT_EQ(text.size(), 100u);
  EXPECT_EQ(text, ssScreen::RegisterText(screen_->PageBuffer(0), 40));
  EXPECT_EQ(text.substr(0, 9), "01,02,03,");  // the chip's bytes, as sampled
  // The second row starts at register 16, which holds 17, or 0x11.
  EXPECT_EQ(text.substr(50, 3), "11,");
  // 'C' without Ctrl copies nothing.
  ASSERT_TRUE(plat::clipboard_set_text("before"));
  run(*screen_, {down('C')});
  EXPECT_EQ(plat::clipboard_get_text(), "before");
}

// ---- other switches ------------------------------------------------------------

TEST_F(ScreenInputTest, LowPassSpectrumAndFolderViewSwitches) {
  Start();
  screen_->ShowFolder(Folder(30), nullptr);
  // Moves the cursor away from row 0 so that the last check can tell that 'H' put it back.
  run(*screen_, times(5, down(vk::kDown)));
  const bool lowpass = task_->GetLowPass();
  run(*screen_, {down('L')});
  EXPECT_EQ(task_->GetLowPass(), !lowpass);
  ssFft* fft = task_->GetFft();
  ASSERT_NE(fft, nullptr);
  // An argument of -1 reads the current state without changing it, so the same call serves before
  // and after the key press.
  const int spectrum = fft->SetEnabled(-1);
  run(*screen_, {down(vk::kOemSlash)});
  EXPECT_EQ(fft->SetEnabled(-1), spectrum ? 0 : 1);
  run(*screen_, {down('H')});
  EXPECT_EQ(screen_->CurrentNode(), task_->GetFolderTree().get());
  EXPECT_EQ(screen_->CursorRow(), 0);
}

// ---- redraw requests ----------------------------------------------------------

// On the blit device (kind 0) a selector change asks for the selector area
// alone; channel keys ask for nothing (the next sampling pass shows them).
TEST_F(ScreenInputTest, InputAsksForWhatItChangesOnTheBlitDevice) {
  Start();
  // 40 channels leave 24 steps of scrolling and 1024 register bytes leave room to move the offset.
  // The list position carries over from case to case, and a scroll that has hit its end would be a
  // poor check for redraw bits.
  ssDriverConfig* game = Entry("Game", 30, 40, 1024);
  OpenEntry(game);
  int kind = 0;
  std::unique_ptr<ssDirectX> blit = ssScreen::CreateBackEnd(1, &kind);
  const ssSettings& settings = task_->GetSettings();
  // The device is initialised before it is handed over, because UseBackEnd takes ownership of it.
  // The 0 passed there selects the rules of the blit device, whatever kind the test started with.
  ASSERT_TRUE(blit->Init(&window_, 800, 600, settings.skin.dir, settings.font, settings.font_size));
  screen_->UseBackEnd(std::move(blit), 0);
  screen_->SetActive(false);  // no ticks or samples add bits of their own
  ssFolder* folder = Folder(30);
  constexpr int32_t kAll = ssScreen::kRedrawAll, kSel = ssScreen::kRedrawSelector,
                    kRegs = ssScreen::kRedrawRegisters, kRows = ssScreen::kRedrawRows,
                    kScroll = ssScreen::kRedrawRows | ssScreen::kRedrawCursor;
  const struct {
    const char* what;
    bool on_entry;
    std::vector<Input> before, script;
    int32_t bits;
  } cases[] = {
      {"Down in a folder", false, {}, {down(vk::kDown)}, kSel},
      {"PgDn in a folder", false, {}, {down(vk::kNext)}, kAll},
      {"PgDn on a title entry", true, {}, {down(vk::kNext)}, kSel},
      {"Esc back to the parent", true, {}, {down(vk::kEscape)}, kSel},
      {"Z", true, {}, {down('Z')}, kSel},
      {"click on a selector row", false, {}, {{Ev::Click, 0, kSelX, sel_row(2)}}, kSel},
      {"Ctrl+I", false, {}, ctrl('I'), kAll},
      {"F3", false, {}, {down(vk::kF1 + 2)}, kRegs},
      {"Ctrl+Down", false, {}, ctrl(vk::kDown), kRegs},
      {"wheel over the registers", false, {}, {{Ev::Wheel, -120, kRegX, kRegY}}, kRegs},
      {"click on the registers", false, {}, {{Ev::Click, 0, kRegX, kRegY}}, kRegs},
      {"a channel key", false, {}, {down('1')}, 0},
      {"Ctrl+Right", false, {}, ctrl(vk::kRight), kScroll},
      {"wheel over the channels", false, {}, {{Ev::Wheel, -120, kChanX, chan_row(0)}}, kScroll},
      {"click on a channel row", false, {}, {{Ev::Click, 0, kChanX, chan_row(1)}}, kRows},
      {"Tab", false, {}, {down(vk::kTab)}, kAll},
      {"Return on the channel cursor", false, {down(vk::kTab)}, {down(vk::kReturn)}, kRows},
      {"channel cursor Down", false, {down(vk::kTab)}, {down(vk::kDown)}, kAll},
      {"channel cursor Up scrolls the list at row 0", false,
       {down(vk::kControl), down(vk::kRight), up(vk::kControl), down(vk::kTab)},
       {down(vk::kUp)}, kRows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.on_entry) {
      // A parent is set so that Esc has a folder to go back to. The entry is shown without being
      // opened again; the board opened at the start stays in the task and supplies the channels
      // and registers.
      game->SetParent(folder);
      screen_->ShowFolder(game, game);
    } else {
      screen_->ShowFolder(folder, game);
    }
    run(*screen_, c.before);
    // A frame uses up the redraw bits left by showing the node and by the `before` keys. What is
    // pending after the script then comes from the script alone.
    screen_->Paint();
    ASSERT_EQ(screen_->PendingRedraw(), 0);
    run(*screen_, c.script);
    EXPECT_EQ(screen_->PendingRedraw(), c.bits);
    run(*screen_, {down(vk::kEscape), down('9')});  // out of channel select, all unmuted
  }
}

// ---- the port and the key codes ----------------------------------------------

TEST_F(ScreenInputTest, PortForwardsKeysCharactersAndClicks) {
  Start();
  ssScreenPort port(screen_.get(), task_);
  screen_->ShowFolder(Folder(30), nullptr);
  port.KeyDown(vk::kDown);
  EXPECT_EQ(screen_->CursorRow(), 1);
  port.Mouse(plat::MouseEvent::LeftDown, kSelX, sel_row(6));
  EXPECT_EQ(screen_->CursorRow(), 6);
  port.Mouse(plat::MouseEvent::RightDown, kRegX, kRegY);
  EXPECT_EQ(screen_->RegisterPage(), 7);
  // Ctrl is released before the character is sent, as with real typing. The '9' then belongs to
  // the search and must reach its text through Char.
  port.KeyDown(vk::kControl);
  port.KeyDown('I');
  port.KeyUp(vk::kControl);
  port.Char('9');
  EXPECT_EQ(screen_->ISearchText(), "9");
}

// What a window hands its owner from the mouse and as characters.
struct InputLog : plat::WindowHandler {
  std::vector<std::string> log;
  void OnChar(unsigned ch) override { log.push_back("char " + std::to_string(ch)); }
  void OnMouse(plat::MouseEvent ev, int, int) override {
    // Whatever is neither a left press nor a left double click is logged as "right", so an
    // unexpected mouse event shows up as an extra entry and fails the comparison. Positions are
    // not recorded.
    log.push_back(ev == plat::MouseEvent::LeftDown ? "down" : ev == plat::MouseEvent::LeftDoubleClick ? "double" : "right");
  }
  bool OnAppCommand(plat::AppCommand cmd) override {
    log.push_back("app " + std::to_string(static_cast<int>(cmd)));
    // True tells the window that the command was handled.
    return true;
  }
};

SDL_Event button(uint32_t type, uint8_t which, uint8_t clicks, int y) {
  // Value initialisation clears the event before the button fields are filled in, so the fields
  // not set here do not hold random values.
  SDL_Event ev{};
  ev.type = type;
  ev.button.button = which;
  ev.button.clicks = clicks;
  ev.button.x = 100;
  ev.button.y = y;
  return ev;
}

// The system pairs clicks into double clicks: a third quick click is a plain
// click again, so a triple click on a folder does not open two levels.
TEST(WindowMouse, ClicksPairIntoDoubleClicks) {
  InputLog rec;
  plat::Window window;
  ASSERT_TRUE(window.create("test", 800, 600, &rec));
  // SDL counts y from the top of the window, including the menu bar. Adding its height puts the
  // click into the client area, where the handler receives it.
  const int y = window.menu_height() + 10;
  // SDL keeps counting quick clicks, 1, 2, 3, 4, instead of starting again after two. The window
  // turns the even counts into double clicks and the odd ones into plain presses. The releases
  // sent here add nothing to the log.
  for (uint8_t clicks = 1; clicks <= 4; ++clicks) {
    window.dispatch(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, clicks, y));
    window.dispatch(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, clicks, y));
  }
  EXPECT_EQ(rec.log, (std::vector<std::string>{"down", "double", "down", "double"}));
}

// The mouse's side buttons are the browser back and forward commands, sent
// when the button is let go.
TEST(WindowMouse, SideButtonsAreTheBrowserCommands) {
  InputLog rec;
  plat::Window window;
  ASSERT_TRUE(window.create("test", 800, 600, &rec));
  const int y = window.menu_height() + 10;
  window.dispatch(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, y));
  // Checked between press and release, since the final log alone could not show which of the two
  // sent the command.
  EXPECT_TRUE(rec.log.empty());
  window.dispatch(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1, 1, y));
  window.dispatch(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2, 1, y));
  window.dispatch(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X2, 1, y));
  window.dispatch(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, y));  // other buttons: nothing on release
  EXPECT_EQ(rec.log, (std::vector<std::string>{"app 1", "app 2"}));
}

// With Ctrl held, Backspace types DEL and Return a line feed, as the system
// translates them; so Ctrl+Backspace leaves the search text alone.
TEST(WindowKeys, CtrlChangesTheCharactersOfBackspaceAndReturn) {
  InputLog rec;
  plat::Window window;
  ASSERT_TRUE(window.create("test", 800, 600, &rec));
  // Either Ctrl key counts, so the table uses the left one and the right one. Ctrl+H yields 8, the
  // same character as plain Backspace, because Ctrl with a letter gives its place in the alphabet.
  const struct {
    SDL_Keycode sym;
    uint16_t mod;
    unsigned ch;
  } cases[] = {{SDLK_BACKSPACE, 0, 8},  {SDLK_BACKSPACE, KMOD_LCTRL, 127}, {SDLK_RETURN, 0, 13},
               {SDLK_RETURN, KMOD_RCTRL, 10}, {SDLK_h, KMOD_LCTRL, 8}};
  for (const auto& c : cases) {
    rec.log.clear();
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = c.sym;
    ev.key.keysym.mod = c.mod;
    window.dispatch(ev);
    // The log overrides no key-down handler, so only characters appear in it. Comparing the whole
    // list also shows that a key press yields exactly one character.
    EXPECT_EQ(rec.log, std::vector<std::string>{"char " + std::to_string(c.ch)}) << SDL_GetKeyName(c.sym) << " " << c.mod;
  }
}

TEST(ScreenKeyCodes, EveryKeyTheScreenUsesHasItsVirtualKey) {
  // The expected values are the Windows virtual key codes, written as numbers so that the test
  // does not lean on the vk constants. SDL names letters by their lower-case code and they map to
  // capitals. Both Ctrl keys give 17, so the screen cannot tell them apart.
  const struct {
    SDL_Keycode sdl;
    int vk;
  } cases[] = {
      {SDLK_0, '0'},      {SDLK_9, '9'},          {SDLK_a, 'A'},          {SDLK_z, 'Z'},
      {SDLK_F1, 112},     {SDLK_F8, 119},         {SDLK_PAGEUP, 33},      {SDLK_PAGEDOWN, 34},
      {SDLK_END, 35},     {SDLK_HOME, 36},        {SDLK_LEFT, 37},        {SDLK_UP, 38},
      {SDLK_RIGHT, 39},   {SDLK_DOWN, 40},        {SDLK_INSERT, 45},      {SDLK_TAB, 9},
      {SDLK_ESCAPE, 27},  {SDLK_BACKSPACE, 8},    {SDLK_RETURN, 13},      {SDLK_SPACE, 32},
      {SDLK_MINUS, 189},  {SDLK_SLASH, 191},      {SDLK_LCTRL, 17},       {SDLK_RCTRL, 17},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::vk_from_sdl_key(c.sdl), c.vk) << SDL_GetKeyName(c.sdl);
}

}  // namespace
