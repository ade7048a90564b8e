// The screen on a headless window with a probe skin, a fake chip of three
// channels in the sound task's mixer, and pixel decoders for what the frame
// drew. The redraw timer is slowed so far that the test alone drives the
// screen thread's work (Sample, Tick) and the frames (Paint).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/settings.h"
#include "core/sound_chip.h"
#include "core/sound_task.h"
#include "tests/ui/display_fixture.h"
#include "ui/screen.h"
#include "ui/sdl_display.h"

namespace uitest {

// A chip with three channels whose display records the test writes, and a
// register area it dumps `dump_length` bytes of.
class FakeChip : public ssSoundChip {
 public:
  static constexpr int kChannels = 3;
  FakeChip() {
    name_ = "FAKE";
    clock_ = 3579545;
    register_area_size_ = 256;
    for (int i = 0; i < kChannels; ++i) info[i].SetName("FAKE", i + 1);
    std::memset(regs, 0, sizeof regs);
  }
  int GetOutputCount() override { return 0; }
  ssOutputFormat GetOutputFormat(int) override { return SS_OUTPUT_NONE; }
  void Render(void**, unsigned, unsigned) override {}
  int GetChannelCount() override { return kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override {
    return channel >= 0 && channel < kChannels ? &info[channel] : nullptr;
  }
  int DumpRegisters(uint8_t* dest, int max_len, int start) override {
    const int n = std::min(dump_length - start, max_len);
    if (n <= 0) return 0;
    std::memcpy(dest, regs + start, static_cast<size_t>(n));
    return n;
  }
  // A key-on as a chip reports it: status 255 with the levels and note.
  void KeyOn(int ch, int note, int left, int right, int decay = 1, int hold = 0) {
    info[ch].note = static_cast<uint8_t>(note);
    info[ch].levels[0] = static_cast<uint8_t>(left);
    info[ch].levels[1] = static_cast<uint8_t>(right);
    info[ch].decay = static_cast<uint8_t>(decay);
    info[ch].hold_time = static_cast<uint32_t>(hold);
    info[ch].KeyOn();
  }

  ssChannelInfo info[kChannels];
  uint8_t regs[4096];
  int dump_length = 4096;
};

// Probe skin: every image is made of colours that name what was drawn.
//   kbd   strip s (rows 12s..12s+11): 0x30xx50, xx = 16s + 8
//   pan   position p (rows 4p..4p+3): 0x80xx40, xx = 10p + 5
//   spe   level v (columns 6v..6v+5): 0xxx8030, xx = 16v + 8
//   lcd   digit d: 0x4040xx, xx = 20d + 10
//   font  cell of code c: 0xcc40A0 (SkinDir's font)
//   back  0x102030; base: backdrop 0x505050, cursor mark 0x60E060, icons
inline constexpr uint32_t kBack = 0x102030;
inline constexpr uint32_t kBackdrop = 0x505050;
inline constexpr uint32_t kCursorMark = 0x60E060;
inline void write_probe_skin(SkinDir& skin) {
  skin.write_all(true);
  write_bmp(skin.file("back.bmp"), 800, 600, [](int, int) { return kBack; });
  write_bmp(skin.file("base.bmp"), 64, 48, [](int x, int y) {
    if (y < 8 && x < 12) return kBackdrop;
    if (y < 8 && x >= 13 && x < 19) return kCursorMark;
    return y < 32 ? 0x1E3C1Eu : 0x462814u;
  });
  write_bmp(skin.file("kbd.bmp"), 35, 168, [](int, int y) { return 0x300050u | ((y / 12) * 16 + 8) << 8; });
  write_bmp(skin.file("pan.bmp"), 32, 84, [](int, int y) { return 0x800040u | ((y / 4) * 10 + 5) << 8; });
  write_bmp(skin.file("spe.bmp"), 96, 48, [](int x, int) { return 0x008030u | ((x / 6) * 16 + 8) << 16; });
  write_bmp(skin.file("lcd.bmp"), 60, 8, [](int x, int) { return 0x404000u | ((x / 6) * 20 + 10); });
}

class ScreenFixture : public DisplayTest {
 protected:
  // RGB of the level colours set below (skin colours are 0x00BBGGRR).
  static constexpr uint32_t kLevelOn = 0xFF0000, kLevelOff = 0x00FF00;

  void SetUp() override {
    DisplayTest::SetUp();
    ssSoundTask::DestroyInstance();
    write_probe_skin(skin_);
    task_ = &ssSoundTask::GetInstance();
    ssSettings& s = task_->GetSettings();
    s.LoadSkin(skin_.dir());
    s.skin.level_foreground = 0x0000FF;
    s.skin.level_background = 0x00FF00;
    s.display_method = 1;
    s.buffer = 0;
    s.redraw_slice = 1 << 30;  // no timer ticks during a test
    s.level_interval_kon = 2;
    s.level_interval_kof = 1;
  }
  void TearDown() override {
    screen_.reset();
    ssSoundTask::DestroyInstance();
    DisplayTest::TearDown();
  }
  // Starts a new screen with the chip in the mixer.
  void Start() {
    if (!chip_added_) task_->AddChip(&chip_);
    chip_added_ = true;
    screen_ = std::make_unique<ssScreen>();
    ASSERT_TRUE(screen_->Init(&window_, task_));
    display_ = static_cast<ssSdlDisplay*>(screen_->GetBackEnd());
  }
  // One rendered slice and one tick, then a frame.
  void Step() {
    screen_->Sample();
    screen_->Tick();
    screen_->Paint();
  }
  uint32_t px(int x, int y) { return static_cast<uint32_t>(display_->surface().read_pixel(x, y)) & 0xFFFFFF; }

  // The font code drawn at the 6 x 8 cell whose top-left is (x, y); -1 when
  // the cell shows something else.
  int char_at(int x, int y) {
    const uint32_t c = px(x + 2, y + 3);
    return (c & 0xFFFF) == 0x40A0 ? static_cast<int>(c >> 16) : -1;
  }
  std::string text_at(int x, int y, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
      const int c = char_at(x + 6 * i, y);
      out += c < 0 ? '?' : static_cast<char>(c);
    }
    return out;
  }
  // The keyboard strip shown by octave n of row i (0 plain, 1 to 12 keys
  // c to b, 13 greyed); -1 when no keyboard is there.
  int strip_at(int row, int n, int dx = 17) {
    const uint32_t c = px(18 + 35 * n + dx, 22 * row + 15);
    if ((c & 0xFF00FF) != 0x300050) return -1;
    return static_cast<int>(((c >> 8) & 0xFF) - 8) / 16;
  }
  int pan_at(int row) {
    const uint32_t c = px(pos_pan() + 16, 22 * row + 5);
    if ((c & 0xFF00FF) != 0x800040) return -1;
    return static_cast<int>(((c >> 8) & 0xFF) - 5) / 10;
  }
  // Lengths of the left and right level bars of row i (pixels of the
  // foreground colour), and whether the rest is background.
  int left_bar(int row) {
    int n = 0;
    for (int x = pos_level(); x < pos_level() + 64; ++x) n += px(x, 22 * row + 5) == kLevelOn;
    return n;
  }
  int right_bar(int row) {
    int n = 0;
    for (int x = pos_level() + 112; x < pos_level() + 176; ++x) n += px(x, 22 * row + 5) == kLevelOn;
    return n;
  }
  bool bars_empty(int row) {
    return left_bar(row) == 0 && right_bar(row) == 0 && px(pos_level(), 22 * row + 5) == kLevelOff &&
           px(pos_level() + 175, 22 * row + 5) == kLevelOff;
  }
  int pos_level() { return task_->GetSettings().skin.pos_level; }
  int pos_pan() { return task_->GetSettings().skin.pos_pan; }
  int pos_note() { return task_->GetSettings().skin.pos_note; }

  SkinDir skin_;
  ssSoundTask* task_ = nullptr;
  FakeChip chip_;
  bool chip_added_ = false;
  std::unique_ptr<ssScreen> screen_ = std::make_unique<ssScreen>();
  ssSdlDisplay* display_ = nullptr;
};

}  // namespace uitest
