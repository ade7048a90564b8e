// The four back ends over the player's SDL drawing layer. They share one
// implementation and differ where their devices differ:
//   ssDGraphic (kind 1)  accelerated sprites, colour-keyed images that blend
//                         only when the skin is transparent; rebuilds a lost
//                         device itself in Present.
//   ssD2D (kind 2), ssD2D11 (kind 3)  alpha-blended images, opacity for the
//                         register highlight, device loss reported through
//                         TakeDeviceLost. ssD2D keeps the target it was made
//                         with (a larger window stretches it, filtered) and
//                         has no full screen; ssD2D11 draws at its zoom (at 2x
//                         images twice the size nearest-neighbour, text from
//                         a face of twice the size) and has a letterboxed
//                         full screen.
//   ssDDraw (kind 0)      BMP images only, keyed blits, no opacity, restores
//                         the background itself.
// The logical 800 x 600 screen is an off-screen surface scaled onto the
// window's client area when presented.
#pragma once

#include <atomic>
#include <string>

#include "platform/draw.h"
#include "ui/directx.h"

class ssSdlDisplay : public ssDirectX {
 public:
  struct Style {
    int kind = 1;
    bool png = true;            // PNG tried before BMP
    bool alpha_images = false;  // images keep their alpha (else black is the key)
    bool opacity = true;        // the highlight font is drawn with opacity
    bool linear = false;        // linear scaling of the logical screen
    bool present_rebuilds = false;  // Present repairs a lost device (answers false)
    bool has_full_screen = true;
    bool letterbox = false;     // full screen centred with borders (else stretched)
    bool zooms = false;         // draws at the zoom of SetZoom (else 1x, scaled when shown)
    bool long_path_loaded = false;  // an image path too long to read counts as loaded
  };

  explicit ssSdlDisplay(const Style& style);
  ~ssSdlDisplay() override;
  // The face a font setting opens ("" gives the system's default face) and
  // the look-up of its files started ahead of Init.
  static std::string FaceFor(const std::string& font_name);
  static void PrefetchFaces(const std::string& font_name);

  bool Init(plat::Window* window, int width, int height, const std::string& skin_dir,
            const std::string& font_name, int font_size) override;
  // Tests: initialises on a bare renderer, output of out_w x out_h.
  bool InitOnRenderer(SDL_Renderer* renderer, int width, int height, const std::string& skin_dir,
                      const std::string& font_name, int font_size);
  void SetColors(uint32_t cursor, uint32_t level_fg, uint32_t level_bg, uint32_t title_fg,
                 uint32_t select_fg) override;
  void ReleaseResources() override;
  bool BeginScene() override;
  void EndScene() override;
  bool Present() override;
  bool ToggleFullScreen() override;
  void MapClientPoint(int x, int y, int* lx, int* ly) override;
  bool TakeDeviceLost() override;
  void ReloadImages() override;
  void Clear() override;
  void DrawImage(int index, int x, int y, const ssRect* src) override;
  void DrawImageOverBack(int index, int x, int y, const ssRect* src, const ssRect* back) override;
  void DrawText(int x, int y, const char* text, int length, int kind, const ssRect* clip) override;
  void RestoreBack(int left, int top, int right, int bottom) override;
  void MeasureText(const char* text, int length, int* width, int* height) override;
  void DrawChar(int x, int y, int code, int alpha) override;
  void FillRect(const ssRect& rect, int kind) override;
  bool DrawsAreas() const override { return true; }
  void BeginArea(const ssRect& area) override;
  void EndArea() override;
  void LoadSkin(std::string skin_dir) override;
  void SetZoom(int factor) override;

  int kind() const { return style_.kind; }
  int zoom() const { return zoom_; }
  // The scale the logical screen is drawn at now: the zoom in a window, 1 in
  // full screen (and for back ends that do not zoom).
  int DrawScale() const { return style_.zooms && !full_screen_ ? zoom_ : 1; }
  // Where the logical screen lands on an output of out_w x out_h now.
  plat::Placement PlacementFor(int out_w, int out_h) const;
  // The logical screen (tests read its pixels).
  plat::Surface& surface() { return surface_; }
  // The face that measures and draws at scale 1 (tests look at its kept text).
  const plat::TextFont& text_font() const { return font_; }
  // The device lost its render targets (or everything, with all set); as
  // SDL's reset events report it.
  void NoteDeviceReset(bool all);

 private:
  bool CreateResources();
  // The logical screen and the drawing face at the present scale.
  bool ApplyScale();
  bool LoadImageSet();
  void FreeImages();
  void Blit();
  // Copies a source rectangle of an image; keyed selects blending.
  void Copy(int index, const SDL_Rect& src, int x, int y, bool keyed, uint8_t alpha = 255);
  uint32_t TextColour(int kind) const;

  Style style_;
  SDL_Renderer* renderer_ = nullptr;
  int width_ = 800, height_ = 600;
  int zoom_ = 1;
  plat::Surface surface_;
  plat::Image images_[kImageCount];
  plat::TextFont font_;       // measures, and draws at scale 1
  plat::TextFont draw_font_;  // draws at a larger scale
  int font_scale_ = 0;        // the scale draw_font_ was opened for
  std::string utf8_;          // DrawText's text, converted
  uint32_t colours_[5] = {};  // 0x00RRGGBB
  std::atomic<bool> reset_pending_{false};
  std::atomic<bool> reset_all_{false};
  bool device_lost_ = false;
  bool watching_ = false;
};

class ssDGraphic : public ssSdlDisplay {
 public:
  ssDGraphic();
};
class ssD2D : public ssSdlDisplay {
 public:
  ssD2D();
};
class ssD2D11 : public ssSdlDisplay {
 public:
  explicit ssD2D11(int dpi);
};
class ssDDraw : public ssSdlDisplay {
 public:
  ssDDraw();
};
