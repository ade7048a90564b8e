/*
 * Drives a real SDL window with hand-made events and compares the handler calls they cause, in
 * order, with a recorded log. Input tests pass events straight to dispatch(), while the tests of
 * closing and posted work go through run(), the window's loop. Drawing is checked by reading
 * pixels back from the renderer. Client coordinates and sizes leave out the menu bar, so the tests
 * add menu_height() wherever they deal with the whole window.
 */
#include "platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the window tells its handler.
struct Recorder : plat::WindowHandler {
  // Painting adds no entry, so a redraw cannot disturb the expected order.
  std::vector<std::string> log;
  bool allow_close = true;
  void OnKeyDown(int vk) override { log.push_back("down " + std::to_string(vk)); }
  void OnKeyUp(int vk) override { log.push_back("up " + std::to_string(vk)); }
  void OnChar(unsigned ch) override { log.push_back("char " + std::to_string(ch)); }
  void OnMouse(plat::MouseEvent ev, int x, int y) override {
    log.push_back("mouse " + std::to_string(static_cast<int>(ev)) + " " + std::to_string(x) + "," +
                  std::to_string(y));
  }
  void OnWheel(int delta) override { log.push_back("wheel " + std::to_string(delta)); }
  void OnFocus(bool gained) override { log.push_back(gained ? "focus" : "blur"); }
  void OnDropFile(const std::string& path) override { log.push_back("drop " + path); }
  bool OnAppCommand(plat::AppCommand cmd) override {
    log.push_back("app " + std::to_string(static_cast<int>(cmd)));
    return true;
  }
  void OnCommand(int id) override { log.push_back("cmd " + std::to_string(id)); }
  void OnPaint(SDL_Renderer* r, const plat::Rect& client) override {
    // Solid red is what the drawing test looks for to tell the client area from the menu bar.
    SDL_SetRenderDrawColor(r, 255, 0, 0, 255);
    SDL_Rect all{0, 0, client.w, client.h};
    SDL_RenderFillRect(r, &all);
  }
  bool OnClose() override {
    log.push_back("close");
    return allow_close;
  }
  void OnDestroy() override { log.push_back("destroy"); }
};

SDL_Event key(SDL_EventType type, SDL_Keycode sym, uint16_t mod = 0) {
  SDL_Event ev{};
  ev.type = type;
  ev.key.keysym.sym = sym;
  ev.key.keysym.mod = mod;
  return ev;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.create("test", 800, 600, &rec));
    // Ctrl+R runs 33001 and Alt+Return runs 33000; the first flag stands for Ctrl and the second
    // for Alt.
    window.set_accelerators({{'R', true, false, false, 33001}, {plat::vk::kReturn, false, true, false, 33000}});
  }
  Recorder rec;
  // Declared after rec so that it is destroyed first, while the handler given to it still exists.
  plat::Window window;
};

TEST(VirtualKeys, SdlKeysMapToWindowsCodes) {
  struct {
    SDL_Keycode sdl;
    int vk;
  } cases[] = {{SDLK_a, 'A'}, {SDLK_z, 'Z'}, {SDLK_0, '0'}, {SDLK_RETURN, 13}, {SDLK_LCTRL, 17},
               {SDLK_INSERT, 45}, {SDLK_UP, 38}, {SDLK_DOWN, 40}, {SDLK_F1, 112}, {SDLK_F12, 123},
               {SDLK_KP_0, 96}, {SDLK_KP_9, 105}, {SDLK_ESCAPE, 27}, {SDLK_PAGEDOWN, 34},
               {SDLK_CAPSLOCK, 0}};
  for (auto& c : cases) EXPECT_EQ(plat::vk_from_sdl_key(c.sdl), c.vk) << c.sdl;
}

TEST_F(WindowTest, KeysBecomeKeyAndCharacterCalls) {
  window.dispatch(key(SDL_KEYDOWN, SDLK_p));
  window.dispatch(key(SDL_KEYUP, SDLK_p));
  window.dispatch(key(SDL_KEYDOWN, SDLK_RETURN));
  window.dispatch(key(SDL_KEYDOWN, SDLK_a, KMOD_LALT));  // system key: not seen
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "a\xC3\xA9", sizeof text.text.text);  // "a", U+00E9
  window.dispatch(text);
  // The P key gives no character, since that would arrive as a separate text event, but Return
  // supplies its own 13. The text is decoded from UTF-8: C3 A9 becomes 3 * 64 + 41 = 233.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"down 80", "up 80", "down 13", "char 13", "char 97", "char 233"}));
}

TEST_F(WindowTest, AcceleratorsRunCommandsInsteadOfKeys) {
  window.dispatch(key(SDL_KEYDOWN, SDLK_r, KMOD_LCTRL));
  window.dispatch(key(SDL_KEYDOWN, SDLK_RETURN, KMOD_RALT));
  window.dispatch(key(SDL_KEYDOWN, SDLK_r, KMOD_LCTRL | KMOD_LSHIFT));  // not an accelerator
  // The extra Shift prevents a match, so the key goes through as 82 with its control character, 82
  // - 64 = 18.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"cmd 33001", "cmd 33000", "down 82", "char 18"}));
}

TEST_F(WindowTest, MouseIsInClientCoordinatesBelowTheMenuBar) {
  SDL_Event ev{};
  ev.type = SDL_MOUSEBUTTONDOWN;
  ev.button.button = SDL_BUTTON_LEFT;
  ev.button.clicks = 1;
  ev.button.x = 100;
  ev.button.y = window.menu_height() + 10;
  window.dispatch(ev);
  ev.button.clicks = 2;
  window.dispatch(ev);
  ev.button.button = SDL_BUTTON_RIGHT;
  ev.button.clicks = 1;
  window.dispatch(ev);
  ev.button.y = 2;  // on the menu bar
  window.dispatch(ev);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -1;
  window.dispatch(wheel);
  // A y of menu height + 10 arrives as 10, and the press at y = 2 gives no call. The second click
  // of a pair is reported as event 1 instead of 0, and one wheel step down becomes -120.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"mouse 0 100,10", "mouse 1 100,10", "mouse 2 100,10",
                                               "wheel -120"}));
}

TEST_F(WindowTest, OnlyTheFirstDroppedFileIsOpenedAndOnlyWhenAccepted) {
  auto drop = [&](SDL_EventType type, const char* file) {
    SDL_Event ev{};
    ev.type = type;
    // In SDL 2 the receiver frees the name with SDL_free, so a string literal cannot be passed
    // directly.
    ev.drop.file = file ? SDL_strdup(file) : nullptr;
    window.dispatch(ev);
  };
  drop(SDL_DROPBEGIN, nullptr);
  drop(SDL_DROPFILE, "/a.nsf");
  drop(SDL_DROPCOMPLETE, nullptr);
  window.accept_drops(true);
  drop(SDL_DROPBEGIN, nullptr);
  drop(SDL_DROPFILE, "/b.nsf");
  drop(SDL_DROPFILE, "/c.nsf");
  drop(SDL_DROPCOMPLETE, nullptr);
  // /a.nsf came before drops were accepted, and /c.nsf was second in its batch.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"drop /b.nsf"}));
}

TEST_F(WindowTest, FocusMediaKeysAndClose) {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  window.dispatch(ev);
  window.dispatch(key(SDL_KEYDOWN, SDLK_AUDIONEXT));
  rec.allow_close = false;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  window.dispatch(quit);
  EXPECT_EQ(window.run(50), 0);  // the forced quit ends the loop even when refused
  // The dispatched quit and the forced one each ask the handler, hence two "close" entries;
  // "destroy" follows only the second.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"blur", "app 11", "close", "close", "destroy"}));
}

TEST_F(WindowTest, RunEndsWhenTheCloseIsAccepted) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(window.run(10000), 0);
  // Just the last entry is compared, as the desktop may send focus events of its own while the
  // loop runs.
  EXPECT_EQ(rec.log.back(), "destroy");
}

TEST_F(WindowTest, ClientAreaIsDrawnBelowTheMenuBarAndKeepsItsSize) {
  window.set_menu({{"&File", {{"E&xit", "", 57665, {}, false}}}});
  window.render();
  int w = 0, h = 0;
  SDL_GetWindowSize(window.sdl_window(), &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600 + window.menu_height());
  auto pixel = [&](int x, int y) {
    // Draws again before each read, since SDL does not promise to keep the back buffer once it has
    // been presented.
    window.render(false);
    uint32_t p = 0;
    SDL_Rect r{x, y, 1, 1};
    SDL_RenderReadPixels(window.renderer(), &r, SDL_PIXELFORMAT_ARGB8888, &p, 4);
    return p & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(400, window.menu_height() + 300), 0xFF0000u);  // the client area
  EXPECT_NE(pixel(400, window.menu_height() / 2), 0xFF0000u);     // the menu bar
  window.set_client_size(1600, 1200);
  SDL_GetWindowSize(window.sdl_window(), &w, &h);
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(h, 1200 + window.menu_height());
}

TEST_F(WindowTest, PostedWorkRunsOnTheLoop) {
  int ran = 0;
  window.post([&] {
    ++ran;
    // Ends the loop from within the posted work, so run() need not reach its limit.
    window.quit();
  });
  EXPECT_EQ(window.run(10000), 0);
  EXPECT_EQ(ran, 1);
}

}  // namespace
