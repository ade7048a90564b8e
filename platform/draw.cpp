#include "platform/draw.h"

#include "platform/files.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

extern char** environ;

namespace plat {

Image load_image(SDL_Renderer* renderer, const std::string& path, const ImageOptions& options) {
  Image image;
  if (!renderer || path.empty()) return image;
  // Only a regular file is read: a FIFO in an image's place would block.
  std::FILE* file = open_regular_file(path);
  if (!file) return image;
  SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);
  if (!rw) {
    std::fclose(file);
    return image;
  }
  SDL_Surface* loaded = IMG_Load_RW(rw, 1);
  if (!loaded) return image;
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!surface) return image;
  if (!options.alpha_blend) {
    // Opaque pixels; with the key, opaque black becomes see-through.
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
      for (int x = 0; x < surface->w; ++x) {
        uint32_t p = row[x] | 0xFF000000u;
        if (options.colour_key_black && (p & 0x00FFFFFFu) == 0) p = 0;
        row[x] = p;
      }
    }
    SDL_UnlockSurface(surface);
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, options.linear ? "1" : "0");
  image.texture = SDL_CreateTextureFromSurface(renderer, surface);
  image.w = surface->w;
  image.h = surface->h;
  SDL_FreeSurface(surface);
  if (!image.texture) return Image{};
  const bool blend = options.alpha_blend || options.colour_key_black;
  SDL_SetTextureBlendMode(image.texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  return image;
}

void free_image(Image& image) {
  if (image.texture) SDL_DestroyTexture(image.texture);
  image = Image{};
}

void Placement::to_logical(int x, int y, int* lx, int* ly) const {
  if (scale_x == 0 || scale_y == 0) {
    *lx = *ly = -1;
    return;
  }
  *lx = static_cast<int>(std::lround((x - off_x) / scale_x));
  *ly = static_cast<int>(std::lround((y - off_y) / scale_y));
}

void Placement::to_output(int lx, int ly, int* x, int* y) const {
  *x = static_cast<int>(std::lround(lx * scale_x + off_x));
  *y = static_cast<int>(std::lround(ly * scale_y + off_y));
}

SDL_Rect Placement::output_rect(int w, int h) const {
  return SDL_Rect{static_cast<int>(std::lround(off_x)), static_cast<int>(std::lround(off_y)),
                  static_cast<int>(std::lround(w * scale_x)), static_cast<int>(std::lround(h * scale_y))};
}

Placement place_stretched(int w, int h, int out_w, int out_h) {
  Placement p;
  if (w <= 0 || h <= 0) return p;
  p.scale_x = static_cast<double>(out_w) / w;
  p.scale_y = static_cast<double>(out_h) / h;
  return p;
}

Placement place_letterboxed(int w, int h, int out_w, int out_h) {
  Placement p;
  if (w <= 0 || h <= 0) return p;
  const double s = std::min(static_cast<double>(out_w) / w, static_cast<double>(out_h) / h);
  p.scale_x = p.scale_y = s;
  p.off_x = (out_w - w * s) / 2;
  p.off_y = (out_h - h * s) / 2;
  return p;
}

bool Surface::create(SDL_Renderer* renderer, int w, int h, bool linear) {
  destroy();
  if (!renderer || w <= 0 || h <= 0) return false;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, linear ? "1" : "0");
  texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!texture_) return false;
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  renderer_ = renderer;
  w_ = w;
  h_ = h;
  return true;
}

void Surface::destroy() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  renderer_ = nullptr;
  w_ = h_ = 0;
}

bool Surface::begin() {
  if (!texture_) return false;
  saved_target_ = SDL_GetRenderTarget(renderer_);
  return SDL_SetRenderTarget(renderer_, texture_) == 0;
}

void Surface::end() {
  if (!texture_) return;
  SDL_SetRenderTarget(renderer_, saved_target_);
  saved_target_ = nullptr;
}

void Surface::blit(const Placement& placement) {
  if (!texture_) return;
  const SDL_Rect dst = placement.output_rect(w_, h_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
}

int64_t Surface::read_pixel(int x, int y) {
  if (!texture_ || x < 0 || y < 0 || x >= w_ || y >= h_) return -1;
  if (!begin()) return -1;
  uint32_t pixel = 0;
  SDL_Rect r{x, y, 1, 1};
  const bool ok = SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) == 0;
  end();
  return ok ? static_cast<int64_t>(pixel & 0x00FFFFFFu) : -1;
}

SDL_Surface* Surface::read_all() {
  if (!texture_) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  if (!begin() || SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
    end();
    SDL_FreeSurface(s);
    return nullptr;
  }
  end();
  return s;
}

std::string cp932_to_utf8(std::string_view text) {
  std::string out;
  cp932_to_utf8(text, &out);
  return out;
}

void cp932_to_utf8(std::string_view text, std::string* out) {
  out->clear();
  if (text.empty()) return;
  // Code page 932 keeps the ASCII range as it is.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    out->assign(text);
    return;
  }
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    for (char c : text)
      if (static_cast<unsigned char>(c) < 0x80) *out += c;
    return;
  }
  std::string in(text);
  char* src = in.data();
  size_t left = in.size();
  out->resize(in.size() * 4 + 4);
  char* dst = out->data();
  size_t room = out->size();
  while (left > 0) {
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1)) {
      if (errno == E2BIG) break;
      ++src;  // an invalid or cut-off sequence: skip one byte
      --left;
    }
  }
  out->resize(out->size() - room);
  iconv_close(cd);
}

namespace {

// Runs fc-match for the face and reads the file name it prints.
std::string run_fc_match(const std::string& face) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string pattern = face.empty() ? std::string(kDefaultFontPattern) : face;
  std::vector<char*> argv = {const_cast<char*>("fc-match"), const_cast<char*>("-f"),
                             const_cast<char*>("%{file}"), const_cast<char*>("--"), pattern.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "fc-match", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0 && out.size() < 4096) out.append(buf, static_cast<size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(fds[0]);
  return out;
}

}  // namespace

namespace {

// fc-match's answer for a face, or its sans face's when the file named
// cannot be read.
std::string look_up_font_file(const std::string& face) {
  std::string file = run_fc_match(face);
  if (file.empty() || access(file.c_str(), R_OK) != 0) file = run_fc_match("sans-serif");
  if (!file.empty() && access(file.c_str(), R_OK) != 0) file.clear();
  return file;
}

// Each face is looked up once; a look-up under way is waited for, never
// started twice. A prefetched one runs on a detached thread of its own, any
// other on the thread that first asks. The answers are kept for the whole
// process and never destroyed, and no thread is ever joined: an exit() from
// any thread (Xlib calls it when the display connection is lost) would
// otherwise wait in the exit handlers for a look-up still running.
std::shared_future<std::string> font_file_of(const std::string& face, bool start_now) {
  static std::mutex* mutex = new std::mutex;
  static auto* files = new std::map<std::string, std::shared_future<std::string>>;
  std::promise<std::string> answer;
  std::shared_future<std::string> file;
  {
    std::lock_guard<std::mutex> guard(*mutex);
    auto it = files->find(face);
    if (it != files->end()) return it->second;
    file = answer.get_future().share();
    files->emplace(face, file);
  }
  if (start_now) {
    std::thread([face, answer = std::move(answer)]() mutable { answer.set_value(look_up_font_file(face)); })
        .detach();
  } else {
    answer.set_value(look_up_font_file(face));
  }
  return file;
}

}  // namespace

std::string find_font_file(const std::string& face) { return font_file_of(face, false).get(); }

void prefetch_font_files(const std::vector<std::string>& faces) {
  for (const std::string& face : faces) font_file_of(face, true);
}

// The kept strings, most recently drawn first. A string is found by its
// text and colour; its entry holds the textures of its runs.
class TextFont::Cache {
 public:
  struct Piece {
    SDL_Texture* texture;
    SDL_Rect place;  // relative to the string's top-left
  };
  struct Entry {
    std::string key;
    std::vector<Piece> pieces;
    size_t bytes = 0;
  };

  ~Cache() { clear(); }

  // The string drawn before in this colour on this renderer, now the most
  // recent one; null when it is not kept.
  const Entry* find(SDL_Renderer* renderer, const std::string& utf8, uint32_t rgb) {
    if (renderer != renderer_) {
      clear();
      renderer_ = renderer;
    }
    make_key(utf8, rgb);
    auto it = index_.find(probe_);
    if (it == index_.end()) return nullptr;
    lru_.splice(lru_.begin(), lru_, it->second);
    return &*it->second;
  }

  bool contains(const std::string& utf8, uint32_t rgb) {
    make_key(utf8, rgb);
    return index_.count(probe_) != 0;
  }

  // Keeps the pieces of the string find() last looked for, dropping the
  // least recent strings past the limits (never the new one).
  const Entry& insert(std::vector<Piece> pieces) {
    Entry entry;
    entry.key = probe_;
    for (const Piece& p : pieces) entry.bytes += static_cast<size_t>(p.place.w) * static_cast<size_t>(p.place.h) * 4;
    entry.pieces = std::move(pieces);
    bytes_ += entry.bytes;
    lru_.push_front(std::move(entry));
    index_.emplace(lru_.front().key, lru_.begin());
    while (lru_.size() > 1 && (bytes_ > limit_bytes_ || lru_.size() > limit_strings_)) drop_last();
    return lru_.front();
  }

  void clear() {
    while (!lru_.empty()) drop_last();
    renderer_ = nullptr;
  }

  void set_limits(size_t bytes, size_t strings) {
    limit_bytes_ = bytes;
    limit_strings_ = std::max<size_t>(strings, 1);
    while (lru_.size() > 1 && (bytes_ > limit_bytes_ || lru_.size() > limit_strings_)) drop_last();
  }
  size_t strings() const { return lru_.size(); }
  size_t bytes() const { return bytes_; }

 private:
  // The text and then its colour's three bytes, in a buffer that keeps its
  // storage from one look-up to the next.
  void make_key(const std::string& utf8, uint32_t rgb) {
    probe_.assign(utf8);
    probe_ += static_cast<char>(rgb >> 16);
    probe_ += static_cast<char>(rgb >> 8);
    probe_ += static_cast<char>(rgb);
  }

  void drop_last() {
    Entry& last = lru_.back();
    for (const Piece& p : last.pieces) SDL_DestroyTexture(p.texture);
    bytes_ -= last.bytes;
    index_.erase(last.key);
    lru_.pop_back();
  }

  SDL_Renderer* renderer_ = nullptr;
  std::list<Entry> lru_;
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;  // keys are views of lru_'s
  std::string probe_;
  size_t bytes_ = 0;
  size_t limit_bytes_ = kCacheBytes, limit_strings_ = kCacheStrings;
};

TextFont::TextFont() : cache_(std::make_unique<Cache>()) {}

TextFont::~TextFont() { close(); }

void TextFont::clear_cache() { cache_->clear(); }

void TextFont::set_cache_limits(size_t bytes, size_t strings) { cache_->set_limits(bytes, strings); }

size_t TextFont::cached_strings() const { return cache_->strings(); }

size_t TextFont::cached_bytes() const { return cache_->bytes(); }

bool TextFont::is_cached(const std::string& utf8, uint32_t rgb) const { return cache_->contains(utf8, rgb); }

bool TextFont::open(const std::string& face, int pixel_height) {
  close();
  if (!TTF_WasInit() && TTF_Init() != 0) return false;
  const std::string file = find_font_file(face);
  if (file.empty()) return false;
  const int size = std::clamp(pixel_height, 4, 200);
  font_ = TTF_OpenFont(file.c_str(), size);
  if (!font_) return false;
  const std::string fallback = find_font_file(kDefaultFontPattern);
  if (!fallback.empty() && fallback != file) fallback_ = TTF_OpenFont(fallback.c_str(), size);
  return true;
}

void TextFont::close() {
  cache_->clear();
  if (font_) TTF_CloseFont(static_cast<TTF_Font*>(font_));
  if (fallback_) TTF_CloseFont(static_cast<TTF_Font*>(fallback_));
  font_ = nullptr;
  fallback_ = nullptr;
}

namespace {

// A malformed UTF-8 byte: drawn by the main face as it stands.
constexpr uint32_t kMalformed = 0xFFFFFFFFu;

// Decodes the UTF-8 sequence at text[*at] and moves past it; a malformed or
// cut-off sequence counts as one byte of its own.
uint32_t next_code_point(const std::string& text, size_t* at) {
  const uint8_t lead = static_cast<uint8_t>(text[*at]);
  const int extra = lead < 0x80                ? 0
                    : (lead & 0xE0) == 0xC0    ? 1
                    : (lead & 0xF0) == 0xE0    ? 2
                    : (lead & 0xF8) == 0xF0    ? 3
                                               : -1;
  if (extra < 0 || text.size() - *at <= static_cast<size_t>(extra)) {
    ++*at;
    return kMalformed;
  }
  uint32_t cp = lead & (0x7Fu >> extra);
  for (int k = 1; k <= extra; ++k) {
    const uint8_t b = static_cast<uint8_t>(text[*at + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ++*at;
      return kMalformed;
    }
    cp = cp << 6 | (b & 0x3Fu);
  }
  *at += static_cast<size_t>(extra) + 1;
  return cp;
}

}  // namespace

bool TextFont::has_glyph(uint32_t code_point) const {
  for (void* f : {font_, fallback_})
    if (f && TTF_GlyphIsProvided32(static_cast<TTF_Font*>(f), code_point)) return true;
  return false;
}

std::vector<TextFont::Run> TextFont::runs(const std::string& utf8) const {
  std::vector<Run> out;
  size_t at = 0;
  while (at < utf8.size()) {
    const size_t start = at;
    const uint32_t cp = next_code_point(utf8, &at);
    void* font = font_;
    if (fallback_ && cp != kMalformed && !TTF_GlyphIsProvided32(static_cast<TTF_Font*>(font_), cp) &&
        TTF_GlyphIsProvided32(static_cast<TTF_Font*>(fallback_), cp))
      font = fallback_;
    if (!out.empty() && out.back().font == font)
      out.back().length += at - start;
    else
      out.push_back(Run{start, at - start, font});
  }
  return out;
}

bool TextFont::measure(const std::string& utf8, int* w, int* h) const {
  if (!font_) return false;
  int tw = 0, th = TTF_FontHeight(static_cast<TTF_Font*>(font_));
  for (const Run& r : runs(utf8)) {
    int rw = 0, rh = 0;
    if (TTF_SizeUTF8(static_cast<TTF_Font*>(r.font), utf8.substr(r.start, r.length).c_str(), &rw, &rh) != 0)
      return false;
    tw += rw;
    th = std::max(th, rh);
  }
  if (w) *w = tw;
  if (h) *h = th;
  return true;
}

void TextFont::draw(SDL_Renderer* renderer, int x, int y, const std::string& utf8, uint32_t rgb,
                    const SDL_Rect* clip) const {
  if (!font_ || !renderer || utf8.empty()) return;
  const Cache::Entry* entry = cache_->find(renderer, utf8, rgb);
  if (!entry) {
    const SDL_Color colour{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                           static_cast<uint8_t>(rgb), 255};
    const int ascent = TTF_FontAscent(static_cast<TTF_Font*>(font_));
    std::vector<Cache::Piece> pieces;
    int dx = 0;
    for (const Run& r : runs(utf8)) {
      auto* font = static_cast<TTF_Font*>(r.font);
      SDL_Surface* s = TTF_RenderUTF8_Blended(font, utf8.substr(r.start, r.length).c_str(), colour);
      if (!s) continue;
      SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
      // Runs of both faces stand on the main face's baseline.
      const SDL_Rect place{dx, ascent - TTF_FontAscent(font), s->w, s->h};
      dx += s->w;
      SDL_FreeSurface(s);
      if (!t) continue;
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      pieces.push_back(Cache::Piece{t, place});
    }
    entry = &cache_->insert(std::move(pieces));
  }
  // The clip narrows the one the renderer has (an area being redrawn) and
  // gives it back afterwards.
  SDL_Rect outer{};
  const bool clipped = SDL_RenderIsClipEnabled(renderer) == SDL_TRUE;
  if (clipped) SDL_RenderGetClipRect(renderer, &outer);
  if (clip) {
    SDL_Rect inner = *clip;
    if (clipped && !SDL_IntersectRect(clip, &outer, &inner)) return;
    SDL_RenderSetClipRect(renderer, &inner);
  }
  for (const Cache::Piece& p : entry->pieces) {
    const SDL_Rect dst{x + p.place.x, y + p.place.y, p.place.w, p.place.h};
    SDL_RenderCopy(renderer, p.texture, nullptr, &dst);
  }
  if (clip) SDL_RenderSetClipRect(renderer, clipped ? &outer : nullptr);
}

}  // namespace plat
