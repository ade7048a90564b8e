// The display back end the screen draws through: a logical screen of 800 x
// 600 pixels drawn from the eight skin images, a 6 x 8 bitmap font, five skin
// colours and one text face, presented onto the main window. The operations
// and their base behaviour are shared by all back ends; each back end
// replaces the ones its device needs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sync.h"

namespace plat {
class Window;
}

struct ssRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class ssDirectX {
 public:
  // Skin images by index; "font2" (7) is optional.
  enum Image { kBack = 0, kBase, kFont, kKbd, kPan, kSpe, kLcd, kFont2, kImageCount };
  static constexpr const char* kImageNames[kImageCount] = {"back", "base", "font", "kbd",
                                                           "pan",  "spe",  "lcd",  "font2"};
  // Colour kinds of DrawText (0, 1) and FillRect (2 to 4).
  enum ColourKind { kSelectText = 0, kTitleText = 1, kCursor = 2, kLevelOn = 3, kLevelOff = 4 };
  // A directory and file name longer than this together are not read.
  static constexpr size_t kMaxImagePath = 255;

  ssDirectX() = default;
  virtual ~ssDirectX() = default;
  ssDirectX(const ssDirectX&) = delete;
  ssDirectX& operator=(const ssDirectX&) = delete;

  virtual bool Init(plat::Window* window, int width, int height, const std::string& skin_dir,
                    const std::string& font_name, int font_size) {
    (void)window, (void)width, (void)height, (void)skin_dir, (void)font_name, (void)font_size;
    return false;
  }
  // Colours are 0x00BBGGRR.
  virtual void SetColors(uint32_t cursor, uint32_t level_fg, uint32_t level_bg, uint32_t title_fg,
                         uint32_t select_fg) {
    (void)cursor, (void)level_fg, (void)level_bg, (void)title_fg, (void)select_fg;
  }
  virtual void ReleaseResources() {}
  virtual bool BeginScene() { return true; }
  virtual void EndScene() {}
  virtual bool BeginSprites() { return true; }
  virtual void EndSprites() {}
  // False when the device was lost and rebuilt: the caller redraws all.
  virtual bool Present() { return true; }
  virtual bool ToggleFullScreen() { return true; }
  virtual bool IsReady() {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    return ready_;
  }
  virtual void OnMove() {}
  virtual void MapClientPoint(int x, int y, int* lx, int* ly) {
    *lx = x;
    *ly = y;
  }
  virtual bool IsFullScreen() { return full_screen_; }
  // Why the last Init failed (a missing skin image, the renderer's error);
  // empty after one that succeeded.
  const std::string& error() const { return error_; }
  // The last Init failed on a skin image (missing, unreadable), not on the
  // renderer or the text face: another skin may do.
  bool skin_failed() const { return skin_failed_; }
  // True once after the device lost its images (reload them, set colours).
  virtual bool TakeDeviceLost() { return false; }
  virtual void ReloadImages() {}
  virtual bool HasSecondFont() { return second_font_; }
  virtual void Clear() {}
  virtual void DrawImage(int index, int x, int y, const ssRect* src) { (void)index, (void)x, (void)y, (void)src; }
  virtual void DrawImageOverBack(int index, int x, int y, const ssRect* src, const ssRect* back) {
    (void)back;
    DrawImage(index, x, y, src);
  }
  // Text in the system code page; clip may be null.
  virtual void DrawText(int x, int y, const char* text, int length, int kind, const ssRect* clip) {
    (void)x, (void)y, (void)text, (void)length, (void)kind, (void)clip;
  }
  virtual void RestoreBack(int left, int top, int right, int bottom) { (void)left, (void)top, (void)right, (void)bottom; }
  // Areas redrawn on their own: BeginArea draws the background afresh over
  // the area (as a cleared screen would show it) and clips later draws to
  // it until EndArea. Back ends without them answer DrawsAreas false.
  virtual bool DrawsAreas() const { return false; }
  virtual void BeginArea(const ssRect& area) { (void)area; }
  virtual void EndArea() {}
  virtual void MeasureText(const char* text, int length, int* width, int* height) {
    (void)text, (void)length, (void)width, (void)height;
  }
  // alpha: -1, or 0 to 255 for a register highlight.
  virtual void DrawChar(int x, int y, int code, int alpha) { (void)x, (void)y, (void)code, (void)alpha; }
  // Each byte through DrawChar, 6 pixels apart.
  virtual void DrawString(int x, int y, const char* text) {
    for (const char* p = text; p && *p; ++p, x += 6) DrawChar(x, y, static_cast<unsigned char>(*p), -1);
  }
  virtual void FillRect(const ssRect& rect, int kind) { (void)rect, (void)kind; }
  virtual void LoadSkin(std::string skin_dir) { (void)skin_dir; }
  virtual void SetZoom(int factor) { (void)factor; }

  // Written by the screen.
  void SetTransparent(bool on) { transparent_ = on; }
  void SetHighlight(bool on) { highlight_ = on; }
  void SetHighlightSpeed(int speed) { highlight_speed_ = speed; }
  bool transparent() const { return transparent_; }
  bool highlight() const { return highlight_; }
  int highlight_speed() const { return highlight_speed_; }
  const std::string& skin_dir() const { return skin_dir_; }

  // The cell of a character code in a font image: its left and top edge.
  static void FontCell(int code, int* left, int* top) {
    // Codes below 32 give cells above or left of the image.
    const int c = (code & 0xFF) - 32;
    *left = (c % 16) * 6;
    *top = (c / 16) * 8;
  }

 protected:
  plat::Window* window_ = nullptr;
  bool full_screen_ = false;
  bool ready_ = false;
  bool transparent_ = false;
  bool highlight_ = false;
  int highlight_speed_ = 1;
  std::string skin_dir_;
  std::string font_name_;
  int font_size_ = 16;
  plat::CriticalSection lock_;
  bool second_font_ = false;
  std::string error_;
  bool skin_failed_ = false;
};
