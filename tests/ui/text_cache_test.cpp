// Text drawn from kept textures: a string drawn again looks as it did when
// it was first rendered, the kept strings stay within their limits with the
// least recently drawn going first, and a new face or skin drops them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/draw.h"
#include "tests/ui/display_fixture.h"
#include "ui/sdl_display.h"

namespace {

using uitest::DisplayTest;
using uitest::SkinDir;

class TextCache : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (plat::find_font_file("").empty()) GTEST_SKIP() << "fontconfig finds no face";
    ASSERT_TRUE(font_.open("", 16));
    ASSERT_TRUE(surface_.create(window_.renderer(), 240, 40, false));
  }
  void TearDown() override {
    font_.close();
    surface_.destroy();
    DisplayTest::TearDown();
  }
  // The pixels of the text drawn alone on black.
  std::vector<uint32_t> Draw(const std::string& text, uint32_t rgb) {
    SDL_Renderer* r = window_.renderer();
    surface_.begin();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    font_.draw(r, 2, 2, text, rgb, nullptr);
    surface_.end();
    std::vector<uint32_t> pixels;
    SDL_Surface* s = surface_.read_all();
    if (!s) return pixels;
    for (int y = 0; y < s->h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
      pixels.insert(pixels.end(), row, row + s->w);
    }
    SDL_FreeSurface(s);
    return pixels;
  }
  static int Lit(const std::vector<uint32_t>& pixels) {
    int n = 0;
    for (uint32_t p : pixels) n += (p & 0xFFFFFF) != 0;
    return n;
  }

  plat::TextFont font_;
  plat::Surface surface_;
};

TEST_F(TextCache, AStringDrawnAgainLooksTheSameAndIsRenderedOnce) {
  // Latin letters of the chosen face and kana of the fallback in one line.
  for (const std::string text : {"Tone 440Hz", "\xE3\x81\x82\xE3\x81\x84 CPS-1 \xE6\xBC\xA2\xE5\xAD\x97"}) {
    SCOPED_TRACE(text);
    font_.clear_cache();
    const std::vector<uint32_t> first = Draw(text, 0x7178FF);
    EXPECT_GT(Lit(first), 20);
    EXPECT_EQ(font_.cached_strings(), 1u);
    EXPECT_TRUE(font_.is_cached(text, 0x7178FF));
    EXPECT_EQ(Draw(text, 0x7178FF), first);
    EXPECT_EQ(font_.cached_strings(), 1u);
    // Another colour is another string.
    EXPECT_NE(Draw(text, 0x5064C8), first);
    EXPECT_EQ(font_.cached_strings(), 2u);
  }
}

TEST_F(TextCache, TheLeastRecentlyDrawnGoPastTheLimits) {
  font_.set_cache_limits(plat::TextFont::kCacheBytes, 2);
  Draw("one", 0xFFFFFF);
  Draw("two", 0xFFFFFF);
  Draw("one", 0xFFFFFF);  // now the more recent of the two
  Draw("three", 0xFFFFFF);
  EXPECT_EQ(font_.cached_strings(), 2u);
  EXPECT_TRUE(font_.is_cached("one", 0xFFFFFF));
  EXPECT_FALSE(font_.is_cached("two", 0xFFFFFF));
  EXPECT_TRUE(font_.is_cached("three", 0xFFFFFF));
  // A byte limit smaller than one string keeps only the newest.
  const size_t bytes = font_.cached_bytes();
  font_.set_cache_limits(1, plat::TextFont::kCacheStrings);
  EXPECT_EQ(font_.cached_strings(), 1u);
  EXPECT_LT(font_.cached_bytes(), bytes);
  Draw("four", 0xFFFFFF);
  EXPECT_EQ(font_.cached_strings(), 1u);
  EXPECT_TRUE(font_.is_cached("four", 0xFFFFFF));
}

TEST_F(TextCache, AnotherFaceOrRendererDropsTheKeptText) {
  Draw("kept", 0xFFFFFF);
  ASSERT_EQ(font_.cached_strings(), 1u);
  ASSERT_TRUE(font_.open("", 20));
  EXPECT_EQ(font_.cached_strings(), 0u);
  Draw("kept", 0xFFFFFF);
  EXPECT_EQ(font_.cached_strings(), 1u);
  // Textures belong to the renderer that made them.
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 32, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(target, nullptr);
  SDL_Renderer* other = SDL_CreateSoftwareRenderer(target);
  ASSERT_NE(other, nullptr);
  font_.draw(other, 0, 0, "other", 0xFFFFFF, nullptr);
  EXPECT_EQ(font_.cached_strings(), 1u);
  EXPECT_FALSE(font_.is_cached("kept", 0xFFFFFF));
  font_.clear_cache();  // before the renderer goes
  SDL_DestroyRenderer(other);
  SDL_FreeSurface(target);
}

TEST_F(TextCache, ANewSkinDrawsItsTextAnew) {
  SkinDir skin;
  skin.write_all();
  ssDGraphic display;
  ASSERT_TRUE(display.InitOnRenderer(window_.renderer(), 800, 600, skin.dir(), "", 16)) << display.error();
  ASSERT_TRUE(display.BeginScene());
  display.DrawText(10, 10, "title", 5, ssDirectX::kTitleText, nullptr);
  display.EndScene();
  EXPECT_EQ(display.text_font().cached_strings(), 1u);
  display.LoadSkin(skin.dir());
  EXPECT_EQ(display.text_font().cached_strings(), 0u);
}

// A clipped string inside an area being redrawn stays inside both, and the
// area's clip holds for what is drawn after it.
TEST_F(TextCache, ClippedTextKeepsTheAreaClip) {
  SkinDir skin;
  skin.write_all();
  ssDGraphic display;
  ASSERT_TRUE(display.InitOnRenderer(window_.renderer(), 800, 600, skin.dir(), "", 16)) << display.error();
  display.SetColors(0, 0, 0, 0xFFFFFF, 0xFFFFFF);
  ASSERT_TRUE(display.BeginScene());
  const ssRect whole{0, 0, 800, 600};
  display.DrawImage(ssDirectX::kBack, 0, 0, &whole);
  const ssRect area{0, 360, 800, 376};
  display.BeginArea(area);
  const ssRect clip{40, 350, 800, 400};
  display.DrawText(40, 355, "WWWWWWWWWW", 10, ssDirectX::kTitleText, &clip);
  SDL_Rect now{};
  SDL_RenderGetClipRect(window_.renderer(), &now);
  EXPECT_EQ(now.y, 360);
  EXPECT_EQ(now.h, 16);
  display.EndArea();
  display.EndScene();
  // Above the area the background is the skin's (x < 400 is 0x204060);
  // inside it the text shows.
  int inside = 0;
  for (int x = 40; x < 200; ++x) {
    for (int y = 350; y < 360; ++y) ASSERT_EQ(display.surface().read_pixel(x, y), 0x204060) << x << " " << y;
    for (int y = 360; y < 376; ++y) inside += display.surface().read_pixel(x, y) != 0x204060;
  }
  EXPECT_GT(inside, 20);
}

}  // namespace
