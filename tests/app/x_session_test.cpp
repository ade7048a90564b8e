// The built player on a real X server (Xvfb) as a new user meets it: the box
// of a first run without a title list, the title list after start-up, keys
// pressed with xdotool that play a title with a Japanese name, and a 2x
// window on a screen too small for it. What the user sees is what the server
// shows (xwd screenshots); what the user hears is the captured sound.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/draw.h"
#include "platform/files.h"
#include "tests/app/x_display.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/user_session.h"

namespace {

using mirl_test::UserSession;
using mirl_test::XDisplay;

// The main window's name starts with the program's.
constexpr const char* kMainWindow = "^mirl\\.\\.\\. - ";
constexpr const char* kWarningBox = "^mirl:WARNING$";

// A game name in kana and kanji, in UTF-8 for the title list and in code
// page 932 as the screen passes it to the back end.
constexpr const char* kJapaneseName = "デモ音楽";
constexpr const char* kJapaneseName932 = "\x83\x66\x83\x82\x89\xb9\x8a\x79";

#define SKIP_WITHOUT_X(x)                                                             \
  do {                                                                                \
    const std::string missing = XDisplay::MissingTools();                            \
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed (setup.sh)"; \
    ASSERT_TRUE((x).Start()) << "Xvfb did not start";                                 \
  } while (0)

// Polls until check() holds, for up to timeout_ms.
bool eventually(const std::function<bool()>& check, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

// The bands of rows of a screenshot that hold anything but its most common
// colour (the background): the lines of text and the button row of a box.
int row_bands(const std::string& bmp) {
  SDL_Surface* loaded = SDL_LoadBMP(bmp.c_str());
  if (!loaded) return -1;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!s) return -1;
  auto at = [s](int x, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
  };
  std::map<uint32_t, int> counts;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) ++counts[at(x, y)];
  uint32_t background = 0;
  int most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) most = n, background = colour;
  int bands = 0;
  bool in_band = false;
  for (int y = 0; y < s->h; ++y) {
    bool marked = false;
    for (int x = 0; x < s->w && !marked; ++x) marked = at(x, y) != background;
    if (marked && !in_band) ++bands;
    in_band = marked;
  }
  SDL_FreeSurface(s);
  return bands;
}

// The pixels a face draws for UTF-8 text at the screen's default face and
// size, white on black, as a mask of lit pixels.
std::vector<bool> drawn_mask(const std::string& utf8) {
  std::vector<bool> mask;
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, 64, 32, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = canvas ? SDL_CreateSoftwareRenderer(canvas) : nullptr;
  plat::TextFont font;
  if (renderer && font.open("MS Sans Serif", 16)) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    font.draw(renderer, 0, 0, utf8, 0xFFFFFF, nullptr);
    SDL_RenderPresent(renderer);
    for (int y = 0; y < canvas->h; ++y)
      for (int x = 0; x < canvas->w; ++x)
        mask.push_back((reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(canvas->pixels) +
                                                          y * canvas->pitch)[x] &
                        0xFFFFFF) > 0x404040);
  }
  if (renderer) SDL_DestroyRenderer(renderer);
  if (canvas) SDL_FreeSurface(canvas);
  return mask;
}

// A started player on the X server, with the demo title set up.
struct XPlayer {
  explicit XPlayer(XDisplay& display) : x(display) {}
  bool Start() {
    // A run that ends by itself shows no boxes; this one is ended by the
    // test (the process is killed when the session goes).
    return session.Start("", 0, x.PlayerEnv());
  }
  std::string MainWindow() { return x.FindWindow(kMainWindow, 30000, session.player.pid()); }
  // Takes screenshots of the window until one shows the text (kind 0 the
  // selector, 1 the title line).
  bool ShowsSoon(const std::string& window, const std::string& text, int kind, int timeout_ms = 30000) {
    return eventually([&] { return x.Screenshot(window, session.shot_file()) && session.Shows(text, kind); },
                      timeout_ms);
  }
  XDisplay& x;
  UserSession session;
};

TEST(XSession, FirstRunBoxNamesTheTitleListOnALineOfItsOwnAndTheListFollowsWhenItCloses) {
  XDisplay x;
  SKIP_WITHOUT_X(x);
  // The same box for a title list that is there but broken names no path:
  // it has one line fewer.
  int bands[2] = {};
  for (int missing = 0; missing < 2; ++missing) {
    UserSession session;
    session.setup.Config("title_file", "titles.xml");  // looked for from where the player starts
    if (!missing) session.setup.temp.write("titles.xml", "");
    ASSERT_TRUE(session.Start("", 0, x.PlayerEnv()));  // no time limit: the box is shown
    const std::string box = x.FindWindow(kWarningBox, 30000);
    ASSERT_FALSE(box.empty()) << session.player.Stderr();
    const std::string shot = session.setup.file("box.bmp");
    ASSERT_TRUE(eventually([&] { return x.Screenshot(box, shot) && row_bands(shot) >= 3; }, 10000));
    bands[missing] = row_bands(shot);

    // Return closes the box; the player then shows the (empty) title list.
    // A box that is mapped but not yet reading its keys (a slow start) is
    // given Return again.
    bool closed = false;
    for (int tries = 0; tries < 5 && !closed; ++tries) {
      ASSERT_TRUE(x.Keys(box, "Return"));
      closed = eventually([&] { return !x.WindowShown(box); }, 4000);
    }
    EXPECT_TRUE(closed);
    const std::string main = x.FindWindow(kMainWindow, 30000, session.player.pid());
    ASSERT_FALSE(main.empty());
    EXPECT_TRUE(eventually([&] { return x.Screenshot(main, session.shot_file()) && session.Shows("- all -", 0); },
                           30000));
  }
  EXPECT_EQ(bands[1], bands[0] + 1) << "broken list " << bands[0] << ", missing list " << bands[1];
}

// The processes whose parent is pid (from /proc), zombies left out.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> found;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (command) state ppid ...": the command may hold spaces.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    if (rest >> state >> parent && parent == pid && state != 'Z') found.push_back(std::stoi(name));
  }
  return found;
}

// Whether the process is gone (or only a zombie left for its new parent).
bool process_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// SIGTERM ends the player within two seconds while a modal box is up on the
// window's thread: the start-up's "device initialization failed." (no sound
// device), and the first run's warning, for which the title reload waits.
// The box is shown by a process of its own (SDL forks one on X11); it goes
// with the player, and the box and the main window leave the screen.
TEST(XSession, TermEndsThePlayerWhileAModalBoxIsUp) {
  if (mirl_test::kThreadSanitizer)
    GTEST_SKIP() << "ThreadSanitizer holds the signal back while the player's thread waits for the box's process";
  XDisplay x;
  SKIP_WITHOUT_X(x);
  struct Case {
    const char* name;
    const char* box;
    bool no_device;
  };
  for (const Case c : {Case{"device failure", "^mirl$", true}, Case{"first run warning", kWarningBox, false}}) {
    SCOPED_TRACE(c.name);
    UserSession session;
    std::vector<std::string> env = x.PlayerEnv();
    if (c.no_device) env.push_back("SDL_AUDIODRIVER=no-such-driver");
    else session.setup.Config("title_file", "titles.xml");  // not there
    ASSERT_TRUE(session.Start("", 0, env));
    const std::string box = x.FindWindow(c.box, 30000);
    ASSERT_FALSE(box.empty()) << session.player.Stderr();
    const std::vector<pid_t> children = children_of(session.player.pid());
    EXPECT_FALSE(children.empty()) << "SDL shows the box from a process of its own";
    const auto start = std::chrono::steady_clock::now();
    kill(session.player.pid(), SIGTERM);
    // The player forces its exit 1.2 s after the signal; the bound only
    // tells a hang from a loaded machine's slow process teardown.
    EXPECT_EQ(session.Wait(15000 * mirl_test::kSlowdown), 128 + SIGTERM) << session.player.Stderr();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              15.0 * mirl_test::kSlowdown);
    for (pid_t child : children) {
      EXPECT_TRUE(eventually([child] { return process_gone(child); }, 5000)) << "process " << child << " is left";
      if (!process_gone(child)) kill(child, SIGKILL);
    }
    EXPECT_TRUE(eventually([&] { return !x.WindowShown(box); }, 5000)) << "the box stays on the screen";
  }
}

// The X server ends under a running player (a session closed, a crashed
// server): the player says so and exits with 1 by itself, without waiting
// for threads that would never return, and leaves no process behind.
TEST(XSession, ThePlayerExitsWhenTheDisplayGoes) {
  XDisplay x;
  SKIP_WITHOUT_X(x);
  XPlayer p(x);
  ASSERT_TRUE(p.Start());
  ASSERT_FALSE(p.MainWindow().empty()) << p.session.player.Stderr();
  const std::vector<pid_t> children = children_of(p.session.player.pid());
  x.Stop();
  EXPECT_EQ(p.session.Wait(30000), 1) << p.session.player.Stderr();
  EXPECT_NE(p.session.player.Stderr().find("mirl: the connection to the display was lost"), std::string::npos)
      << p.session.player.Stderr();
  for (pid_t child : children) EXPECT_TRUE(eventually([child] { return process_gone(child); }, 5000)) << child;
}

TEST(XSession, KeysFromTheKeyboardPlayATitleWhoseJapaneseNameIsDrawnInItsGlyphs) {
  XDisplay x;
  SKIP_WITHOUT_X(x);
  XPlayer p(x);
  p.session.setup.WriteDemoTitleList("mirl.xml", kJapaneseName);
  ASSERT_TRUE(p.Start());
  const std::string window = p.MainWindow();
  ASSERT_FALSE(window.empty()) << p.session.player.Stderr();

  // The title list after start-up: the root lists the maker.
  ASSERT_TRUE(p.ShowsSoon(window, "capcom", 0)) << p.session.player.Stderr();
  // Into "capcom", then "cps1": the selector lists the game by its name.
  ASSERT_TRUE(x.Keys(window, "Down Return Down Return"));
  EXPECT_TRUE(p.ShowsSoon(window, kJapaneseName932, 0));
  // Drawn in its glyphs: none of its characters is drawn as the face's
  // missing-glyph box (a code point no face has).
  const std::vector<bool> box = drawn_mask("\xEF\xBF\xBF");  // U+FFFF
  ASSERT_FALSE(box.empty());
  for (const char* ch : {"デ", "モ", "音", "楽"}) EXPECT_NE(drawn_mask(ch), box) << ch;

  // Return opens the game, Down and Return play its tone.
  ASSERT_TRUE(x.Keys(window, "Return Down Return"));
  EXPECT_TRUE(p.ShowsSoon(window, std::string(kJapaneseName932) + " :: Tone", 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_NEAR(p.session.HeardFrequency(), mirl_test::kDemoToneHz, 2.0) << p.session.player.Stderr();
}

TEST(XSession, ATwoTimesWindowStaysOnTheScreen) {
  // startup_screen_size 2 asks for a client area of 1600 x 1200 below the
  // menu bar. On a screen that holds it, it keeps that size; on a smaller
  // one it is shrunk to the screen in the same shape and lies on it.
  struct Case {
    int screen_w, screen_h;
    bool fits;
  };
  for (const Case c : {Case{1920, 1440, true}, Case{1024, 768, false}}) {
    XDisplay x;
    const std::string missing = XDisplay::MissingTools();
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed (setup.sh)";
    ASSERT_TRUE(x.Start(c.screen_w, c.screen_h));
    XPlayer p(x);
    p.session.setup.Config("startup_screen_size", "2");
    ASSERT_TRUE(p.Start());
    const std::string window = p.MainWindow();
    ASSERT_FALSE(window.empty()) << p.session.player.Stderr();
    int wx = 0, wy = 0, w = 0, h = 0;
    ASSERT_TRUE(eventually([&] { return x.Geometry(window, &wx, &wy, &w, &h) && w > 800; }, 10000))
        << c.screen_w << ": " << w << " x " << h;
    if (c.fits) {
      EXPECT_EQ(w, 1600);
      EXPECT_GT(h, 1200);
    } else {
      EXPECT_LE(w, c.screen_w);
      EXPECT_LE(h, c.screen_h);
      EXPECT_GE(wx, 0);
      EXPECT_GE(wy, 0);
      EXPECT_LE(wx + w, c.screen_w);
      EXPECT_LE(wy + h, c.screen_h);
      EXPECT_LT(w, 1600);
      EXPECT_NEAR(w * 3.0 / 4, h, 40);  // 4:3, and the menu bar above
    }
  }
}

// A screenshot as ARGB pixels, for looking at parts of it.
struct Shot {
  explicit Shot(const std::string& bmp) {
    if (SDL_Surface* loaded = SDL_LoadBMP(bmp.c_str())) {
      surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(loaded);
    }
  }
  ~Shot() {
    if (surface) SDL_FreeSurface(surface);
  }
  Shot(const Shot&) = delete;
  Shot& operator=(const Shot&) = delete;
  bool ok() const { return surface != nullptr; }
  uint32_t at(int x, int y) const {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch)[x] &
           0xFFFFFF;
  }
  // The pixels of the rectangle, row by row.
  std::vector<uint32_t> area(int x0, int y0, int x1, int y1) const {
    std::vector<uint32_t> out;
    for (int y = y0; y < y1 && y < surface->h; ++y)
      for (int x = x0; x < x1 && x < surface->w; ++x) out.push_back(at(x, y));
    return out;
  }
  SDL_Surface* surface = nullptr;
};

// Where an open menu of the bar shows, below "System" (window coordinates).
constexpr int kMenuX0 = 50, kMenuY0 = 25, kMenuX1 = 240, kMenuY1 = 120;

// Esc that closes an open menu closes it and does nothing else: the title
// list stays in the folder it showed. With no menu open, Esc goes up a
// folder as before.
TEST(XSession, EscThatClosesAMenuDoesNothingElse) {
  XDisplay x;
  SKIP_WITHOUT_X(x);
  XPlayer p(x);
  ASSERT_TRUE(p.Start());
  const std::string window = p.MainWindow();
  ASSERT_FALSE(window.empty()) << p.session.player.Stderr();
  ASSERT_TRUE(p.ShowsSoon(window, "capcom", 0)) << p.session.player.Stderr();
  ASSERT_TRUE(x.Keys(window, "Return"));  // into "- all -": the game
  ASSERT_TRUE(p.ShowsSoon(window, mirl_test::kDemoName, 0));
  const std::string shot = p.session.shot_file();
  ASSERT_TRUE(x.Screenshot(window, shot));
  std::vector<uint32_t> closed;
  {
    Shot before(shot);
    ASSERT_TRUE(before.ok());
    closed = before.area(kMenuX0, kMenuY0, kMenuX1, kMenuY1);
  }
  auto menu_area = [&] {
    Shot now(shot);
    return now.ok() ? now.area(kMenuX0, kMenuY0, kMenuX1, kMenuY1) : std::vector<uint32_t>{};
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The "System" menu opened with the mouse, as a user opens it.
    ASSERT_TRUE(x.Run("xdotool mousemove --window " + window + " 75 10 click 1"));
    ASSERT_TRUE(eventually([&] { return x.Screenshot(window, shot) && menu_area() != closed; }, 10000))
        << "the menu did not open";
    ASSERT_TRUE(x.Run("xdotool mousemove --window " + window + " 700 500"));
    ASSERT_TRUE(x.Keys(window, "Escape"));
    EXPECT_TRUE(eventually([&] { return x.Screenshot(window, shot) && menu_area() == closed; }, 10000))
        << "Esc did not close the menu";
    // Still in the folder: the game is listed, the maker's folder is not.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(x.Screenshot(window, shot));
    EXPECT_TRUE(p.session.Shows(mirl_test::kDemoName, 0));
    EXPECT_FALSE(p.session.Shows("capcom", 0));
  }
  ASSERT_TRUE(x.Keys(window, "Escape"));
  EXPECT_TRUE(p.ShowsSoon(window, "capcom", 0)) << "Esc with no menu open no longer goes up";
}

// In dark mode the skin selector's list is drawn on the dialog's dark
// brush (0x383838) with light text, not white on white; the screenshot is
// kept beside the build for a look.
TEST(XSession, TheSkinListIsReadableInDarkMode) {
  XDisplay x;
  SKIP_WITHOUT_X(x);
  XPlayer p(x);
  p.session.setup.temp.mkdir("config");
  std::vector<std::string> env = x.PlayerEnv();
  for (const std::string& e : {std::string("GTK_THEME=Adwaita:dark"),
                               std::string("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"),
                               "XDG_CONFIG_HOME=" + p.session.setup.file("config")})
    env.push_back(e);
  ASSERT_TRUE(p.session.Start("", 0, env));
  const std::string window = p.MainWindow();
  ASSERT_FALSE(window.empty()) << p.session.player.Stderr();
  ASSERT_TRUE(p.ShowsSoon(window, "capcom", 0)) << p.session.player.Stderr();
  ASSERT_TRUE(x.Run("xdotool mousemove --window " + window + " 700 550"));
  ASSERT_TRUE(x.Keys(window, "ctrl+k"));
  // The dialog (260 x 220) stands in the middle of the client area, below
  // the menu bar; its list fills it above the buttons.
  const std::string shot = p.session.shot_file();
  auto list_dark = [&] {
    Shot s(shot);
    if (!s.ok()) return false;
    const int cx = s.surface->w / 2, cy = (s.surface->h + 19) / 2;
    int brush = 0, light = 0, total = 0;
    for (uint32_t c : s.area(cx - 115, cy - 88, cx + 115, cy + 55)) {
      ++total;
      brush += c == 0x383838;
      light += ((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0xC0 && (c & 0xFF) > 0xC0;
    }
    // Mostly the brush, with the entry's text in light pixels (and no
    // light field behind it).
    return brush > total / 2 && light > 20 && light < total / 10;
  };
  EXPECT_TRUE(eventually([&] { return x.Screenshot(window, shot) && list_dark(); }, 15000))
      << "the skin list is not dark with light text";
  std::filesystem::copy_file(shot, std::string(MIRL_BINARY_DIR) + "/mirl_dark_skin_list.bmp",
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
