#include "ui/screen.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "core/settings.h"
#include "core/sound_task.h"
#include "platform/window.h"
#include "titles/driver_config.h"
#include "ui/sdl_display.h"

namespace {
constexpr int kLogicalW = 800, kLogicalH = 600;
constexpr int kTitleScrollWidth = 760;  // wider titles scroll
enum { kAreaChannels = 0, kAreaSelector, kAreaRegisters, kAreaTitle };
}  // namespace

bool ssScreenArea::Contains(int x, int y) const {
  const int z = full_screen ? 1 : zoom;
  return left * z <= x && x < (left + width) * z && top * z <= y && y < (top + height) * z;
}

int ssScreenArea::RowAt(int y) const {
  const int z = full_screen ? 1 : zoom;
  if (row_height <= 0 || y < top * z || y >= (top + height) * z) return 0;
  return (y - top * z) / (z * row_height);
}

ssScreen::ssScreen() : file_entry_(std::make_unique<ssDriverConfig>(true)) {}

ssScreen::~ssScreen() {
  timer_.stop();
  if (thread_.started()) {
    quit_.set();
    thread_.join();
  }
  back_end_.reset();
}

std::unique_ptr<ssDirectX> ssScreen::CreateBackEnd(int display_method, int* kind) {
  // This system answers every version test as a current one: method 0 and 1
  // take the sprite device, 2 the Direct2D-like one, 3 the Direct2D 1.1-like
  // one at 96 dots per inch.
  switch (display_method) {
    case 0:
    case 1:
      *kind = 1;
      return std::make_unique<ssDGraphic>();
    case 2:
      *kind = 2;
      return std::make_unique<ssD2D>();
    case 3:
      *kind = 3;
      return std::make_unique<ssD2D11>(96);
    default:
      *kind = 0;
      return nullptr;
  }
}

void ssScreen::ApplySkinToBackEnd() {
  const ssSettings& s = task_->GetSettings();
  const ssSkinValues& k = s.skin;
  line_count_ = k.selector_lines_max;
  colours_[0] = k.select_cursor;
  colours_[1] = k.level_foreground;
  colours_[2] = k.level_background;
  colours_[3] = k.title_foreground;
  colours_[4] = k.select_foreground;
  pos_level_ = k.pos_level;
  pos_pan_ = k.pos_pan;
  pos_note_ = k.pos_note;
  areas_[kAreaSelector].height = 16 * line_count_;
  if (!back_end_) return;
  back_end_->SetColors(colours_[0], colours_[1], colours_[2], colours_[3], colours_[4]);
  back_end_->SetTransparent(k.transparent);
  back_end_->SetHighlight(k.updateregcolor && back_end_->HasSecondFont());
  back_end_->SetHighlightSpeed(k.updateregspeed);
}

bool ssScreen::Init(plat::Window* window, ssSoundTask* task) {
  active_ = true;
  window_ = window;
  task_ = task;
  const ssSettings& s = task->GetSettings();
  step_ = s.title_speed & 15;
  interval_ = s.title_interval;
  countdown_ = 64;
  areas_[kAreaChannels] = {2, 1, 403, 352, 22};
  areas_[kAreaSelector] = {0, 376, 800, 16 * s.skin.selector_lines_max, 16};
  areas_[kAreaRegisters] = {572, 87, 228, 265, 0};
  areas_[kAreaTitle] = {0, 360, 800, 16, 0};

  back_end_ = CreateBackEnd(s.display_method, &back_end_kind_);
  if (!back_end_ ||
      !back_end_->Init(window, kLogicalW, kLogicalH, s.skin.dir, s.font, s.font_size)) {
    back_end_.reset();
    return false;
  }
  ApplySkinToBackEnd();

  const uint32_t period = static_cast<uint32_t>(std::max(1, s.redraw_slice));
  timer_.start(period, [this] {
    if (active_) tick_.set();
  });
  thread_.start([this] { ThreadMain(); }, plat::ThreadPriority::Normal, "mirl screen");
  return true;
}

void ssScreen::ThreadMain() {
  plat::Event* events[] = {&quit_, &tick_, &rendered_};
  for (;;) {
    const int which = plat::Event::wait_any(events);
    if (which == 0) return;
    if (which == 1 && active_) {
      // Title scrolling: after the countdown the line moves by step pixels
      // every interval ticks.
      if (scrolling_ && period_ > 0) {
        if (countdown_ > 0) {
          --countdown_;
        } else {
          x_offset_ -= step_;
          if (x_offset_ <= -period_) x_offset_ += period_;
          redraw_ |= kRedrawTitle;
        }
      }
      ++ticks_;
      if (forced_redraws_ > 0) {
        redraw_ = kRedrawAll;
        --forced_redraws_;
      }
      if (window_) window_->invalidate();
    }
    std::this_thread::yield();
  }
}

void ssScreen::NotifyRendered() {
  if (active_) rendered_.set();
}

void ssScreen::SetMode(int mode) {
  mode_ = mode;
  message_index_ = 0;
  redraw_ = kRedrawAll;
}

void ssScreen::SetTitleText(const std::string& text) {
  scrolling_ = false;
  x_offset_ = 0;
  countdown_ = 64;
  title_ = text;
  title_w_ = title_h_ = 0;
  if (back_end_) back_end_->MeasureText(title_.data(), static_cast<int>(title_.size()), &title_w_, &title_h_);
  scrolling_ = title_w_ > kTitleScrollWidth;
  separator_w_ = 0;
  if (scrolling_ && back_end_) {
    int h = 0;
    back_end_->MeasureText(" -- ", 4, &separator_w_, &h);
  }
  period_ = title_w_ + separator_w_ + 16;
  AskTitle();
}

void ssScreen::AddMessage(const std::string& text) {
  message_index_ = (message_index_ + 1) % kMessageLines;
  messages_[message_index_] = text;
  AskSelector();
}

namespace {
std::string progress_text(const std::string& label, int done, int total, int percent) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%9s %8d/%d [%2d%%]", label.c_str(), done, total, percent);
  return buf;
}
}  // namespace

void ssScreen::BeginProgress(const std::string& label, int total) {
  progress_label_ = label;
  progress_total_ = total;
  message_index_ = (message_index_ + 1) % kMessageLines;
  progress_[message_index_] = progress_text(label, 0, total, 0);
  AskSelector();
}

void ssScreen::SetProgress(int done) {
  message_index_ = (message_index_ + 1) % kMessageLines;
  // A total of 0 would divide by zero: it shows 0 percent.
  const int percent = progress_total_ != 0 ? static_cast<int>(done * 100.0 / progress_total_) : 0;
  progress_[message_index_] = progress_text(progress_label_, done, progress_total_, percent);
  AskSelector();
}

void ssScreen::SetActive(bool active) {
  if (active) {
    redraw_ = kRedrawAll;
    forced_redraws_ = 10;
  }
  active_ = active;
}

void ssScreen::OpenFile(const std::string& path) {
  file_entry_->archive = path;
  file_entry_->ClearTitles();
  active_ = false;
  if (task_ && task_->OpenFile(file_entry_.get())) {
    playing_ = file_entry_.get();
    const size_t slash = path.find_last_of('/');
    SetTitleText(file_entry_->name.empty() ? path.substr(slash == std::string::npos ? 0 : slash + 1)
                                           : file_entry_->name);
  } else {
    const std::string error = task_ ? task_->GetDriverErrorText() : std::string();
    SetTitleText(error.empty() ? "- Invalid driver -" : error);
  }
  redraw_ = kRedrawAll;
  active_ = true;
  forced_redraws_ = 10;
}

void ssScreen::ReloadSkin(const std::string& folder) {
  std::lock_guard<plat::CriticalSection> guard(draw_lock_);
  if (back_end_) back_end_->LoadSkin(folder);
  ApplySkinToBackEnd();
  redraw_ = kRedrawAll;
}

void ssScreen::SetSize(int zoom) {
  for (ssScreenArea& a : areas_) a.zoom = zoom;
  if (back_end_) {
    back_end_->SetZoom(zoom);
    back_end_->ReloadImages();
    back_end_->SetColors(colours_[0], colours_[1], colours_[2], colours_[3], colours_[4]);
  }
  redraw_ = kRedrawAll;
}

bool ssScreen::ToggleFullScreen() {
  if (back_end_) {
    back_end_->ToggleFullScreen();
    back_end_->ReloadImages();
    back_end_->SetColors(colours_[0], colours_[1], colours_[2], colours_[3], colours_[4]);
    const bool on = back_end_->IsFullScreen();
    for (ssScreenArea& a : areas_) a.full_screen = on;
  }
  redraw_ = kRedrawAll;
  return true;
}

bool ssScreen::IsFullScreen() { return back_end_ && back_end_->IsFullScreen(); }

void ssScreen::OnMove(int, int) {
  if (back_end_) back_end_->OnMove();
}

void ssScreen::Paint() {
  if (!back_end_ || !back_end_->IsReady()) return;
  if (back_end_->TakeDeviceLost()) {
    back_end_->ReloadImages();
    back_end_->SetColors(colours_[0], colours_[1], colours_[2], colours_[3], colours_[4]);
    redraw_ = kRedrawAll;
  }
  DrawFrame();
  if (!back_end_->Present()) {
    redraw_ = kRedrawAll;
    DrawFrame();
    back_end_->Present();
  }
}

void ssScreen::DrawFrame() {
  ssDirectX& d = *back_end_;
  int32_t bits;
  std::string title;
  int message_index, x_offset, mode;
  {
    std::lock_guard<plat::CriticalSection> guard(draw_lock_);
    bits = redraw_.exchange(0);
    title = title_;
    message_index = message_index_;
    x_offset = x_offset_;
    mode = mode_;
  }
  // Only the blit device keeps its picture between frames; the others
  // always start from the background.
  if (back_end_kind_ != 0) bits = kRedrawAll;
  if (back_end_kind_ != 0 && d.transparent()) d.Clear();
  if (!d.BeginScene()) return;
  const int channels = task_ ? std::min(task_->GetChannelCount(), 16) : 0;
  d.BeginSprites();
  if (bits == kRedrawAll) {
    const ssRect whole{0, 0, kLogicalW, kLogicalH};
    d.DrawImage(ssDirectX::kBack, 0, 0, &whole);
    d.DrawString(410, 1, "mirl");
  }
  if (bits & kRedrawRows) {
    for (int i = 0; i < 16; ++i) {
      const ssRect backdrop{0, 0, 12, 8};
      d.DrawImage(ssDirectX::kBase, 2, 22 * i + 5, &backdrop);
      char num[4];
      std::snprintf(num, sizeof num, "%02d", (i + 1) % 100);
      for (int k = 0; k < 2; ++k) {
        const int digit = num[k] - '0';
        const ssRect src{6 * digit, 0, 6 * digit + 6, 8};
        d.DrawImage(ssDirectX::kLcd, 2 + 6 * k, 22 * i + 13, &src);
      }
      // Rows without a channel show greyed keyboards (strip 13).
      const int strip = i < channels ? 0 : 13;
      for (int n = 0; n < 11; ++n) {
        const ssRect src{0, 12 * strip, 35, 12 * strip + 12};
        const ssRect back{18 + 35 * n, 22 * i + 9, 53 + 35 * n, 22 * i + 21};
        d.DrawImageOverBack(ssDirectX::kKbd, 18 + 35 * n, 22 * i + 9, &src, &back);
      }
    }
  }
  d.EndSprites();
  if (bits & kRedrawSelector) {
    for (int j = 0; j < line_count_; ++j) d.RestoreBack(0, 376 + 16 * j, 800, 392 + 16 * j);
    const int x = task_ ? std::max(0, task_->GetSettings().selector_margin) : 0;
    if (mode == 1) {
      const std::string& line = messages_[message_index & 63];
      d.DrawText(x, 392, line.data(), static_cast<int>(line.size()), ssDirectX::kSelectText, nullptr);
    } else if (mode == 3) {
      d.DrawText(x, 392, " During Transfer", 16, ssDirectX::kSelectText, nullptr);
      const std::string& line = progress_[message_index & 63];
      d.DrawText(x, 408, line.data(), static_cast<int>(line.size()), ssDirectX::kSelectText, nullptr);
    }
  }
  if (bits & kRedrawTitle) {
    const int height = std::max(title_h_, 16);
    d.RestoreBack(40, 360, 800, 360 + height);
    const ssRect clip{40, 360, 800, 360 + height};
    d.DrawText(40 + x_offset, 360, title.data(), static_cast<int>(title.size()), ssDirectX::kTitleText, &clip);
    if (scrolling_) {
      const int x2 = 40 + x_offset + title_w_ + 8;
      d.DrawText(x2, 360, " -- ", 4, ssDirectX::kTitleText, &clip);
      d.DrawText(x2 + separator_w_ + 8, 360, title.data(), static_cast<int>(title.size()), ssDirectX::kTitleText,
                 &clip);
    }
    d.BeginSprites();
    const ssRect icon = (mode >= 1 && mode <= 3) ? ssRect{0, 32, 40, 48} : ssRect{0, 16, 40, 32};
    d.DrawImage(ssDirectX::kBase, 0, 360, &icon);
    d.EndSprites();
  }
  d.EndScene();
}
