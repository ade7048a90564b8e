// The player's own drawing layer over SDL_Renderer: an off-screen logical
// screen that is scaled onto the window, skin images as textures (PNG through
// SDL2_image, BMP through SDL), and TrueType text found through fontconfig.
// Everything here runs on the thread that owns the renderer.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// How an image becomes a texture.
struct ImageOptions {
  bool colour_key_black = false;  // black pixels become transparent
  bool alpha_blend = false;       // keep the file's alpha and blend when drawn
  bool linear = false;            // linear filtering when scaled
};

// A texture with the size of the image it came from.
struct Image {
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0;
  explicit operator bool() const { return texture != nullptr; }
};

// Loads an image file as a texture; an empty Image when the file cannot be
// read or decoded.
Image load_image(SDL_Renderer* renderer, const std::string& path, const ImageOptions& options);
void free_image(Image& image);

// Where the logical screen lands on an output of out_w x out_h: stretched
// to fill, or scaled by min(out_w / w, out_h / h) and centred (letterbox).
struct Placement {
  double scale_x = 1, scale_y = 1;
  double off_x = 0, off_y = 0;
  // Output pixel -> logical pixel (rounded to the nearest); (-1, -1) when
  // the placement has no inverse.
  void to_logical(int x, int y, int* lx, int* ly) const;
  void to_output(int lx, int ly, int* x, int* y) const;
  SDL_Rect output_rect(int w, int h) const;
};
Placement place_stretched(int w, int h, int out_w, int out_h);
Placement place_letterboxed(int w, int h, int out_w, int out_h);

// The logical screen: a render-target texture of w x h.
class Surface {
 public:
  ~Surface() { destroy(); }
  bool create(SDL_Renderer* renderer, int w, int h, bool linear);
  void destroy();
  bool valid() const { return texture_ != nullptr; }
  // Makes the surface the renderer's target / gives the target back.
  bool begin();
  void end();
  // Copies the surface onto the renderer's current target and viewport.
  void blit(const Placement& placement);
  // Reads one pixel (0x00RRGGBB) of the surface; -1 when it cannot.
  int64_t read_pixel(int x, int y);
  // Reads the whole surface into an ARGB8888 SDL surface (caller frees).
  SDL_Surface* read_all();
  SDL_Renderer* renderer() const { return renderer_; }
  SDL_Texture* texture() const { return texture_; }
  int width() const { return w_; }
  int height() const { return h_; }

 private:
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* saved_target_ = nullptr;
  int w_ = 0, h_ = 0;
};

// Text of the system code page (932) as UTF-8; bytes that do not convert
// are dropped. The second form writes into out, keeping its storage (text of
// plain ASCII is copied as it stands).
std::string cp932_to_utf8(std::string_view text);
void cp932_to_utf8(std::string_view text, std::string* out);

// The font file fontconfig chooses for a face name ("" or an unknown face
// gives its sans face); empty when fontconfig finds nothing.
std::string find_font_file(const std::string& face);
// Starts the look-ups of the faces on threads of their own, so that a later
// find_font_file finds them done (start-up asks for the faces it will open
// before it makes the window).
void prefetch_font_files(const std::vector<std::string>& faces);

// A TrueType face at a pixel height.
// The face fontconfig picks for an empty face name: a sans-serif face that
// covers Japanese, the language of most titles.
inline constexpr const char* kDefaultFontPattern = "sans-serif:lang=ja";

// Text in one face with a fallback: characters the face lacks are drawn
// with a face that has them (fontconfig's sans-serif face for Japanese), so
// a face chosen for its Latin letters still shows kana and kanji.
//
// Drawn text is kept: each string in each colour is rendered once into
// textures of the renderer it was drawn on and copied from them while it
// is drawn again. The least recently drawn strings go once the kept
// textures pass a byte or a string limit; opening another face, closing,
// clear_cache() or drawing on another renderer drop them all.
class TextFont {
 public:
  // What the kept textures may hold by default.
  static constexpr size_t kCacheBytes = size_t{8} << 20;
  static constexpr size_t kCacheStrings = 512;

  TextFont();
  ~TextFont();
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;
  bool open(const std::string& face, int pixel_height);
  void close();
  // Drops the kept textures (a new skin, a lost device).
  void clear_cache();
  void set_cache_limits(size_t bytes, size_t strings);
  // Strings kept now, and the bytes of their textures; whether a string in
  // a colour is kept (the order of recent use stays as it is).
  size_t cached_strings() const;
  size_t cached_bytes() const;
  bool is_cached(const std::string& utf8, uint32_t rgb) const;
  bool valid() const { return font_ != nullptr; }
  // True when the face, or its fallback, has a glyph for the code point.
  bool has_glyph(uint32_t code_point) const;
  // Size of UTF-8 text; false when it cannot be measured.
  bool measure(const std::string& utf8, int* w, int* h) const;
  // Draws UTF-8 text with its top-left at (x, y) in colour 0x00RRGGBB,
  // clipped to clip when given.
  void draw(SDL_Renderer* renderer, int x, int y, const std::string& utf8, uint32_t rgb,
            const SDL_Rect* clip) const;

 private:
  // Splits text into runs that one face draws: (start, length, face).
  struct Run {
    size_t start, length;
    void* font;
  };
  std::vector<Run> runs(const std::string& utf8) const;

  class Cache;
  void* font_ = nullptr;      // TTF_Font
  void* fallback_ = nullptr;  // TTF_Font for characters font_ lacks; may be null
  std::unique_ptr<Cache> cache_;
};

}  // namespace plat
