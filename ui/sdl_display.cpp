#include "ui/sdl_display.h"

#include <SDL.h>

#include <algorithm>

#include "platform/files.h"
#include "platform/window.h"

namespace {

// SDL's render-reset events stand for the lost devices of other systems.
int watch_resets(void* userdata, SDL_Event* ev) {
  auto* display = static_cast<ssSdlDisplay*>(userdata);
  if (ev->type == SDL_RENDER_TARGETS_RESET) display->NoteDeviceReset(false);
  if (ev->type == SDL_RENDER_DEVICE_RESET) display->NoteDeviceReset(true);
  return 0;
}

uint32_t bgr_to_rgb(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

SDL_Rect to_sdl(const ssRect& r) { return SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top}; }

}  // namespace

ssSdlDisplay::ssSdlDisplay(const Style& style) : style_(style) {}

std::string ssSdlDisplay::FaceFor(const std::string& font_name) {
  return font_name.empty() ? std::string("MS Sans Serif") : font_name;
}

void ssSdlDisplay::PrefetchFaces(const std::string& font_name) {
  plat::prefetch_font_files({FaceFor(font_name), plat::kDefaultFontPattern});
}

ssSdlDisplay::~ssSdlDisplay() {
  if (watching_) SDL_DelEventWatch(watch_resets, this);
  ReleaseResources();
  surface_.destroy();
}

void ssSdlDisplay::NoteDeviceReset(bool all) {
  if (all) reset_all_ = true;
  reset_pending_ = true;
}

bool ssSdlDisplay::Init(plat::Window* window, int width, int height, const std::string& skin_dir,
                        const std::string& font_name, int font_size) {
  window_ = window;
  if (!window || !window->renderer()) {
    error_ = "the window has no renderer";
    return false;
  }
  return InitOnRenderer(window->renderer(), width, height, skin_dir, font_name, font_size);
}

bool ssSdlDisplay::InitOnRenderer(SDL_Renderer* renderer, int width, int height, const std::string& skin_dir,
                                  const std::string& font_name, int font_size) {
  full_screen_ = false;
  ready_ = false;
  renderer_ = renderer;
  width_ = width;
  height_ = height;
  skin_dir_ = skin_dir;
  font_name_ = font_name;
  font_size_ = font_size;
  error_.clear();
  skin_failed_ = false;
  if (!renderer_) {
    error_ = "no renderer";
    return false;
  }
  if (!watching_) {
    SDL_AddEventWatch(watch_resets, this);
    watching_ = true;
  }
  if (!CreateResources()) return false;
  ready_ = true;
  return true;
}

bool ssSdlDisplay::CreateResources() {
  ReleaseResources();
  surface_.destroy();
  // With no face named, the system's default face at 16 pixels.
  const std::string face = FaceFor(font_name_);
  const int size = font_name_.empty() ? 16 : font_size_;
  if (!font_.open(face, size)) {
    error_ = "the text face \"" + face + "\" cannot be opened";
    return false;
  }
  if (!ApplyScale()) return false;
  skin_failed_ = !LoadImageSet();
  return !skin_failed_;
}

bool ssSdlDisplay::ApplyScale() {
  const int scale = DrawScale();
  if (!surface_.valid() || surface_.width() != width_ * scale || surface_.height() != height_ * scale) {
    if (!surface_.create(renderer_, width_ * scale, height_ * scale, style_.linear)) {
      error_ = std::string("the renderer cannot make the screen surface: ") + SDL_GetError();
      return false;
    }
  }
  if (scale == 1) {
    draw_font_.close();
    font_scale_ = 1;
    return true;
  }
  if (font_scale_ == scale && draw_font_.valid()) return true;
  const std::string face = FaceFor(font_name_);
  const int size = font_name_.empty() ? 16 : font_size_;
  font_scale_ = scale;
  if (draw_font_.open(face, size * scale)) return true;
  error_ = "the text face \"" + face + "\" cannot be opened";
  return false;
}

bool ssSdlDisplay::LoadImageSet() {
  second_font_ = true;
  plat::ImageOptions options;
  options.alpha_blend = style_.alpha_images;
  options.colour_key_black = !style_.alpha_images;
  options.linear = style_.linear;
  for (int i = 0; i < kImageCount; ++i) {
    plat::free_image(images_[i]);
    // The path is the folder, a separator and the file name.
    const std::string base = skin_dir_ + "/" + kImageNames[i];
    const bool too_long = base.size() + 4 > kMaxImagePath;
    if (too_long && style_.long_path_loaded) continue;  // loaded, without an image
    // The first file that is there but does not load gives the cause.
    std::string unreadable;
    auto load = [&](const char* ext) {
      images_[i] = plat::load_image(renderer_, base + ext, options);
      // A FIFO or a device in the image's place counts as missing.
      if (!images_[i] && unreadable.empty() && plat::is_regular_file(base + ext))
        unreadable = "the skin image " + base + ext + " cannot be read: " + SDL_GetError();
    };
    if (!too_long && style_.png) load(".png");
    if (!too_long && !images_[i]) load(".bmp");
    if (!images_[i]) {
      if (i == kFont2) {
        second_font_ = false;
        return true;
      }
      error_ = !unreadable.empty() ? unreadable
               : too_long          ? "the skin image path is longer than 255 characters: " + base + ".bmp"
                                   : "missing skin image: " + base + (style_.png ? ".png (or .bmp)" : ".bmp");
      return false;
    }
  }
  return true;
}

void ssSdlDisplay::FreeImages() {
  for (plat::Image& image : images_) plat::free_image(image);
  // Text drawn for the images that go is drawn anew for the next ones.
  font_.clear_cache();
  draw_font_.clear_cache();
}

void ssSdlDisplay::ReleaseResources() {
  FreeImages();
  font_.close();
  draw_font_.close();
  font_scale_ = 0;
}

void ssSdlDisplay::SetColors(uint32_t cursor, uint32_t level_fg, uint32_t level_bg, uint32_t title_fg,
                             uint32_t select_fg) {
  const uint32_t in[5] = {cursor, level_fg, level_bg, title_fg, select_fg};
  for (int i = 0; i < 5; ++i) colours_[i] = bgr_to_rgb(in[i]);
}

bool ssSdlDisplay::BeginScene() {
  if (!ready_ || !surface_.valid()) return false;
  if (!surface_.begin()) return false;
  // Logical coordinates land on the larger surface: images and rectangles
  // grow with the scale.
  const float scale = static_cast<float>(DrawScale());
  SDL_RenderSetScale(renderer_, scale, scale);
  return true;
}

void ssSdlDisplay::EndScene() {
  surface_.end();
  if (style_.kind == 2 || style_.kind == 3) {
    // These devices present when the scene ends; a lost target is rebuilt
    // here and the images are reloaded once the screen has heard of it.
    if (reset_pending_.exchange(false)) {
      ready_ = false;
      const bool all = reset_all_.exchange(false);
      if (all || !surface_.valid()) surface_.destroy();
      ApplyScale();
      device_lost_ = true;
      ready_ = true;
    }
    Blit();
  }
}

void ssSdlDisplay::Blit() {
  if (!surface_.valid()) return;
  SDL_Rect vp;
  SDL_RenderGetViewport(renderer_, &vp);
  surface_.blit(PlacementFor(vp.w, vp.h));
}

plat::Placement ssSdlDisplay::PlacementFor(int out_w, int out_h) const {
  const int w = surface_.valid() ? surface_.width() : width_;
  const int h = surface_.valid() ? surface_.height() : height_;
  if (full_screen_ && style_.letterbox) return plat::place_letterboxed(w, h, out_w, out_h);
  return plat::place_stretched(w, h, out_w, out_h);
}

bool ssSdlDisplay::Present() {
  if (style_.kind == 2 || style_.kind == 3) return true;
  std::lock_guard<plat::CriticalSection> guard(lock_);
  if (!ready_) return true;
  if (reset_pending_.exchange(false)) {
    ready_ = false;
    const bool all = reset_all_.exchange(false);
    if (style_.present_rebuilds) {
      // Rebuild everything and have the caller draw the frame again.
      if (all) surface_.destroy();
      const bool ok = CreateResources();
      ready_ = true;
      (void)ok;
      return false;
    }
    if (all) surface_.destroy();
    ApplyScale();
    device_lost_ = true;
    ready_ = true;
    return true;
  }
  Blit();
  return true;
}

bool ssSdlDisplay::ToggleFullScreen() {
  if (!style_.has_full_screen) return true;
  std::lock_guard<plat::CriticalSection> guard(lock_);
  if (!ready_) return false;
  full_screen_ = !full_screen_;
  ready_ = false;
  if (window_) window_->set_fullscreen(full_screen_);
  const bool ok = CreateResources();
  ready_ = true;
  return ok || style_.kind == 0;
}

void ssSdlDisplay::MapClientPoint(int x, int y, int* lx, int* ly) {
  // In a window the screen scales by its zoom itself; in full screen the
  // point is taken back through the placement on the output.
  if (!full_screen_ || !renderer_) {
    *lx = x;
    *ly = y;
    return;
  }
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  PlacementFor(w, h).to_logical(x, y, lx, ly);
}

bool ssSdlDisplay::TakeDeviceLost() {
  if (style_.present_rebuilds) return false;
  const bool lost = device_lost_;
  device_lost_ = false;
  return lost;
}

void ssSdlDisplay::ReloadImages() {
  if (style_.present_rebuilds) return;
  ready_ = false;
  ApplyScale();
  FreeImages();
  LoadImageSet();
  ready_ = true;
}

void ssSdlDisplay::Clear() {
  if (style_.kind != 1) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
}

void ssSdlDisplay::Copy(int index, const SDL_Rect& src, int x, int y, bool keyed, uint8_t alpha) {
  if (index < 0 || index >= kImageCount || !images_[index]) return;
  SDL_Texture* t = images_[index].texture;
  const bool blend = style_.alpha_images || keyed || alpha != 255;
  SDL_SetTextureBlendMode(t, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetTextureAlphaMod(t, alpha);
  const SDL_Rect dst{x, y, src.w, src.h};
  SDL_RenderCopy(renderer_, t, &src, &dst);
  SDL_SetTextureAlphaMod(t, 255);
}

void ssSdlDisplay::DrawImage(int index, int x, int y, const ssRect* src) {
  if (!src) return;
  // The sprite device keys only while the skin is transparent; the blit
  // device's plain draw never keys.
  const bool keyed = style_.kind == 1 ? transparent_ : false;
  Copy(index, to_sdl(*src), x, y, keyed);
}

void ssSdlDisplay::DrawImageOverBack(int index, int x, int y, const ssRect* src, const ssRect* back) {
  if (style_.kind != 0) {
    DrawImage(index, x, y, src);
    return;
  }
  if (!src) return;
  if (transparent_ && back) {
    Copy(kBack, to_sdl(*back), x, y, false);
    Copy(index, to_sdl(*src), x, y, true);
  } else {
    Copy(index, to_sdl(*src), x, y, false);
  }
}

void ssSdlDisplay::RestoreBack(int left, int top, int right, int bottom) {
  if (style_.kind != 0) return;
  Copy(kBack, SDL_Rect{left, top, right - left, bottom - top}, left, top, false);
}

void ssSdlDisplay::DrawChar(int x, int y, int code, int alpha) {
  int cx = 0, cy = 0;
  FontCell(code, &cx, &cy);
  if (cx < 0 || cy < 0) return;  // codes below 32: nothing visible
  const SDL_Rect cell{cx, cy, 6, 8};
  if (style_.kind == 0) {
    if (transparent_) {
      Copy(kBack, SDL_Rect{x, y, 6, 8}, x, y, false);
      Copy(kFont, cell, x, y, true);
    } else {
      Copy(kFont, cell, x, y, false);
    }
    return;
  }
  const bool keyed = style_.kind == 1 ? transparent_ : false;
  const bool lit = transparent_ && highlight_ && second_font_ && style_.opacity;
  if (lit && alpha == 255) {
    Copy(kFont2, cell, x, y, keyed);
  } else if (lit && alpha > 0 && alpha < 255) {
    Copy(kFont, cell, x, y, keyed);
    Copy(kFont2, cell, x, y, true, static_cast<uint8_t>(alpha));
  } else {
    Copy(kFont, cell, x, y, keyed);
  }
}

void ssSdlDisplay::FillRect(const ssRect& rect, int kind) {
  if (kind < kCursor || kind > kLevelOff || !renderer_) return;
  const uint32_t c = colours_[kind - kCursor];
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                         static_cast<uint8_t>(c), 255);
  const SDL_Rect r = to_sdl(rect);
  SDL_RenderFillRect(renderer_, &r);
}

void ssSdlDisplay::BeginArea(const ssRect& area) {
  if (!renderer_) return;
  const SDL_Rect r = to_sdl(area);
  SDL_RenderSetClipRect(renderer_, &r);
  // A cleared screen is black; the background then goes on as a whole
  // frame draws it.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderFillRect(renderer_, &r);
  DrawImage(kBack, area.left, area.top, &area);
}

void ssSdlDisplay::EndArea() {
  if (renderer_) SDL_RenderSetClipRect(renderer_, nullptr);
}

uint32_t ssSdlDisplay::TextColour(int kind) const { return kind == kTitleText ? colours_[3] : colours_[4]; }

void ssSdlDisplay::DrawText(int x, int y, const char* text, int length, int kind, const ssRect* clip) {
  if (!text || length <= 0) return;
  plat::cp932_to_utf8(std::string_view(text, static_cast<size_t>(length)), &utf8_);
  const std::string& utf8 = utf8_;
  const int scale = DrawScale();
  // At a larger scale the text comes from a face of that size, drawn in
  // surface pixels, rather than from the 1x glyphs made larger.
  const plat::TextFont& font = scale > 1 && draw_font_.valid() ? draw_font_ : font_;
  if (scale > 1) SDL_RenderSetScale(renderer_, 1.0f, 1.0f);
  SDL_Rect r{};
  if (clip) {
    r = to_sdl(*clip);
    r = SDL_Rect{r.x * scale, r.y * scale, r.w * scale, r.h * scale};
  }
  font.draw(renderer_, x * scale, y * scale, utf8, TextColour(kind), clip ? &r : nullptr);
  if (scale > 1) SDL_RenderSetScale(renderer_, static_cast<float>(scale), static_cast<float>(scale));
}

void ssSdlDisplay::MeasureText(const char* text, int length, int* width, int* height) {
  if (!text || length < 0) return;
  const std::string utf8 = plat::cp932_to_utf8(std::string_view(text, static_cast<size_t>(length)));
  int w = 0, h = 0;
  if (!font_.measure(utf8, &w, &h)) return;
  if (width) *width = w;
  if (height) *height = h;
}

void ssSdlDisplay::LoadSkin(std::string skin_dir) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  const std::string previous = skin_dir_;
  skin_dir_ = std::move(skin_dir);
  ready_ = false;
  FreeImages();
  if (!LoadImageSet() && style_.kind == 3) {
    // This device goes back to the skin it had.
    skin_dir_ = previous;
    FreeImages();
    LoadImageSet();
  }
  ready_ = true;
}

void ssSdlDisplay::SetZoom(int factor) {
  // The screen reloads the images and sets the colours next, which makes
  // the logical screen and the face of the new scale.
  if (style_.zooms) zoom_ = factor == 2 ? 2 : 1;
}

namespace {

ssSdlDisplay::Style dgraphic_style() {
  ssSdlDisplay::Style s;
  s.kind = 1;
  s.present_rebuilds = true;
  // Its image loader skips a path too long for it and counts the image as
  // there.
  s.long_path_loaded = true;
  return s;
}

// The Direct2D-like device draws 1x with linear filtering, and a larger
// window stretches its target; the Direct2D 1.1-like one draws at its dots
// per inch, nearest-neighbour at whole multiples of 96.
ssSdlDisplay::Style d2d_style(int kind) {
  ssSdlDisplay::Style s;
  s.kind = kind;
  s.alpha_images = true;
  s.linear = kind == 2;
  s.has_full_screen = kind == 3;
  s.letterbox = kind == 3;
  s.zooms = kind == 3;
  return s;
}

ssSdlDisplay::Style ddraw_style() {
  ssSdlDisplay::Style s;
  s.kind = 0;
  s.png = false;
  s.opacity = false;
  return s;
}

}  // namespace

ssDGraphic::ssDGraphic() : ssSdlDisplay(dgraphic_style()) {}
ssD2D::ssD2D() : ssSdlDisplay(d2d_style(2)) {}
ssD2D11::ssD2D11(int dpi) : ssSdlDisplay(d2d_style(3)) { SetZoom(dpi >= 192 ? 2 : 1); }
ssDDraw::ssDDraw() : ssSdlDisplay(ddraw_style()) {}
