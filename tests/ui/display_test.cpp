// The SDL back ends drawn headless and read back pixel by pixel.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/ui/display_fixture.h"
#include "ui/sdl_display.h"

namespace {

using uitest::DisplayTest;
using uitest::SkinDir;

constexpr uint32_t kBackLeft = 0x204060, kBackTopRight = 0x603010;

std::unique_ptr<ssSdlDisplay> make(int kind) {
  switch (kind) {
    case 0: return std::make_unique<ssDDraw>();
    case 2: return std::make_unique<ssD2D>();
    case 3: return std::make_unique<ssD2D11>(96);
    default: return std::make_unique<ssDGraphic>();
  }
}

class BackEnds : public DisplayTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    skin_.write_all();
    d_ = make(GetParam());
    ASSERT_TRUE(d_->Init(&window_, 800, 600, skin_.dir(), "", 16));
    // Colours as 0x00BBGGRR: cursor red, level on green, level off blue,
    // title white, selector yellow.
    d_->SetColors(0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x00FFFF);
  }
  void back() {
    const ssRect whole{0, 0, 800, 600};
    d_->DrawImage(ssDirectX::kBack, 0, 0, &whole);
  }
  SkinDir skin_;
  std::unique_ptr<ssSdlDisplay> d_;
};

TEST_P(BackEnds, SkinImagesLandAtTheirPlace) {
  scene(*d_, [&] {
    back();
    const ssRect green{32, 0, 40, 8};  // the right half of "base" is green
    d_->DrawImage(ssDirectX::kBase, 100, 100, &green);
  });
  EXPECT_EQ(pixel(*d_, 10, 10), kBackLeft);
  EXPECT_EQ(pixel(*d_, 500, 100), kBackTopRight);
  EXPECT_EQ(pixel(*d_, 100, 100), 0x00FF00);
  EXPECT_EQ(pixel(*d_, 107, 107), 0x00FF00);
  EXPECT_EQ(pixel(*d_, 108, 100), kBackLeft);  // beside it: the background
}

TEST_P(BackEnds, CharacterCodesPickTheirFontCell) {
  scene(*d_, [&] {
    back();
    d_->DrawChar(200, 200, 'A', -1);
    d_->DrawChar(220, 200, 0xB1, -1);  // half-width katakana a
    d_->DrawChar(240, 200, 31, -1);    // below the font: nothing
    d_->DrawString(260, 200, "AB");
    d_->DrawString(300, 200, "");
  });
  EXPECT_EQ(pixel(*d_, 200, 200), SkinDir::cell_colour('A'));
  EXPECT_EQ(pixel(*d_, 204, 207), SkinDir::cell_colour('A'));
  EXPECT_EQ(pixel(*d_, 220, 200), SkinDir::cell_colour(0xB1));
  EXPECT_EQ(pixel(*d_, 240, 200), kBackLeft);
  EXPECT_EQ(pixel(*d_, 260, 200), SkinDir::cell_colour('A'));
  EXPECT_EQ(pixel(*d_, 266, 200), SkinDir::cell_colour('B'));  // 6 pixels on
  EXPECT_EQ(pixel(*d_, 300, 200), kBackLeft);
}

TEST_P(BackEnds, FillRectUsesTheColourOfEachKind) {
  const struct {
    int kind;
    int64_t expected;
  } cases[] = {{0, kBackLeft}, {1, kBackLeft}, {2, 0xFF0000}, {3, 0x00FF00}, {4, 0x0000FF}, {5, kBackLeft}};
  scene(*d_, [&] {
    back();
    for (const auto& c : cases) d_->FillRect(ssRect{10 + c.kind * 20, 400, 20 + c.kind * 20, 410}, c.kind);
  });
  for (const auto& c : cases) EXPECT_EQ(pixel(*d_, 15 + c.kind * 20, 405), c.expected) << "kind " << c.kind;
}

TEST_P(BackEnds, TextStaysInsideItsClipRectangle) {
  const char text[] = "WWWWWWWWWWWWWWWW";
  int w = 0, h = 0;
  d_->MeasureText(text, 16, &w, &h);
  EXPECT_GT(w, 40);
  EXPECT_GT(h, 8);
  const ssRect clip{100, 300, 120, 300 + h};
  scene(*d_, [&] {
    back();
    d_->DrawText(100, 300, text, 16, ssDirectX::kTitleText, &clip);
  });
  int inside = 0, outside = 0;
  for (int y = 300; y < 300 + h; ++y) {
    for (int x = 100; x < 120; ++x) inside += pixel(*d_, x, y) != kBackLeft;
    for (int x = 120; x < 100 + w; ++x) outside += pixel(*d_, x, y) != kBackLeft;
  }
  EXPECT_GT(inside, 10);
  EXPECT_EQ(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BackEnds, ::testing::Values(0, 1, 2, 3));

TEST_F(DisplayTest, MissingRequiredImageFailsInitAndMissingFont2OnlyClearsHighlighting) {
  for (int missing = 0; missing < ssDirectX::kImageCount; ++missing) {
    SkinDir skin;
    skin.write_all();
    std::filesystem::remove(skin.file(std::string(ssDirectX::kImageNames[missing]) + ".bmp"));
    for (int kind : {0, 1, 2, 3}) {
      auto d = make(kind);
      const bool ok = d->Init(&window_, 800, 600, skin.dir(), "", 16);
      EXPECT_EQ(ok, missing == ssDirectX::kFont2) << "missing " << missing << " kind " << kind;
      if (ok) {
        EXPECT_FALSE(d->HasSecondFont());
      }
    }
  }
}

TEST_F(DisplayTest, BlitDeviceReadsBmpOnly) {
  SkinDir png_only;
  for (int i = 0; i < ssDirectX::kImageCount; ++i) {
    const std::string name = std::string(ssDirectX::kImageNames[i]) + ".png";
    std::filesystem::copy_file(std::string(MIRL_SKIN_DIR) + "/" + name, png_only.file(name));
  }
  EXPECT_FALSE(ssDDraw().Init(&window_, 800, 600, png_only.dir(), "", 16));
  ssDGraphic sprites;
  EXPECT_TRUE(sprites.Init(&window_, 800, 600, png_only.dir(), "", 16));
  EXPECT_TRUE(sprites.HasSecondFont());
}

TEST_F(DisplayTest, HighlightDrawsTheSecondFontOnlyWhenTransparentAndHighlighting) {
  SkinDir skin;
  skin.write_all();
  const struct {
    bool transparent, highlight;
    int alpha;
    bool second;
  } cases[] = {{true, true, 255, true}, {true, true, -1, false}, {true, true, 0, false},
               {false, true, 255, false}, {true, false, 255, false}};
  for (const auto& c : cases) {
    ssD2D d;
    ASSERT_TRUE(d.Init(&window_, 800, 600, skin.dir(), "", 16));
    d.SetTransparent(c.transparent);
    d.SetHighlight(c.highlight);
    scene(d, [&] { d.DrawChar(50, 50, 'A', c.alpha); });
    EXPECT_EQ(pixel(d, 51, 51), c.second ? 0xFFFF00 : SkinDir::cell_colour('A'))
        << c.transparent << c.highlight << c.alpha;
  }
}

TEST_F(DisplayTest, ZoomedWindowShowsEachLogicalPixelTwice) {
  SkinDir skin;
  skin.write_all();
  ssDGraphic d;
  ASSERT_TRUE(d.Init(&window_, 800, 600, skin.dir(), "", 16));
  scene(d, [&] {
    const ssRect whole{0, 0, 800, 600};
    d.DrawImage(ssDirectX::kBack, 0, 0, &whole);
  });
  SDL_Renderer* r = window_.renderer();
  SDL_Texture* out = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1600, 1200);
  ASSERT_NE(out, nullptr);
  SDL_SetRenderTarget(r, out);
  EXPECT_TRUE(d.Present());
  auto at = [&](int x, int y) {
    uint32_t p = 0;
    SDL_Rect rc{x, y, 1, 1};
    SDL_RenderReadPixels(r, &rc, SDL_PIXELFORMAT_ARGB8888, &p, 4);
    return p & 0xFFFFFF;
  };
  EXPECT_EQ(at(799, 10), kBackLeft);        // logical 399
  EXPECT_EQ(at(800, 10), kBackTopRight);    // logical 400
  EXPECT_EQ(at(1000, 598), kBackTopRight);  // logical (500, 299)
  EXPECT_EQ(at(1000, 600), 0x105030u);      // logical (500, 300)
  SDL_SetRenderTarget(r, nullptr);
  SDL_DestroyTexture(out);
}

// The box around the light pixels (every channel at least 0x80: white text
// over the skin's dark back) in a rectangle of the logical screen's surface;
// empty when there are none.
SDL_Rect light_box(ssSdlDisplay& d, int left, int top, int right, int bottom) {
  SDL_Surface* s = d.surface().read_all();
  int x0 = right, y0 = bottom, x1 = left - 1, y1 = top - 1;
  for (int y = top; s && y < bottom && y < s->h; ++y)
    for (int x = left; x < right && x < s->w; ++x) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
      const uint32_t p = row[x];
      if (((p >> 16) & 0xFF) < 0x80 || ((p >> 8) & 0xFF) < 0x80 || (p & 0xFF) < 0x80) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  if (s) SDL_FreeSurface(s);
  return x1 < x0 ? SDL_Rect{} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TEST_F(DisplayTest, Direct2D11LikeDeviceDrawsTwiceTheSizeAtZoomTwo) {
  SkinDir skin;
  skin.write_all();
  ssD2D11 d(96);
  ASSERT_TRUE(d.Init(&window_, 800, 600, skin.dir(), "", 16));
  d.SetColors(0, 0, 0, 0xFFFFFF, 0);
  auto draw = [&] {
    scene(d, [&] {
      const ssRect whole{0, 0, 800, 600};
      d.DrawImage(ssDirectX::kBack, 0, 0, &whole);
      d.DrawChar(10, 10, 'A', -1);
      d.DrawText(100, 100, "Mirl", 4, ssDirectX::kTitleText, nullptr);
    });
  };
  draw();
  const SDL_Rect text_1x = light_box(d, 100, 100, 200, 130);
  ASSERT_GT(text_1x.w, 0);

  // As the screen switches to 2x: zoom, images and colours again.
  d.SetZoom(2);
  d.ReloadImages();
  d.SetColors(0, 0, 0, 0xFFFFFF, 0);
  draw();
  ASSERT_EQ(d.surface().width(), 1600);
  ASSERT_EQ(d.surface().height(), 1200);
  // Images nearest-neighbour: logical pixel 399 covers 798 and 799, 400
  // covers 800 and 801, with nothing between them.
  EXPECT_EQ(pixel(d, 799, 20), kBackLeft);
  EXPECT_EQ(pixel(d, 800, 20), kBackTopRight);
  // The font cell of 'A' (6 x 8, its right column black) at (10, 10): 12 x
  // 16 pixels, the black column two wide.
  EXPECT_EQ(pixel(d, 20, 20), SkinDir::cell_colour('A'));
  EXPECT_EQ(pixel(d, 29, 35), SkinDir::cell_colour('A'));
  EXPECT_EQ(pixel(d, 30, 20), 0);
  EXPECT_EQ(pixel(d, 31, 35), 0);
  EXPECT_EQ(pixel(d, 32, 20), kBackLeft);
  EXPECT_EQ(pixel(d, 20, 36), kBackLeft);
  // Text from a face of twice the size, at twice the place.
  const SDL_Rect text_2x = light_box(d, 200, 200, 400, 260);
  EXPECT_NEAR(text_2x.w, 2 * text_1x.w, text_1x.w / 4 + 1);
  EXPECT_NEAR(text_2x.h, 2 * text_1x.h, text_1x.h / 4 + 1);
  EXPECT_NEAR(text_2x.x, 2 * text_1x.x, 3);

  // Back to 1x.
  d.SetZoom(1);
  d.ReloadImages();
  draw();
  EXPECT_EQ(d.surface().width(), 800);
  const SDL_Rect again = light_box(d, 100, 100, 200, 130);
  EXPECT_EQ(again.w, text_1x.w);
  EXPECT_EQ(again.h, text_1x.h);
}

TEST_F(DisplayTest, Direct2DLikeDeviceKeepsItsTargetAndIsStretchedFiltered) {
  SkinDir skin;
  skin.write_all();
  ssD2D d;
  ASSERT_TRUE(d.Init(&window_, 800, 600, skin.dir(), "", 16));
  d.SetZoom(2);  // it has no zoom
  d.ReloadImages();
  SDL_Renderer* r = window_.renderer();
  SDL_Texture* out = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1600, 1200);
  ASSERT_NE(out, nullptr);
  // A larger window: the 800 x 600 target is presented onto it.
  SDL_SetRenderTarget(r, out);
  scene(d, [&] {
    const ssRect whole{0, 0, 800, 600};
    d.DrawImage(ssDirectX::kBack, 0, 0, &whole);
  });
  EXPECT_EQ(d.surface().width(), 800);
  uint32_t edge[2] = {};
  SDL_Rect rc{799, 20, 2, 1};
  SDL_RenderReadPixels(r, &rc, SDL_PIXELFORMAT_ARGB8888, edge, 8);
  SDL_SetRenderTarget(r, nullptr);
  SDL_DestroyTexture(out);
  // Linear filtering blends the two colours at the edge.
  for (uint32_t p : edge) {
    EXPECT_NE(p & 0xFFFFFF, kBackLeft);
    EXPECT_NE(p & 0xFFFFFF, kBackTopRight);
  }
}

TEST_F(DisplayTest, ImagePathTooLongToReadFailsInitExceptForTheSpriteDevice) {
  // Folder and file name together longer than 255 characters: not read. The
  // sprite device counts such an image as loaded (and draws nothing); the
  // others fail as for a missing image.
  SkinDir parent;
  const std::string deep = parent.file(std::string(250 - parent.dir().size() % 50, 'd'));
  std::filesystem::create_directories(deep);
  ASSERT_GT(deep.size() + std::string("/back.png").size(), ssDirectX::kMaxImagePath);
  for (const std::string name : {"back", "base", "font", "kbd", "pan", "spe", "lcd", "font2"})
    std::filesystem::copy_file(std::string(MIRL_SKIN_DIR) + "/" + name + ".bmp", deep + "/" + name + ".bmp");
  for (int kind : {0, 1, 2, 3}) {
    auto d = make(kind);
    EXPECT_EQ(d->Init(&window_, 800, 600, deep, "", 16), kind == 1) << "kind " << kind;
  }
}

TEST(Placement, LetterboxAndStretchMapBothWays) {
  const plat::Placement box = plat::place_letterboxed(800, 600, 1920, 1080);
  EXPECT_DOUBLE_EQ(box.scale_x, 1.8);
  EXPECT_DOUBLE_EQ(box.off_x, 240);
  EXPECT_DOUBLE_EQ(box.off_y, 0);
  const struct {
    int x, y, lx, ly;
  } points[] = {{240, 0, 0, 0}, {1680, 1080, 800, 600}, {960, 540, 400, 300}, {0, 0, -133, 0}};
  for (const auto& p : points) {
    int lx = 0, ly = 0;
    box.to_logical(p.x, p.y, &lx, &ly);
    EXPECT_EQ(lx, p.lx);
    EXPECT_EQ(ly, p.ly);
  }
  int x = 0, y = 0;
  box.to_output(400, 300, &x, &y);
  EXPECT_EQ(x, 960);
  EXPECT_EQ(y, 540);
  const plat::Placement two = plat::place_stretched(800, 600, 1600, 1200);
  two.to_logical(1001, 601, &x, &y);
  EXPECT_EQ(x, 501);  // 500.5 rounds away from zero
  EXPECT_EQ(y, 301);
  EXPECT_EQ(plat::place_letterboxed(800, 600, 1024, 1024).off_y, (1024 - 768) / 2.0);
}

TEST_F(DisplayTest, FullScreenMouseIsMappedBackOntoTheLogicalScreen) {
  SkinDir skin;
  skin.write_all();
  ssD2D11 d(96);
  ASSERT_TRUE(d.Init(&window_, 800, 600, skin.dir(), "", 16));
  int lx = 0, ly = 0;
  d.MapClientPoint(1234, 567, &lx, &ly);  // in a window: unchanged at any zoom
  EXPECT_EQ(lx, 1234);
  EXPECT_EQ(ly, 567);
  ASSERT_TRUE(d.ToggleFullScreen());
  ASSERT_TRUE(d.IsFullScreen());
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(window_.renderer(), &w, &h);
  const plat::Placement p = plat::place_letterboxed(800, 600, w, h);
  const struct {
    int x, y;
  } logical[] = {{0, 0}, {400, 300}, {799, 599}};
  for (const auto& q : logical) {
    int ox = 0, oy = 0;
    p.to_output(q.x, q.y, &ox, &oy);
    d.MapClientPoint(ox, oy, &lx, &ly);
    // Output pixels are whole: a border of a half pixel or a scale below 1
    // can move a point by one.
    const int slack = 1;
    EXPECT_NEAR(lx, q.x, slack) << w << "x" << h;
    EXPECT_NEAR(ly, q.y, slack) << w << "x" << h;
  }
  EXPECT_TRUE(d.ToggleFullScreen());
  EXPECT_FALSE(d.IsFullScreen());
}

TEST_F(DisplayTest, LostDeviceIsRepairedThroughPresentOrTakeDeviceLost) {
  SkinDir skin;
  skin.write_all();
  ssDGraphic sprites;
  ssD2D blend;
  ASSERT_TRUE(sprites.Init(&window_, 800, 600, skin.dir(), "", 16));
  ASSERT_TRUE(blend.Init(&window_, 800, 600, skin.dir(), "", 16));
  SDL_Event ev{};
  ev.type = SDL_RENDER_TARGETS_RESET;
  SDL_PushEvent(&ev);
  // The sprite device rebuilds in Present and asks for one full redraw.
  EXPECT_FALSE(sprites.TakeDeviceLost());
  EXPECT_FALSE(sprites.Present());
  EXPECT_TRUE(sprites.Present());
  EXPECT_TRUE(sprites.IsReady());
  // The blending device reports it once after the scene that found it.
  scene(blend, [] {});
  EXPECT_TRUE(blend.TakeDeviceLost());
  EXPECT_FALSE(blend.TakeDeviceLost());
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace
