// One frame of the logical 800 x 600 screen. A full redraw starts from the
// skin's background; otherwise only what the redraw bits name is drawn, plus
// whatever differs from what the frame before drew (the row caches, the
// last-drawn spectrum and the previous register bytes and values).
//
// Layout: 16 channel rows of 22 pixels from y 1 (number, name, an 11-octave
// keyboard, note text, level bars and pan mark), the driver information and
// the spectrum at the top right, the processor registers below them, the
// register page at x 572, the title line at y 360 and the selector from y 376.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/fft.h"
#include "core/settings.h"
#include "core/sound_chip.h"
#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "titles/driver_config.h"
#include "ui/screen.h"

namespace {

constexpr int kLogicalW = 800, kLogicalH = 600;
constexpr int kOctaves = 11;
constexpr int kGreyedStrip = 12;  // keyboard strip of a muted or absent channel
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr const char* kNoteNames[12] = {"c ", "c+", "d ", "d+", "e ", "f ", "f+", "g ", "g+", "a ", "a+", "b "};

// Channel row i: its top and the top of its keyboard.
constexpr int row_top(int i) { return 22 * i + 1; }
constexpr int keyboard_top(int i) { return 22 * i + 9; }

// The banner (application title and version) fits between x 410 and 800.
constexpr size_t kBannerChars = (kLogicalW - 410) / 6;

// The areas a frame of a transparent skin redraws on their own when what
// they show changed: the channel rows; the banner, driver information and
// spectrum; the processor registers (value by value while the processor
// stays; the incremental-search lines below them change only with a whole
// redraw); the register page (row by row while its page and offset stay);
// the title line with the selector (a tall face's title reaches into the
// selector).
constexpr ssRect kChannelArea{0, 0, 410, 360};
constexpr ssRect kInfoArea{410, 0, kLogicalW, 87};
constexpr ssRect kCpuArea{410, 87, 572, 339};
constexpr ssRect kRegisterArea{572, 87, kLogicalW, 360};
constexpr ssRect kListArea{0, 360, kLogicalW, kLogicalH};

}  // namespace

const ssScreen::LevelState& ssScreen::ShownState(int row) const {
  static const LevelState kEmpty{};
  const int ch = first_channel_copy_ + row;
  return ch >= 0 && ch < kShownChannels ? shown_[ch] : kEmpty;
}

void ssScreen::DrawOctave(int row, int n, int k) {
  const ssRect src{0, 12 * k + 12, 35, 12 * k + 24};
  const int x = 18 + 35 * n, y = keyboard_top(row);
  const ssRect back{x, y, x + 35, y + 12};
  back_end_->DrawImageOverBack(ssDirectX::kKbd, x, y, &src, &back);
}

void ssScreen::DrawNote(int row, int n, int k) {
  char text[5] = "    ";
  if (k >= 0) {
    // "o%X%s": octaves above 9 use the font's cells from code 128 on.
    text[0] = 'o';
    text[1] = n <= 9 ? static_cast<char>('0' + n) : static_cast<char>('A' + (n - 10) + 63);
    text[2] = kNoteNames[k % 12][0];
    text[3] = kNoteNames[k % 12][1];
  }
  back_end_->DrawString(pos_note_, row_top(row), text);
}

void ssScreen::DrawBand(int side, int b, int v) {
  const int x = 584 + 119 * side + 6 * b;
  const ssRect src{6 * v, 0, 6 * v + 6, 48};
  const ssRect back{x, 26, x + 6, 74};
  back_end_->DrawImageOverBack(ssDirectX::kSpe, x, 26, &src, &back);
}

void ssScreen::DrawHex32(int x, int y, uint32_t value, int digits) {
  // The last digit lands at x; each one before it 6 pixels further left.
  for (int j = 0; j < digits; ++j) {
    const int shift = 4 * (digits - 1 - j);
    back_end_->DrawChar(x - 6 * (digits - 1 - j), y, kHexDigits[(value >> shift) & 15], -1);
  }
}

// The rows the last capture laid out: never the driver panel's live count.
int ssScreen::CpuRegisterCount() const { return cpu_count_copy_; }

void ssScreen::DrawCpuRegisters(bool names) {
  const int count = CpuRegisterCount();
  for (int r = 0; r < count; ++r) DrawCpuRegister(r, names);
}

// Register r: its name (with names) and its value, when it changed or with
// names.
void ssScreen::DrawCpuRegister(int r, bool names) {
  const int x = (r & 1) ? 490 : 410;
  const int y = 88 + 10 * (r / 2);
  const ssRegisterDef& def = cpu_defs_copy_[r];
  if (names && def.name && def.name[0]) {
    char text[16];
    std::snprintf(text, sizeof text, "%3s:", def.name);
    back_end_->DrawString(x, y, text);
  }
  const int width = std::clamp(def.width, 0, 4);
  if (width == 0) return;
  if (names || cpu_current_copy_[r] != cpu_previous_[r]) {
    DrawHex32(x + 66, y, cpu_current_copy_[r], 2 * width);
    cpu_previous_[r] = cpu_current_copy_[r];
  }
}

void ssScreen::DrawEntryInfo() {
  auto* entry = dynamic_cast<ssDriverConfig*>(current_);
  if (!entry || !task_) return;
  // The chips' names and clocks: only while no driver change runs.
  std::lock_guard<std::mutex> pass(view_mutex_);
  if (!active_) return;
  const int x = task_->GetSettings().selector_margin;
  char text[512];
  auto line = [&](int y) {
    back_end_->DrawText(x, y, text, static_cast<int>(std::strlen(text)), ssDirectX::kSelectText, nullptr);
  };
  std::snprintf(text, sizeof text, "%10s : %s", "xml", entry->xmlFile.c_str());
  line(392);
  std::snprintf(text, sizeof text, "%10s : %s", "archive", entry->archive.c_str());
  line(408);
  int y = 440;
  for (int n = 0; n < 7; ++n) {
    ssSoundChip* chip = task_->GetChip(n);
    if (!chip || chip->GetClock() == 0) continue;
    std::snprintf(text, sizeof text, "%10s : %uHz", chip->GetName().c_str(), static_cast<unsigned>(chip->GetClock()));
    line(y);
    y += 16;
  }
}

void ssScreen::DrawRows(int32_t bits, int channels) {
  if (!(bits & kRedrawRows)) return;
  ssDirectX& d = *back_end_;
  for (int i = 0; i < kRows; ++i) {
    const int ch = first_channel_copy_ + i;
    const int y = row_top(i);
    // Where the cursor mark and the real-hardware mark were.
    const ssRect mark{1, y, 7, y + 8}, star{10, y, 18, y + 8};
    d.DrawImage(ssDirectX::kBack, 1, y, &mark);
    d.DrawImage(ssDirectX::kBack, 10, y, &star);
    const ssRect backdrop{0, 0, 12, 8};
    d.DrawImage(ssDirectX::kBase, 2, 22 * i + 5, &backdrop);
    // "%02d": the first two digits, so channel 100 reads "10".
    char number[12];
    std::snprintf(number, sizeof number, "%02d", ch + 1);
    for (int k = 0; k < 2; ++k) {
      const int digit = number[k] - '0';
      const ssRect src{6 * digit, 0, 6 * digit + 6, 8};
      d.DrawImage(ssDirectX::kLcd, 2 + 6 * k, 22 * i + 13, &src);
    }
    const LevelState& s = ShownState(i);
    const int strip = (s.muted || ch >= channels) ? kGreyedStrip : -1;
    for (int n = 0; n < kOctaves; ++n) DrawOctave(i, n, strip);
    muted_cache_[i] = s.muted;
  }
  // Names come from the live records: only while no driver change runs.
  std::unique_lock<std::mutex> pass(view_mutex_);
  if (!active_) return;
  for (int i = 0; i < kRows; ++i) {
    const int ch = first_channel_copy_ + i;
    if (ch >= channels) break;
    const ssChannelInfo* info = task_->GetChannelInfo(ch);
    if (!info) continue;
    const int y = row_top(i);
    const ssRect name_back{18, y, 148, y + 8};
    d.DrawImage(ssDirectX::kBack, 18, y, &name_back);
    char name[ssChannelInfo::kNameSize + 1];
    std::memcpy(name, info->name, ssChannelInfo::kNameSize);
    name[ssChannelInfo::kNameSize] = '\0';
    d.DrawString(18, y, name);
    if (info->real_chip) d.DrawString(10, y, "*");
  }
}

void ssScreen::DrawKeyboards(int32_t bits, int channels) {
  for (int i = 0; i < kRows && first_channel_copy_ + i < channels; ++i) {
    const LevelState& s = ShownState(i);
    if (s.muted != muted_cache_[i]) {
      for (int n = 0; n < kOctaves; ++n) DrawOctave(i, n, s.muted ? kGreyedStrip : -1);
      DrawNote(i, 0, -1);
      muted_cache_[i] = s.muted;
      note_cache_[i] = 255;
    }
    if (s.muted) continue;
    const int v = note_cache_[i];
    const int n = std::min(v / 12, kOctaves - 1);
    if (s.key == 0) {
      if (v != 255) {
        DrawOctave(i, n, -1);
        DrawNote(i, n, -1);
        note_cache_[i] = 255;
      }
    } else if (s.note != v || (bits & kRedrawRows)) {
      const int m = std::min(s.note / 12, kOctaves - 1);
      if (m != n) DrawOctave(i, n, -1);
      DrawOctave(i, m, s.note % 12);
      DrawNote(i, m, s.note % 12);
      note_cache_[i] = s.note;
    }
  }
}

void ssScreen::DrawPans(int32_t bits, int channels) {
  for (int i = 0; i < kRows && first_channel_copy_ + i < channels; ++i) {
    const LevelState& s = ShownState(i);
    if (s.pan == pan_cache_[i] && !(bits & kRedrawPan)) continue;
    const ssRect src{0, 4 * s.pan, 32, 4 * s.pan + 4};
    back_end_->DrawImage(ssDirectX::kPan, pos_pan_, 22 * i + 4, &src);
    pan_cache_[i] = s.pan;
  }
}

void ssScreen::DrawSpectrum(int32_t bits) {
  if (band_count_ <= 0 || !spectrum_) return;
  for (int side = 0; side < 2; ++side) {
    const uint8_t* levels = bands_copy_[side];
    uint8_t* last = LastBands(side);
    for (int b = 0; b < band_count_; ++b) {
      if (!(bits & kRedrawSpectrum) && levels[b] == last[b]) continue;
      DrawBand(side, b, std::min<int>(levels[b], 15));
      last[b] = levels[b];
    }
  }
}

void ssScreen::DrawRegisterByte(int index) {
  const int r = index / 16, k = index % 16;
  const uint8_t byte = page_copy_[index];
  const int alpha = highlight_copy_[index];
  back_end_->DrawChar(592 + 13 * k, 96 + 8 * r, kHexDigits[byte >> 4], alpha);
  back_end_->DrawChar(598 + 13 * k, 96 + 8 * r, kHexDigits[byte & 15], alpha);
}

// Row r of the register page: its address, then its 16 bytes.
void ssScreen::DrawRegisterRow(int r) {
  ssDirectX& d = *back_end_;
  const int address = reg_offset_copy_ + 16 * r;
  const int y = 96 + 8 * r;
  d.DrawChar(572, y, kHexDigits[(address >> 8) & 15], -1);
  d.DrawChar(578, y, kHexDigits[(address >> 4) & 15], -1);
  d.DrawChar(584, y, kHexDigits[address & 15], -1);
  for (int k = 0; k < 16; ++k) DrawRegisterByte(16 * r + k);
}

void ssScreen::DrawRegisters(int32_t bits) {
  ssDirectX& d = *back_end_;
  const int p = reg_page_copy_;
  if (bits & kRedrawRegisters) {
    d.DrawChar(572, 87, '[', -1);
    d.DrawChar(578, 87, kHexDigits[(p + 1) & 15], -1);
    d.DrawChar(584, 87, ']', -1);
    for (int k = 0; k < 16; ++k) {
      d.DrawChar(592 + 13 * k, 87, '+', -1);
      d.DrawChar(598 + 13 * k, 87, kHexDigits[k], -1);
    }
    for (int r = 0; r < 32; ++r) DrawRegisterRow(r);
  } else {
    for (int i = 0; i < kShownBytes; ++i)
      if (page_copy_[i] != previous_copy_[i]) DrawRegisterByte(i);
  }
  NoteRegistersDrawn();
}

void ssScreen::NoteRegistersDrawn() {
  drawn_page_ = reg_page_copy_;
  drawn_offset_ = reg_offset_copy_;
  std::memcpy(drawn_bytes_, page_copy_, kShownBytes);
  std::memcpy(drawn_highlight_, highlight_copy_, kShownBytes);
}

bool ssScreen::RegisterRowChanged(int r) const {
  // Highlights show only while the back end draws them.
  const size_t at = static_cast<size_t>(16 * r);
  return std::memcmp(drawn_bytes_ + at, page_copy_ + at, 16) != 0 ||
         (back_end_->highlight() && std::memcmp(drawn_highlight_ + at, highlight_copy_ + at, 16) != 0);
}

// Another page or offset redraws the whole page; else each row that changed
// is redrawn in its own 8 pixels.
void ssScreen::DrawChangedRegisterRows() {
  ssDirectX& d = *back_end_;
  if (drawn_page_ != reg_page_copy_ || drawn_offset_ != reg_offset_copy_) {
    d.BeginArea(kRegisterArea);
    d.BeginSprites();
    DrawRegisters(kRedrawAll);
    d.EndSprites();
    d.EndArea();
    return;
  }
  bool any = false;
  for (int r = 0; r < kShownBytes / 16; ++r) {
    if (!RegisterRowChanged(r)) continue;
    const int top = 96 + 8 * r;
    d.BeginArea(ssRect{kRegisterArea.left, top, kRegisterArea.right, top + 8});
    d.BeginSprites();
    DrawRegisterRow(r);
    d.EndSprites();
    d.EndArea();
    any = true;
  }
  if (any) NoteRegistersDrawn();
}

void ssScreen::NoteCpuDrawn() {
  std::memcpy(cpu_drawn_, cpu_current_copy_, sizeof cpu_drawn_);
  std::memcpy(cpu_drawn_defs_, cpu_defs_copy_, sizeof cpu_drawn_defs_);
}

// Other registers (a new processor) redraw the whole view; else each value
// that changed is redrawn in its own cell, 80 pixels of its column by the
// 10 of its row.
void ssScreen::DrawChangedCpuRegisters() {
  ssDirectX& d = *back_end_;
  if (std::memcmp(cpu_drawn_defs_, cpu_defs_copy_, sizeof cpu_drawn_defs_) != 0) {
    d.BeginArea(kCpuArea);
    d.BeginSprites();
    DrawCpuRegisters(true);
    d.EndSprites();
    d.EndArea();
    NoteCpuDrawn();
    return;
  }
  const int count = CpuRegisterCount();
  for (int r = 0; r < count; ++r) {
    if (cpu_drawn_[r] == cpu_current_copy_[r]) continue;
    const int left = (r & 1) ? 490 : kCpuArea.left, top = kCpuArea.top + 10 * (r / 2);
    const ssRect cell{left, top, (r & 1) ? kCpuArea.right : 490, top + 10};
    if (cell.bottom > kCpuArea.bottom) break;  // rows below the area show only in whole frames
    d.BeginArea(cell);
    d.BeginSprites();
    DrawCpuRegister(r, true);
    d.EndSprites();
    d.EndArea();
  }
  NoteCpuDrawn();
}

void ssScreen::DrawLevels(int32_t bits) {
  ssDirectX& d = *back_end_;
  const int x0 = pos_level_;
  for (int i = 0; i < kRows; ++i) {
    const LevelState& s = ShownState(i);
    if (s.left == left_cache_[i] && s.right == right_cache_[i] && !(bits & kRedrawLevels)) continue;
    const int top = 22 * i + 4, bottom = 22 * i + 8;
    // The left bar grows leftwards from its right end, the right bar
    // rightwards from its left end.
    if (s.left > 0) d.FillRect({x0 + 64 - s.left, top, x0 + 64, bottom}, ssDirectX::kLevelOn);
    if (s.left != 64) d.FillRect({x0, top, x0 + 64 - s.left, bottom}, ssDirectX::kLevelOff);
    if (s.right > 0) d.FillRect({x0 + 112, top, x0 + 112 + s.right, bottom}, ssDirectX::kLevelOn);
    if (s.right != 64) d.FillRect({x0 + 112 + s.right, top, x0 + 176, bottom}, ssDirectX::kLevelOff);
    left_cache_[i] = s.left;
    right_cache_[i] = s.right;
  }
}

void ssScreen::DrawSelector(int mode, int message_index) {
  ssDirectX& d = *back_end_;
  d.RestoreBack(0, 376, kLogicalW, 376 + 16 * line_count_);
  const ssSettings& settings = task_->GetSettings();
  const int x = settings.selector_margin;
  // A name wider than the area is passed with the length that fits it.
  auto name_length = [x](size_t bytes) {
    const int n = static_cast<int>(std::min<size_t>(bytes, 1 << 20));
    return 8 * n > kLogicalW - x ? (kLogicalW - 2 * x) / 8 : n;
  };
  if (mode == 0 && current_) {
    if (auto* entry = dynamic_cast<ssDriverConfig*>(current_)) {
      const int count = static_cast<int>(entry->titles.size());
      for (int j = 0; j < line_count_ && top_row_ + j < count; ++j) {
        const std::string& name = entry->titles[top_row_ + j].name;
        d.DrawText(x, 376 + 16 * j, name.data(), name_length(name.size()), ssDirectX::kSelectText, nullptr);
      }
    } else if (!current_->IsConfig()) {
      const int count = current_->GetCount();
      for (int j = 0; j < line_count_ && top_row_ + j < count; ++j) {
        const ssIfFolder* child = current_->GetChild(top_row_ + j);
        if (!child) continue;
        const std::string name = child->GetName();
        d.DrawText(x, 376 + 16 * j, name.data(), name_length(name.size()), ssDirectX::kSelectText, nullptr);
      }
    }
  } else if (mode == 1) {
    const std::string& line = messages_[message_index & (kMessageLines - 1)];
    d.DrawText(x, 392, line.data(), static_cast<int>(line.size()), ssDirectX::kSelectText, nullptr);
  } else if (mode == 3) {
    d.DrawText(x, 392, " During Transfer", 16, ssDirectX::kSelectText, nullptr);
    const std::string& line = progress_[message_index & (kMessageLines - 1)];
    d.DrawText(x, 408, line.data(), static_cast<int>(line.size()), ssDirectX::kSelectText, nullptr);
  } else if (mode == 4) {
    DrawEntryInfo();
  }
  if ((mode == 0 || mode == 2) && !channel_select_) {
    // A bar of the cursor thickness whose lower edge is the cursor row's.
    const int bottom = 392 + 16 * (cursor_row_ - top_row_);
    d.FillRect({x, bottom - settings.skin.selector_cursor_thick, kLogicalW - x, bottom}, ssDirectX::kCursor);
  }
}

void ssScreen::DrawTitle(int mode) {
  ssDirectX& d = *back_end_;
  const int height = std::max(title_copy_h_, 16);
  d.RestoreBack(40, 360, kLogicalW, 360 + height);
  const ssRect clip{40, 360, kLogicalW, 360 + height};
  const int length = static_cast<int>(title_copy_.size());
  d.DrawText(40 + x_offset_copy_, 360, title_copy_.data(), length, ssDirectX::kTitleText, &clip);
  if (scrolling_copy_) {
    const int x2 = 40 + x_offset_copy_ + title_copy_w_ + 8;
    d.DrawText(x2, 360, " -- ", 4, ssDirectX::kTitleText, &clip);
    d.DrawText(x2 + separator_copy_w_ + 8, 360, title_copy_.data(), length, ssDirectX::kTitleText, &clip);
  }
  d.BeginSprites();
  const ssRect icon = (mode >= 1 && mode <= 3) ? ssRect{0, 32, 40, 48} : ssRect{0, 16, 40, 32};
  d.DrawImage(ssDirectX::kBase, 0, 360, &icon);
  d.EndSprites();
}

void ssScreen::DrawBanner() {
  ssDirectX& d = *back_end_;
  // The version follows the title when both fit; a title too long is cut.
  char banner[kBannerChars + 1];
  if (banner_title_.size() + 1 + banner_version_.size() <= kBannerChars)
    std::snprintf(banner, sizeof banner, "%s %s", banner_title_.c_str(), banner_version_.c_str());
  else
    std::snprintf(banner, sizeof banner, "%s", banner_title_.c_str());
  d.DrawString(410, 1, banner);
  if (ssDriverInfo* info = task_ ? task_->GetDriverInfo() : nullptr) {
    d.DrawString(458, 26, info->GetTitle().c_str());
    d.DrawString(458, 36, info->GetCpuText().c_str());
    for (int c = 0; c < 3; ++c) d.DrawString(458, 46 + 10 * c, info->GetChipName(c).c_str());
  }
}

void ssScreen::DrawChannelCursor(int32_t bits) {
  if (!(bits & (kRedrawRows | kRedrawCursor))) return;
  if (channel_select_copy_ && channel_cursor_copy_ >= 0 && channel_cursor_copy_ < kRows) {
    const ssRect mark{13, 0, 19, 8};
    back_end_->DrawImage(ssDirectX::kBase, 1, row_top(channel_cursor_copy_), &mark);
  }
}

// What the keyboard, pan and level steps would draw anew.
bool ssScreen::RowsChanged(int channels) const {
  for (int i = 0; i < kRows; ++i) {
    const LevelState& s = ShownState(i);
    if (s.left != left_cache_[i] || s.right != right_cache_[i]) return true;
    if (first_channel_copy_ + i >= channels) continue;
    if (s.muted != muted_cache_[i] || s.pan != pan_cache_[i]) return true;
    if (s.muted) continue;
    if (s.key == 0 ? note_cache_[i] != 255 : s.note != note_cache_[i]) return true;
  }
  return false;
}

bool ssScreen::BandsChanged() {
  if (band_count_ <= 0 || !spectrum_) return false;
  for (int side = 0; side < 2; ++side)
    if (std::memcmp(bands_copy_[side], LastBands(side), static_cast<size_t>(band_count_)) != 0) return true;
  return false;
}

// A frame of a transparent skin that redraws only the areas whose content
// changed, each as a whole frame would draw it.
void ssScreen::DrawChangedAreas(int32_t bits, int channels, int mode, int message_index) {
  ssDirectX& d = *back_end_;
  if ((bits & (kRedrawRows | kRedrawCursor | kRedrawPan)) || RowsChanged(channels)) {
    d.BeginArea(kChannelArea);
    d.BeginSprites();
    DrawRows(kRedrawAll, channels);
    DrawKeyboards(kRedrawAll, channels);
    DrawChannelCursor(kRedrawAll);
    DrawPans(kRedrawAll, channels);
    d.EndSprites();
    DrawLevels(kRedrawAll);
    d.EndArea();
  }
  if ((bits & kRedrawSpectrum) || BandsChanged()) {
    d.BeginArea(kInfoArea);
    d.BeginSprites();
    DrawBanner();
    DrawSpectrum(kRedrawAll);
    d.EndSprites();
    d.EndArea();
  }
  DrawChangedCpuRegisters();
  DrawChangedRegisterRows();
  if (bits & (kRedrawSelector | kRedrawTitle)) {
    std::lock_guard<plat::CriticalSection> guard(draw_lock_);
    d.BeginArea(kListArea);
    DrawSelector(mode, message_index);
    DrawTitle(mode);
    d.EndArea();
  }
}

void ssScreen::ResetFrameCaches() {
  for (int i = 0; i < kRows; ++i) {
    note_cache_[i] = 255;
    left_cache_[i] = right_cache_[i] = -1;
    pan_cache_[i] = 255;
    muted_cache_[i] = 0;
  }
  if (spectrum_ && band_count_ > 0) std::memset(LastBands(0), 255, static_cast<size_t>(2) * band_count_);
}

// Under the draw lock: what the screen thread writes, copied for this frame.
void ssScreen::CopyForFrame() {
  static_assert(kBandsMax >= ssFft::kMaxBands, "the frame's copy holds every band");
  if (caches_stale_.exchange(false)) ResetFrameCaches();
  const int slot = ShownSlot();
  if (spectrum_ && band_count_ > 0) {
    for (int side = 0; side < 2; ++side)
      std::memcpy(bands_copy_[side], SpectrumSlot(side, slot), static_cast<size_t>(band_count_));
  }
  reg_page_copy_ = reg_page_ & (kPages - 1);
  reg_offset_copy_ = std::clamp(page_offset_[reg_page_copy_].load(), 0, kPageBytes - kShownBytes);
  std::memcpy(page_copy_, pages_[reg_page_copy_] + reg_offset_copy_, kShownBytes);
  std::memcpy(previous_copy_, previous_, kShownBytes);
  std::memcpy(highlight_copy_, highlight_, kShownBytes);
  std::memcpy(cpu_current_copy_, cpu_current_, sizeof cpu_current_copy_);
  std::memcpy(cpu_defs_copy_, cpu_defs_, sizeof cpu_defs_copy_);
  cpu_count_copy_ = cpu_count_;
}

void ssScreen::DrawFrame() {
  ssDirectX& d = *back_end_;
  int32_t bits;
  int slot, channels, message_index, mode;
  {
    std::lock_guard<plat::CriticalSection> guard(draw_lock_);
    slot = ShownSlot();
    channels = task_ ? task_->GetChannelCount() : 0;
    message_index = message_index_;
    mode = mode_;
    // assign() keeps the copy's storage, so a frame allocates nothing once
    // the longest title has been seen.
    title_copy_.assign(title_);
    title_copy_w_ = title_w_;
    title_copy_h_ = title_h_;
    scrolling_copy_ = scrolling_;
    separator_copy_w_ = separator_w_;
    x_offset_copy_ = x_offset_;
    isearch_copy_ = isearch_;
    isearch_text_copy_.assign(isearch_text_);
    first_channel_copy_ = first_channel_;
    channel_cursor_copy_ = channel_cursor_;
    channel_select_copy_ = channel_select_;
    bits = redraw_.exchange(0);
    std::memcpy(shown_, ring_[slot], sizeof shown_);
    CopyForFrame();
  }
  if (!d.IsReady()) return;
  if (d.TakeDeviceLost()) {
    d.ReloadImages();
    d.SetColors(colours_[0], colours_[1], colours_[2], colours_[3], colours_[4]);
    bits = kRedrawAll;
  }
  // A transparent skin draws over what is there: a back end that redraws
  // areas on their own redraws those that changed, else the whole screen.
  const bool by_area = back_end_kind_ != 0 && d.transparent() && d.DrawsAreas() && bits != kRedrawAll;
  if (back_end_kind_ != 0 && d.transparent() && !by_area) {
    d.Clear();
    bits = kRedrawAll;
  }
  if (!d.BeginScene()) return;
  if (by_area) {
    DrawChangedAreas(bits, channels, mode, message_index);
    d.EndScene();
    return;
  }
  d.BeginSprites();

  if (bits == kRedrawAll) {
    const ssRect whole{0, 0, kLogicalW, kLogicalH};
    d.DrawImage(ssDirectX::kBack, 0, 0, &whole);
    DrawBanner();
  }
  DrawRows(bits, channels);
  DrawKeyboards(bits, channels);
  DrawChannelCursor(bits);
  DrawPans(bits, channels);
  DrawSpectrum(bits);
  DrawRegisters(bits);
  DrawCpuRegisters((bits & kRedrawCpu) != 0);
  NoteCpuDrawn();
  if (isearch_copy_) {
    d.DrawString(410, 339, "/ i-search /");
    char text[64];
    std::snprintf(text, sizeof text, "%-24s", isearch_text_copy_.c_str());
    d.DrawString(410, 348, text);
  }
  d.EndSprites();

  DrawLevels(bits);
  if (bits & (kRedrawSelector | kRedrawTitle)) {
    // The message lines and the text face are shared with the threads that
    // add messages and set the title.
    std::lock_guard<plat::CriticalSection> guard(draw_lock_);
    if (bits & kRedrawSelector) DrawSelector(mode, message_index);
    if (bits & kRedrawTitle) DrawTitle(mode);
  }
  d.EndScene();
}
