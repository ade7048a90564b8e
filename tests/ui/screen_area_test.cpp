// Frames of a transparent skin: what changed is redrawn in its own area (a
// register byte its row of the page, a key its channel rows), the rest is
// left alone, a frame with nothing new draws nothing, and what the areas
// show is what a whole redraw shows, pixel for pixel.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "tests/support/z80_ram.h"
#include "tests/ui/screen_fixture.h"

namespace {

// Records the areas a frame redraws, its clears and its text.
class AreaRecorder : public ssDirectX {
 public:
  AreaRecorder() { ready_ = true; }
  bool DrawsAreas() const override { return true; }
  void BeginArea(const ssRect& area) override { areas.push_back(area); }
  void Clear() override { ++clears; }
  void DrawText(int, int, const char*, int, int, const ssRect*) override { ++texts; }
  void MeasureText(const char*, int length, int* width, int* height) override {
    *width = 8 * length;
    *height = 16;
  }
  void Reset() {
    areas.clear();
    clears = texts = 0;
  }
  std::vector<ssRect> areas;
  int clears = 0, texts = 0;
};

bool same(const ssRect& a, const ssRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class ScreenAreas : public uitest::ScreenFixture {
 protected:
  // A Z80 that counts in A, B and HL as the task's processor.
  void StartZ80() {
    z80_.load(0, {0x31, 0x00, 0xF0, 0x3C, 0x04, 0x23, 0x18, 0xFA});  // LD SP; INC A; INC B; INC HL; JR 03h
    ASSERT_TRUE(cpu_clear_context(z80_info));
    cpu_get_info(z80_info, CPU_INFO_INIT).init(0, 0, nullptr, nullptr);
    z80_reset();
    task_->GetDriverInfo()->SetCpus(driver_cpu::kZ80);
  }
  // The processor runs on; the sound thread's capture after a slice.
  void RunZ80() {
    z80_execute(30);
    screen_->NotifyRendered();
  }
  mirl_test::Z80Ram z80_;
  void StartTransparent() {
    // A blank is black, so that it is see-through as a skin's blank is: a
    // cleared note then shows what lies under it.
    uitest::write_bmp(skin_.file("font.bmp"), 96, 112, [](int x, int y) {
      const int code = 32 + (y / 8) * 16 + x / 6;
      return code == ' ' || x % 6 == 5 ? 0u : uitest::SkinDir::cell_colour(code);
    });
    task_->GetSettings().skin.transparent = true;
    Start();
  }
  // The logical screen's pixels.
  std::vector<uint32_t> Shot() {
    std::vector<uint32_t> pixels;
    SDL_Surface* s = display_->surface().read_all();
    if (!s) return pixels;
    for (int y = 0; y < s->h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) pixels.push_back(row[x] & 0xFFFFFF);
    }
    SDL_FreeSurface(s);
    return pixels;
  }
};

TEST_F(ScreenAreas, WhatChangedIsRedrawnInItsOwnArea) {
  StartZ80();
  StartTransparent();
  auto owned = std::make_unique<AreaRecorder>();
  AreaRecorder* r = owned.get();
  screen_->UseBackEnd(std::move(owned), 1);
  screen_->SetTitleText("a title");
  RunZ80();
  for (int i = 0; i < 3; ++i) Step();  // whole frames first
  // Byte 0x25 lies in the third row of the page, y 112 to 120.
  const ssRect register_row{572, 112, 800, 120}, channels{0, 0, 410, 360};

  r->Reset();
  Step();
  EXPECT_TRUE(r->areas.empty()) << "nothing new, nothing drawn";
  EXPECT_EQ(r->clears, 0);

  r->Reset();
  chip_.regs[0x25] ^= 0x10;
  Step();
  ASSERT_EQ(r->areas.size(), 1u);
  EXPECT_TRUE(same(r->areas[0], register_row));
  EXPECT_EQ(r->texts, 0) << "the title and the selector stay";
  EXPECT_EQ(r->clears, 0);

  // The processor's values, each in its own cell of the processor view.
  r->Reset();
  RunZ80();
  Step();
  ASSERT_FALSE(r->areas.empty());
  for (const ssRect& a : r->areas) {
    EXPECT_GE(a.left, 410);
    EXPECT_LE(a.right, 572);
    EXPECT_GE(a.top, 87);
    EXPECT_EQ(a.bottom - a.top, 10);
  }
  EXPECT_EQ(r->texts, 0);

  r->Reset();
  chip_.KeyOn(1, 60, 100, 100);
  Step();
  ASSERT_FALSE(r->areas.empty());
  EXPECT_TRUE(same(r->areas[0], channels));
  EXPECT_EQ(r->texts, 0);

  // A new title asks for a whole redraw.
  r->Reset();
  screen_->SetTitleText("another title");
  Step();
  EXPECT_EQ(r->clears, 1);
  EXPECT_GT(r->texts, 0);
}

// On the sprite device at 1x and on the Direct2D 1.1-like one at 2x (where
// text is drawn in surface pixels inside the area's clip).
TEST_F(ScreenAreas, AreasShowWhatAWholeRedrawShows) {
  StartZ80();
  for (const int method : {1, 3}) {
    SCOPED_TRACE(method);
    task_->GetSettings().display_method = method;
    StartTransparent();
    if (method == 3) screen_->SetSize2x();
    screen_->SetTitleText("a title");
    for (int i = 0; i < 3; ++i) Step();
    const struct {
      const char* what;
      std::function<void()> change;
      bool keyed_blank;  // a cleared note shows the background only where blanks are see-through
    } steps[] = {
        {"key on", [&] { chip_.KeyOn(0, 57, 120, 80); }, false},
        {"register", [&] { chip_.regs[0x20] = 0xA5; }, false},
        {"decay", [] {}, false},
        {"second key", [&] { chip_.KeyOn(2, 70, 60, 127, 0); }, false},
        {"key off", [&] { chip_.info[0].status = 0; }, true},
        {"registers", [&] { for (int i = 0; i < 64; ++i) chip_.regs[i] ^= static_cast<uint8_t>(i); }, false},
      {"processor", [&] { RunZ80(); }, false},
      {"processor again", [&] { RunZ80(); }, false},
    };
    for (const auto& s : steps) {
      SCOPED_TRACE(s.what);
      s.change();
      Step();
      if (s.keyed_blank && method != 1) continue;
      const std::vector<uint32_t> by_area = Shot();
      screen_->SetMode(screen_->GetMode());  // the whole screen again
      screen_->Paint();
      const std::vector<uint32_t> whole = Shot();
      ASSERT_EQ(by_area.size(), whole.size());
      const int w = display_->surface().width();
      int differing = 0;
      for (size_t i = 0; i < whole.size(); ++i) {
        if (by_area[i] != whole[i] && differing < 5)
          ADD_FAILURE() << "at " << i % w << "," << i / w << std::hex << " " << by_area[i] << " vs " << whole[i];
        differing += by_area[i] != whole[i];
      }
      EXPECT_EQ(differing, 0);
    }
    for (int i = 0; i < 3; ++i) chip_.info[i].status = 0;
  }
}

}  // namespace
