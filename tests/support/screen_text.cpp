/*
 * Looks for a text in a screenshot by drawing it again off screen and comparing pixels.
 * glyph_pixels renders the text in software and collects the points that have exactly the text
 * colour; screenshot_shows_text then tries that set of points at each offset of the shot until one
 * fits. Both sides are read as 32-bit pixels with the alpha byte masked off.
 */
#include "tests/support/screen_text.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/settings.h"
#include "ui/sdl_display.h"

namespace mirl_test {

namespace {

struct Point {
  int x, y;
};

// Swaps the lowest and third bytes and keeps the middle one: 0x112233 becomes 0x332211.
uint32_t rgb_of(uint32_t bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); }

uint32_t pixel(const SDL_Surface* s, int x, int y) {
  // The pitch is in bytes and may exceed the row's width in pixels, so the row is found before the
  // cast to 32-bit words.
  const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

// The pixels that the glyphs of text cover fully, drawn at (0, 0).
std::vector<Point> glyph_pixels(const std::string& text, const TextLook& look, uint32_t* rgb) {
  std::vector<Point> points;
  ssSettings settings;
  settings.LoadSkin(look.skin_dir);
  const ssSkinValues& k = settings.skin;
  *rgb = rgb_of(look.kind == ssDirectX::kTitleText ? k.title_foreground : k.select_foreground);

  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = canvas ? SDL_CreateSoftwareRenderer(canvas) : nullptr;
  if (renderer) {
    ssDGraphic display;
    if (display.InitOnRenderer(renderer, 800, 600, look.skin_dir, look.font, look.font_size)) {
      display.SetColors(k.select_cursor, k.level_foreground, k.level_background, k.title_foreground,
                        k.select_foreground);
      if (display.BeginScene()) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        display.DrawText(0, 0, text.data(), static_cast<int>(text.size()), look.kind, nullptr);
        display.EndScene();
      }
      if (SDL_Surface* drawn = display.surface().read_all()) {
        // An exact match leaves out the blended edge pixels, whose colour depends on the
        // background behind them.
        for (int y = 0; y < drawn->h; ++y)
          for (int x = 0; x < drawn->w; ++x)
            if (pixel(drawn, x, y) == *rgb) points.push_back({x, y});
        SDL_FreeSurface(drawn);
      }
    }
    // The renderer draws into canvas, so it goes first.
    SDL_DestroyRenderer(renderer);
  }
  if (canvas) SDL_FreeSurface(canvas);
  return points;
}

}  // namespace

bool screenshot_shows_text(const std::string& path, const std::string& text, const TextLook& look) {
  uint32_t rgb = 0;
  const std::vector<Point> glyphs = glyph_pixels(text, look, &rgb);
  // Without this, an empty set of points would match at the first offset and a failed rendering
  // would pass as found.
  if (glyphs.empty()) return false;
  // The extent is measured from the drawing origin: a rightmost point at x = 40 gives w = 41, so
  // in a shot 800 wide ox runs from 0 to 759.
  int w = 0, h = 0;
  for (const Point& p : glyphs) {
    w = std::max(w, p.x + 1);
    h = std::max(h, p.y + 1);
  }
  SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
  if (!loaded) return false;
  SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!shot) return false;
  bool found = false;
  for (int oy = 0; !found && oy + h <= shot->h; ++oy) {
    for (int ox = 0; !found && ox + w <= shot->w; ++ox) {
      bool all = true;
      // Only the glyph points are compared, so whatever lies between them in the shot does not
      // matter.
      for (const Point& p : glyphs) {
        if (pixel(shot, ox + p.x, oy + p.y) != rgb) {
          all = false;
          break;
        }
      }
      found = all;
    }
  }
  SDL_FreeSurface(shot);
  return found;
}

}  // namespace mirl_test
