// A headless window and a skin folder written by the test.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/window.h"
#include "ui/sdl_display.h"

namespace uitest {

namespace fs = std::filesystem;

// Writes a w x h 24-bit BMP whose pixel (x, y) is colour(x, y) (0xRRGGBB).
template <typename F>
void write_bmp(const std::string& path, int w, int h, F colour) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = colour(x, y);
      uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 3;
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
    }
  SDL_SaveBMP(s, path.c_str());
  SDL_FreeSurface(s);
}

// A skin of solid-colour images with a recognisable font: every cell is
// filled with a colour made from its code, except a one-pixel black border
// column at the cell's right.
class SkinDir {
 public:
  SkinDir() {
    dir_ = fs::temp_directory_path() / ("mirl_ui_skin_" + std::to_string(::getpid()) + "_" +
                                        std::to_string(counter()++));
    fs::create_directories(dir_);
  }
  ~SkinDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::string dir() const { return dir_.string(); }
  static uint32_t cell_colour(int code) { return 0x010101u * 0 + ((code & 0xFF) << 16) + 0x0040A0; }
  void write_all(bool with_font2 = true) {
    write_bmp(file("back.bmp"), 800, 600, [](int x, int y) { return x < 400 ? 0x204060u : (y < 300 ? 0x603010u : 0x105030u); });
    write_bmp(file("base.bmp"), 64, 48, [](int x, int) { return x < 32 ? 0xA0A0A0u : 0x00FF00u; });
    write_bmp(file("font.bmp"), 96, 112, [](int x, int y) {
      const int code = 32 + (y / 8) * 16 + x / 6;
      return x % 6 == 5 ? 0u : cell_colour(code);
    });
    write_bmp(file("kbd.bmp"), 35, 168, [](int, int) { return 0xEEEEEEu; });
    write_bmp(file("pan.bmp"), 32, 84, [](int, int) { return 0x3050F0u; });
    write_bmp(file("spe.bmp"), 96, 48, [](int, int) { return 0x30F050u; });
    write_bmp(file("lcd.bmp"), 60, 8, [](int, int) { return 0x80FF80u; });
    if (with_font2) write_bmp(file("font2.bmp"), 96, 112, [](int, int) { return 0xFFFF00u; });
  }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

// A hidden offscreen window whose renderer the back ends draw with.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(window_.create("test", 800, 600, nullptr)); }
  void TearDown() override { window_.destroy(); }

  static uint32_t key(int kind) { return static_cast<uint32_t>(kind); }
  // Draws with fn inside a scene on the logical screen.
  template <typename F>
  void scene(ssSdlDisplay& d, F fn) {
    ASSERT_TRUE(d.BeginScene());
    d.BeginSprites();
    fn();
    d.EndSprites();
    // EndScene presents for some kinds: give them the window as target.
    d.EndScene();
  }
  int64_t pixel(ssSdlDisplay& d, int x, int y) { return d.surface().read_pixel(x, y); }

  plat::Window window_;
};

}  // namespace uitest
