// What a frame draws, probed on the offscreen back end with a skin whose
// colours name the image part that was drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <cmath>

#include "core/fft.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "tests/support/z80_ram.h"
#include "tests/ui/screen_fixture.h"
#include "titles/driver_config.h"

namespace {

using uitest::FakeChip;

class ScreenDraw : public uitest::ScreenFixture {};

TEST_F(ScreenDraw, ThreeChannelsLeaveTheOtherRowsGreyedAndEmpty) {
  chip_.info[2].real_chip = 1;
  Start();
  Step();
  // A channel a real chip plays is marked before its name.
  EXPECT_EQ(char_at(10, 22 * 2 + 1), '*');
  EXPECT_EQ(char_at(10, 22 * 1 + 1), -1);
  for (int row = 0; row < 16; ++row) {
    SCOPED_TRACE(row);
    const bool channel = row < FakeChip::kChannels;
    EXPECT_EQ(strip_at(row, 0), channel ? 0 : 13);
    EXPECT_EQ(strip_at(row, 10), channel ? 0 : 13);
    EXPECT_TRUE(bars_empty(row));
    // Channel number on the LCD digits: "01", "02", ...
    EXPECT_EQ(px(3, 22 * row + 15), 0x404000u | ((row + 1) / 10 * 20 + 10));
    EXPECT_EQ(px(9, 22 * row + 15), 0x404000u | ((row + 1) % 10 * 20 + 10));
    if (channel) {
      EXPECT_EQ(text_at(18, 22 * row + 1, 8), "FAKE Ch" + std::to_string(row + 1));
    } else {
      EXPECT_EQ(px(20, 22 * row + 4), uitest::kBack);
    }
  }
}

TEST_F(ScreenDraw, KeyOnLightsItsKeyAndShowsTheNote) {
  Start();
  const struct {
    int note, octave, key;
    const char* text;
  } cases[] = {
      {57, 4, 9, "o4a "},                   // the A at 440 Hz
      {0, 0, 0, "o0c "},
      {127, 10, 7, "o\x80g "},              // octave 10 uses code 128
      {61, 5, 1, "o5c+"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    chip_.KeyOn(1, c.note, 100, 100);
    Step();
    EXPECT_EQ(strip_at(1, c.octave, 1), c.key + 1);
    EXPECT_EQ(strip_at(1, c.octave, 34), c.key + 1);
    for (int n = 0; n < 11; ++n) {
      if (n == c.octave) continue;
      EXPECT_EQ(strip_at(1, n), 0) << n;
    }
    EXPECT_EQ(text_at(pos_note(), 23, 4), c.text);
    EXPECT_EQ(strip_at(0, c.octave), 0);  // other rows stay dark
  }
  // The key lit by note 57 spans x 158 to 193.
  chip_.KeyOn(1, 57, 100, 100);
  Step();
  EXPECT_EQ(px(158, 22 + 15), px(192, 22 + 15));
  EXPECT_NE(px(157, 22 + 15), px(158, 22 + 15));
  EXPECT_NE(px(193, 22 + 15), px(192, 22 + 15));
  // Key-off: the octave goes dark and the note text blank.
  chip_.info[1].KeyOff();
  chip_.info[1].status = 0;
  Step();
  EXPECT_EQ(strip_at(1, 4), 0);
  EXPECT_EQ(text_at(pos_note(), 23, 4), "    ");
}

TEST_F(ScreenDraw, LevelBarsGrowFromTheMiddleAndPanShows) {
  Start();
  chip_.KeyOn(0, 57, 80, 126, /*decay=*/0);
  chip_.info[0].pan = 3;
  Step();
  EXPECT_EQ(left_bar(0), 40);
  EXPECT_EQ(right_bar(0), 63);
  // The left bar ends at its right end, the right bar starts at its left.
  EXPECT_EQ(px(pos_level() + 63, 5), kLevelOn);
  EXPECT_EQ(px(pos_level() + 23, 5), kLevelOff);
  EXPECT_EQ(px(pos_level() + 112, 5), kLevelOn);
  EXPECT_EQ(pan_at(0), 3);
  EXPECT_EQ(pan_at(1), 10);
  // With a decay byte the bars sink one pixel every level_interval_kon (2)
  // ticks while the key is held; the steady bar of row 0 stays.
  chip_.KeyOn(1, 57, 100, 60, /*decay=*/1);
  Step();  // the key-on slice and its first tick
  EXPECT_EQ(left_bar(1), 50);
  for (int i = 0; i < 9; ++i) Step();
  EXPECT_EQ(left_bar(1), 45);
  EXPECT_EQ(right_bar(1), 25);
  EXPECT_EQ(left_bar(0), 40);
  // After key-off they sink every level_interval_kof (1) tick.
  chip_.info[1].status = 0;
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(left_bar(1), 35);
  EXPECT_EQ(right_bar(1), 15);
}

TEST_F(ScreenDraw, MutedChannelShowsPan20AnEmptyBarAndAGreyedKeyboard) {
  Start();
  chip_.KeyOn(2, 57, 100, 100, 0);
  Step();
  EXPECT_EQ(left_bar(2), 50);
  task_->SetChannelMute(2, true);
  Step();
  EXPECT_EQ(pan_at(2), 20);
  EXPECT_TRUE(bars_empty(2));
  EXPECT_EQ(strip_at(2, 4), 13);
  EXPECT_EQ(text_at(pos_note(), 22 * 2 + 1, 4), "    ");
  // Unmuting goes on from what the channel shows now.
  task_->SetChannelMute(2, false);
  Step();
  EXPECT_EQ(strip_at(2, 0), 0);
  EXPECT_EQ(strip_at(2, 4), 10);
  EXPECT_EQ(pan_at(2), 10);
}

TEST_F(ScreenDraw, DisplayLagsTheNewestSliceByBuffer) {
  const struct {
    int buffer, delay;
  } cases[] = {{0, 0}, {3, 3}, {16, 16}, {100, 63}, {-5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buffer);
    screen_.reset();
    ssSoundTask::DestroyInstance();
    chip_added_ = false;
    task_ = &ssSoundTask::GetInstance();
    ssSettings& s = task_->GetSettings();
    s.LoadSkin(skin_.dir());
    s.display_method = 1;
    s.redraw_slice = 1 << 30;
    s.buffer = c.buffer;
    chip_.info[0].Reset();
    Start();
    EXPECT_EQ(screen_->DisplayDelay(), c.delay);
    chip_.KeyOn(0, 57, 100, 100, 0);
    screen_->Sample();
    screen_->Paint();
    // The key shows once the slice that carried it is `delay` slices old.
    EXPECT_EQ(strip_at(0, 4), c.delay == 0 ? 10 : 0);
    for (int i = 1; i <= c.delay; ++i) {
      screen_->Sample();
      screen_->Paint();
      EXPECT_EQ(strip_at(0, 4), i == c.delay ? 10 : 0) << i;
    }
  }
}

TEST_F(ScreenDraw, RegisterPageShowsZerosPastTheDump) {
  for (int i = 0; i < 4096; ++i) chip_.regs[i] = static_cast<uint8_t>(0xA0 + (i & 15));
  chip_.dump_length = 200;
  Start();
  Step();
  EXPECT_EQ(text_at(572, 87, 3), "[1]");
  EXPECT_EQ(text_at(592, 87, 2), "+0");
  EXPECT_EQ(text_at(592 + 13 * 15, 87, 2), "+F");
  const struct {
    int row, column;
    const char* address;
    const char* byte;
  } cases[] = {
      {0, 0, "000", "A0"},  {0, 15, "000", "AF"}, {12, 7, "0C0", "A7"},  // byte 199
      {12, 8, "0C0", "00"},                                               // byte 200
      {31, 15, "1F0", "00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row * 16 + c.column);
    EXPECT_EQ(text_at(572, 96 + 8 * c.row, 3), c.address);
    EXPECT_EQ(text_at(592 + 13 * c.column, 96 + 8 * c.row, 2), c.byte);
  }
}

TEST_F(ScreenDraw, SpectrumShowsTheAnalysersBandsOfTheShownSlice) {
  Start();
  ssFft* fft = task_->GetFft();
  const int bands = fft->GetBandCount();
  ASSERT_GT(bands, 0);
  // The level of band b on side 0 or 1 as its column shows it.
  auto shown = [&](int side, int b) {
    const uint32_t c = px(584 + 119 * side + 6 * b + 2, 50);
    return (c & 0xFFFF) == 0x8030 ? static_cast<int>(((c >> 16) - 8) / 16) : -1;
  };
  // A 1 kHz tone on the left, a 5 kHz one on the right.
  std::vector<int32_t> frames(2 * 8192);
  for (size_t i = 0; i < frames.size() / 2; ++i) {
    frames[2 * i] = static_cast<int32_t>(30000 * std::sin(2 * M_PI * 1000.0 * i / 44100.0));
    frames[2 * i + 1] = static_cast<int32_t>(30000 * std::sin(2 * M_PI * 5000.0 * i / 44100.0));
  }
  fft->Feed(frames.data(), static_cast<int>(frames.size() / 2));
  fft->Compute();
  Step();
  int lit = 0;
  for (int side = 0; side < 2; ++side)
    for (int b = 0; b < bands; ++b) {
      EXPECT_EQ(shown(side, b), fft->GetBands(side)[b]) << side << " " << b;
      lit += fft->GetBands(side)[b] > 0;
    }
  EXPECT_GT(lit, 1);
  // Silence: the next slice's bands replace them.
  std::fill(frames.begin(), frames.end(), 0);
  fft->Feed(frames.data(), static_cast<int>(frames.size() / 2));
  fft->Compute();
  Step();
  for (int side = 0; side < 2; ++side)
    for (int b = 0; b < bands; ++b) EXPECT_EQ(shown(side, b), fft->GetBands(side)[b]) << side << " " << b;
}

using Z80Board = mirl_test::Z80Ram;

TEST_F(ScreenDraw, ProcessorViewShowsARunningZ80InTwoColumns) {
  Z80Board board;
  const uint8_t program[] = {
      0x31, 0x00, 0xF0,  // LD SP,F000h
      0x01, 0xEF, 0xBE,  // LD BC,BEEFh
      0xD9,              // EXX
      0x3E, 0x5A,        // LD A,5Ah
      0x18, 0xFE,        // JR $ (at 09h)
  };
  std::memcpy(board.ram, program, sizeof program);
  ASSERT_TRUE(cpu_clear_context(z80_info));
  cpu_get_info(z80_info, CPU_INFO_INIT).init(0, 0, nullptr, nullptr);
  z80_reset();
  for (int i = 0; i < 8; ++i) z80_execute(1);

  // The task's own panel, as a driver's Open fills it.
  task_->GetDriverInfo()->SetCpus(driver_cpu::kZ80);
  Start();
  // After each rendered slice the sound thread takes the panel's values and
  // refreshes it; the tick shows the capture, so two slices show the first
  // refresh.
  screen_->NotifyRendered();
  screen_->NotifyRendered();
  screen_->Tick();
  screen_->Paint();
  // Row r at x 410 (even) or 490 (odd), y 88 + 10 (r / 2); the value's
  // last digit at x + 66.
  const struct {
    int row;
    const char* name;
    const char* value;
  } cases[] = {
      {0, " AF:", "5A??"},    // A in the high byte, F unchecked
      {3, "BC':", "BEEF"},    // the BC loaded before EXX
      {12, " PC:", "0009"},   // on the JR
      {14, " SP:", "F000"},
      {20, " IM:", "00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int x = (c.row & 1) ? 490 : 410;
    const int y = 88 + 10 * (c.row / 2);
    EXPECT_EQ(text_at(x, y, 4), c.name);
    const int digits = static_cast<int>(std::strlen(c.value));
    std::string shown = text_at(x + 66 - 6 * (digits - 1), y, digits);
    for (int i = 0; i < digits; ++i)
      if (c.value[i] == '?') shown[i] = '?';
    EXPECT_EQ(shown, c.value);
  }
  // Only the low digits of a 2-byte register: nothing before them.
  EXPECT_EQ(char_at(410 + 66 - 6 * 4, 88 + 60), -1);
}

TEST_F(ScreenDraw, LongTitleIsClippedAndRepeatsAfterTheSeparator) {
  Start();
  screen_->SetTitleText(std::string(100, 'W'));
  ASSERT_TRUE(screen_->IsTitleScrolling());
  Step();
  // The title line's icon stays; text starts at x 40.
  EXPECT_EQ(px(1, 361), 0x1E3C1Eu);
  // Wrap: after the scroll the offset stays within one period.
  const int period = screen_->TitlePeriod();
  int last = 0;
  bool wrapped = false;
  for (int i = 0; i < 64 + 3 * period && !wrapped; ++i) {
    screen_->Tick();
    const int x = screen_->TitleOffset();
    EXPECT_GT(x, -period);
    EXPECT_LE(x, 0);
    wrapped = x > last;
    last = x;
  }
  EXPECT_TRUE(wrapped);
}

TEST_F(ScreenDraw, SelectorShowsAFolderWithTheCursorBar) {
  ssFolder root("root");
  ssFolder a("alpha"), b("beta");
  root.Add(&a);
  root.Add(&b);
  Start();
  screen_->ShowFolder(&root, nullptr);
  screen_->Paint();
  // A text face draws the names; the cursor bar lies under row 0, two pixels
  // thick, from the margin to the right edge.
  const uint32_t cursor = px(400, 391);
  EXPECT_EQ(px(400, 390), cursor);
  EXPECT_NE(px(400, 389), cursor);
  EXPECT_EQ(px(799, 391), cursor);
  EXPECT_EQ(screen_->CurrentNode(), &root);
  // In mode 2 the area is blank, the bar stays.
  screen_->SetMode(2);
  screen_->Paint();
  EXPECT_EQ(px(400, 391), cursor);
}

// A back end that records what the screen asks of it: text as the screen
// passes it, rectangles, images and characters.
class Recorder : public ssDirectX {
 public:
  struct Call {
    char op;  // 'T' text, 'F' fill, 'I' image, 'C' character, 'R' restore
    int x = 0, y = 0;
    std::string text;
    int kind = 0;  // colour kind, image index or character code
    ssRect rect;   // fill, clip, image source or restored rectangle
    bool clipped = false;
  };
  Recorder() { ready_ = true; }
  void DrawText(int x, int y, const char* text, int length, int kind, const ssRect* clip) override {
    calls.push_back({'T', x, y, std::string(text, static_cast<size_t>(length)), kind, clip ? *clip : ssRect{}, clip != nullptr});
  }
  void MeasureText(const char*, int length, int* width, int* height) override {
    *width = 8 * length;
    *height = 16;
  }
  void FillRect(const ssRect& rect, int kind) override { calls.push_back({'F', 0, 0, {}, kind, rect, false}); }
  void DrawImage(int index, int x, int y, const ssRect* src) override {
    calls.push_back({'I', x, y, {}, index, *src, false});
  }
  void DrawChar(int x, int y, int code, int) override { calls.push_back({'C', x, y, {}, code, {}, false}); }
  void RestoreBack(int l, int t, int r, int b) override { calls.push_back({'R', 0, 0, {}, 0, {l, t, r, b}, false}); }

  std::vector<Call> Texts() const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.op == 'T') out.push_back(c);
    return out;
  }
  bool HasFill(const ssRect& r, int kind) const {
    for (const Call& c : calls)
      if (c.op == 'F' && c.kind == kind && c.rect.left == r.left && c.rect.top == r.top && c.rect.right == r.right &&
          c.rect.bottom == r.bottom)
        return true;
    return false;
  }
  std::vector<Call> calls;
};

class ScreenCalls : public uitest::ScreenFixture {
 protected:
  // Starts the screen and puts a recorder of the given kind in its back
  // end's place.
  Recorder& StartRecording(int kind = 1) {
    Start();
    auto recorder = std::make_unique<Recorder>();
    Recorder* r = recorder.get();
    screen_->UseBackEnd(std::move(recorder), kind);
    return *r;
  }
};

TEST_F(ScreenCalls, SelectorNamesAreCutToTheAreaWidth) {
  const struct {
    int margin, name_length, passed;
  } cases[] = {{16, 98, 98}, {16, 99, 96}, {16, 100, 96}, {16, 10, 10}, {0, 100, 100}, {0, 101, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.margin << " " << c.name_length);
    task_->GetSettings().selector_margin = c.margin;
    Recorder& r = StartRecording();
    ssFolder root("root"), child(std::string(static_cast<size_t>(c.name_length), 'n')), second("b");
    root.Add(&child);
    root.Add(&second);
    screen_->ShowFolder(&root, nullptr);
    screen_->Paint();
    const auto texts = r.Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0].x, c.margin);
    EXPECT_EQ(texts[0].y, 376);
    EXPECT_EQ(static_cast<int>(texts[0].text.size()), c.passed);
    EXPECT_EQ(texts[1].text, "b");
    EXPECT_EQ(texts[1].y, 392);
    // The cursor bar under row 0, two pixels thick.
    EXPECT_TRUE(r.HasFill({c.margin, 390, 800 - c.margin, 392}, ssDirectX::kCursor));
  }
}

TEST_F(ScreenCalls, ModesShowTheirLines) {
  task_->GetSettings().selector_margin = 8;
  Recorder& r = StartRecording();
  ssDriverConfig entry;
  entry.xmlFile = "list.xml";
  entry.archive = "demo";
  entry.AddTitle(1, "first");
  const struct {
    int mode;
    std::vector<std::pair<int, std::string>> lines;  // y, text
    bool cursor_bar;
  } cases[] = {
      {0, {{376, "first"}}, true},
      {1, {{392, "second"}}, false},
      {2, {}, true},
      {3, {{392, " During Transfer"}, {408, "     load        5/10 [50%]"}}, false},
      {4, {{392, "       xml : list.xml"}, {408, "   archive : demo"}, {440, "      FAKE : 3579545Hz"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    screen_->ShowFolder(&entry, nullptr);
    screen_->SetMode(c.mode);
    screen_->AddMessage("first message");
    screen_->AddMessage("second");
    screen_->BeginProgress("load", 10);
    screen_->SetProgress(5);
    if (c.mode == 1) screen_->AddMessage("second");  // the newest line of the ring
    r.calls.clear();
    screen_->Paint();
    std::vector<std::pair<int, std::string>> lines;
    for (const auto& t : r.Texts())
      if (t.y >= 376) lines.push_back({t.y, t.text});
    EXPECT_EQ(lines, c.lines);
    for (const auto& t : r.Texts()) {
      if (t.y < 376) continue;
      EXPECT_EQ(t.x, 8);
    }
    EXPECT_EQ(r.HasFill({8, 390, 792, 392}, ssDirectX::kCursor), c.cursor_bar);
  }
}

TEST_F(ScreenCalls, ScrollingTitleRepeatsAfterTheSeparatorInsideItsClip) {
  Recorder& r = StartRecording();
  const std::string title(100, 't');  // 800 pixels wide on the recorder
  screen_->SetTitleText(title);
  ASSERT_TRUE(screen_->IsTitleScrolling());
  EXPECT_EQ(screen_->TitlePeriod(), 800 + 32 + 16);
  for (int i = 0; i < 63 + 3 * 5; ++i) screen_->Tick();  // the 64th moves it, then every 3rd
  ASSERT_EQ(screen_->TitleOffset(), -5);
  r.calls.clear();
  screen_->Paint();
  std::vector<Recorder::Call> line;
  for (const auto& t : r.Texts())
    if (t.y == 360) line.push_back(t);
  ASSERT_EQ(line.size(), 3u);
  EXPECT_EQ(line[0].x, 35);
  EXPECT_EQ(line[0].text, title);
  EXPECT_EQ(line[1].x, 35 + 800 + 8);
  EXPECT_EQ(line[1].text, " -- ");
  EXPECT_EQ(line[2].x, 35 + 800 + 8 + 32 + 8);
  EXPECT_EQ(line[2].text, title);
  for (const auto& t : line) {
    EXPECT_TRUE(t.clipped);
    EXPECT_EQ(t.rect.left, 40);
    EXPECT_EQ(t.rect.right, 800);
    EXPECT_EQ(t.kind, ssDirectX::kTitleText);
  }
  // A title of 760 pixels does not scroll.
  screen_->SetTitleText(std::string(95, 't'));
  EXPECT_FALSE(screen_->IsTitleScrolling());
}

// The characters drawn on the line at y from x on, as one string ('?' where
// no character was drawn).
std::string chars_on_line(const Recorder& r, int x, int y, int length) {
  std::string out(static_cast<size_t>(length), '?');
  for (const auto& c : r.calls)
    if (c.op == 'C' && c.y == y && c.x >= x && c.x < x + 6 * length && (c.x - x) % 6 == 0)
      out[static_cast<size_t>((c.x - x) / 6)] = static_cast<char>(c.kind);
  return out;
}

TEST_F(ScreenCalls, ChannelCursorMarkFollowsTheCursorAndReplacesTheSelectorBar) {
  Recorder& r = StartRecording();
  ssFolder root("root"), a("alpha");
  root.Add(&a);
  screen_->ShowFolder(&root, nullptr);
  auto marks = [&] {
    std::vector<int> ys;
    for (const auto& c : r.calls)
      if (c.op == 'I' && c.kind == ssDirectX::kBase && c.x == 1 && c.rect.left == 13 && c.rect.top == 0 &&
          c.rect.right == 19 && c.rect.bottom == 8)
        ys.push_back(c.y);
    return ys;
  };
  screen_->Paint();
  EXPECT_TRUE(marks().empty());
  screen_->OnKeyDown(plat::vk::kTab);
  ASSERT_TRUE(screen_->ChannelSelect());
  r.calls.clear();
  screen_->Paint();
  EXPECT_EQ(marks(), std::vector<int>{1});
  for (const auto& c : r.calls) EXPECT_FALSE(c.op == 'F' && c.kind == ssDirectX::kCursor);  // no selector bar
  screen_->OnKeyDown(plat::vk::kDown);
  screen_->OnKeyDown(plat::vk::kDown);
  r.calls.clear();
  screen_->Paint();
  EXPECT_EQ(marks(), std::vector<int>{22 * 2 + 1});
  // The mark of the row that lost it was restored from the background.
  bool restored = false;
  for (const auto& c : r.calls)
    restored |= c.op == 'I' && c.kind == ssDirectX::kBack && c.x == 1 && c.y == 1 && c.rect.right == 7;
  EXPECT_TRUE(restored);
}

// The command thread shows the folder of a title it opens (which resets the
// channel list's view) while the window's thread draws frames and takes
// channel keys: the frame reads the view from its copy and the keys move it
// under the draw lock (a thread checker build reports any access outside).
TEST_F(ScreenCalls, AFolderShownFromAnotherThreadWhileFramesDrawAndKeysMoveTheChannelCursor) {
  StartRecording();
  ssFolder root("root"), a("alpha");
  root.Add(&a);
  screen_->ShowFolder(&root, nullptr);
  screen_->OnKeyDown(plat::vk::kTab);
  ASSERT_TRUE(screen_->ChannelSelect());
  std::thread command([&] {
    for (int i = 0; i < 200; ++i) screen_->ShowFolder(&root, nullptr);
  });
  for (int i = 0; i < 50; ++i) {
    for (int key : {plat::vk::kDown, plat::vk::kDown, plat::vk::kUp}) screen_->OnKeyDown(key);
    screen_->Paint();
  }
  command.join();
  screen_->ShowFolder(&root, nullptr);
  EXPECT_EQ(screen_->ChannelCursor(), 0);
}

TEST_F(ScreenCalls, IncrementalSearchLinesShowTheTextPaddedTo24) {
  Recorder& r = StartRecording();
  ssFolder root("root"), a("alpha");
  root.Add(&a);
  screen_->ShowFolder(&root, nullptr);
  screen_->OnKeyDown(plat::vk::kControl);
  screen_->OnKeyDown('I');
  screen_->OnKeyUp(plat::vk::kControl);
  ASSERT_TRUE(screen_->ISearchOn());
  screen_->OnChar('l');
  screen_->OnChar('p');
  r.calls.clear();
  screen_->Paint();
  EXPECT_EQ(chars_on_line(r, 410, 339, 12), "/ i-search /");
  EXPECT_EQ(chars_on_line(r, 410, 348, 25), "lp" + std::string(22, ' ') + "?");
}

TEST_F(ScreenCalls, ScrollingTitleWrapsBackByExactlyOnePeriod) {
  // 100 characters of 8 pixels and a 32-pixel separator: a period of 848.
  const struct {
    int speed, interval;
  } cases[] = {{4, 1}, {3, 2}, {16 + 5, 1}};  // the speed's low four bits are the step
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    task_->GetSettings().title_speed = c.speed;
    task_->GetSettings().title_interval = c.interval;
    StartRecording();
    screen_->SetTitleText(std::string(100, 't'));
    ASSERT_EQ(screen_->TitlePeriod(), 848);
    const int step = c.speed & 15;
    for (int i = 0; i < 63; ++i) screen_->Tick();
    EXPECT_EQ(screen_->TitleOffset(), 0);  // a new title waits 64 ticks
    int expected = 0;
    for (int move = 0; move < 2 * 848 / step + 3; ++move) {
      for (int t = 0; t < (move == 0 ? 1 : c.interval); ++t) screen_->Tick();
      expected -= step;
      if (expected + 848 <= 0) expected += 848;
      ASSERT_EQ(screen_->TitleOffset(), expected) << move;
    }
  }
}

TEST_F(ScreenCalls, TitleAndSelectorChangesAskForTheirPartOnlyOnTheBlitDevice) {
  for (int kind : {0, 1, 2, 3}) {
    SCOPED_TRACE(kind);
    StartRecording(kind);
    const int32_t title = kind == 0 ? ssScreen::kRedrawTitle : ssScreen::kRedrawAll;
    const int32_t selector = kind == 0 ? ssScreen::kRedrawSelector : ssScreen::kRedrawAll;
    const struct {
      const char* what;
      std::function<void()> change;
      int32_t bits;
    } cases[] = {
        {"title", [&] { screen_->SetTitleText("a title"); }, title},
        {"message", [&] { screen_->AddMessage("loading"); }, selector},
        {"progress", [&] { screen_->BeginProgress("load", 3); }, selector},
        {"progress step", [&] { screen_->SetProgress(1); }, selector},
        {"mode", [&] { screen_->SetMode(0); }, ssScreen::kRedrawAll},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      screen_->Paint();
      ASSERT_EQ(screen_->PendingRedraw(), 0);
      c.change();
      EXPECT_EQ(screen_->PendingRedraw(), c.bits);
    }
    // A scroll step of a long title asks for the title line the same way.
    screen_->SetTitleText(std::string(100, 't'));
    for (int i = 0; i < 63; ++i) screen_->Tick();
    screen_->Paint();
    screen_->Tick();
    ASSERT_EQ(screen_->TitleOffset(), -1);
    EXPECT_EQ(screen_->PendingRedraw() & title, title);
    EXPECT_EQ(screen_->PendingRedraw() == ssScreen::kRedrawAll, kind != 0);
  }
}

TEST_F(ScreenCalls, BlitDeviceRedrawsOnlyWhatChanged) {
  Recorder& r = StartRecording(0);
  screen_->Sample();
  screen_->Paint();  // the full redraw
  EXPECT_GT(r.calls.size(), 1000u);
  r.calls.clear();
  screen_->Paint();
  EXPECT_TRUE(r.calls.empty()) << r.calls.size();

  // A key-on on channel 2: its octave, its note and its bars, nothing else
  // (and octave 10 of the row drawn plain once more: the row showed no note).
  chip_.KeyOn(1, 57, 80, 40, 0);
  screen_->Sample();
  r.calls.clear();
  screen_->Paint();
  int keyboard = 0, chars = 0;
  for (const auto& c : r.calls) {
    if (c.op == 'I' && c.kind == ssDirectX::kKbd) {
      ++keyboard;
      EXPECT_EQ(c.y, 22 + 9);
      if (c.x == 158)
        EXPECT_EQ(c.rect.top, 12 * 9 + 12);  // key a lit
      else
        EXPECT_EQ(c.x, 18 + 35 * 10);
    }
    if (c.op == 'C') {
      ++chars;
      EXPECT_EQ(c.y, 23);
    }
  }
  EXPECT_EQ(keyboard, 2);
  EXPECT_EQ(chars, 4);  // "o4a "
  const int x0 = pos_level();
  EXPECT_TRUE(r.HasFill({x0 + 24, 26, x0 + 64, 30}, ssDirectX::kLevelOn));
  EXPECT_TRUE(r.HasFill({x0, 26, x0 + 24, 30}, ssDirectX::kLevelOff));
  EXPECT_TRUE(r.HasFill({x0 + 112, 26, x0 + 132, 30}, ssDirectX::kLevelOn));
  EXPECT_TRUE(r.HasFill({x0 + 132, 26, x0 + 176, 30}, ssDirectX::kLevelOff));
  EXPECT_EQ(r.calls.size(), 2u + 4u + 4u);

  // A changed register byte is drawn again once the tick noted the change.
  ++chip_.regs[0x21];
  screen_->Sample();
  r.calls.clear();
  screen_->Paint();
  std::vector<std::pair<int, int>> at;
  for (const auto& c : r.calls)
    if (c.op == 'C') at.push_back({c.x, c.y});
  EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{592 + 13, 96 + 16}, {598 + 13, 96 + 16}}));
}

}  // namespace
