#include "ui/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "core/fft.h"
#include "core/settings.h"
#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "platform/text_codec.h"
#include "platform/window.h"
#include "titles/driver_config.h"
#include "titles/title_text.h"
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
  tree_ = task->GetFolderTree();
  current_ = tree_.get();
  fft_ = task->GetFft();
  band_count_ = fft_ ? std::clamp(fft_->GetBandCount(), 0, ssFft::kMaxBands) : 0;

  const ssSettings& s = task->GetSettings();
  // The shown slot lies this many slices behind the newest one of the ring.
  display_delay_ = std::clamp(s.buffer, 0, kRingSlots - 1);
  case_insensitive_ = s.isearch_caseinsensitive != 0;
  step_ = s.title_speed & 15;
  interval_ = s.title_interval;
  countdown_ = 64;
  mouse_disabled_ = s.mouse_operation == 0;

  // 64 left and 64 right spectrum slots and the two last-drawn arrays.
  spectrum_ = std::make_unique<uint8_t[]>(static_cast<size_t>(2 * kRingSlots + 2) * std::max(band_count_, 1));
  ResetView();

  areas_[kAreaChannels] = {2, 1, 403, 352, 22};
  areas_[kAreaSelector] = {0, 376, 800, 16 * s.skin.selector_lines_max, 16};
  areas_[kAreaRegisters] = {572, 87, 228, 265, 0};
  areas_[kAreaTitle] = {0, 360, 800, 16, 0};

  back_end_ = CreateBackEnd(s.display_method, &back_end_kind_);
  init_error_.clear();
  init_skin_failed_ = false;
  if (!back_end_) {
    init_error_ = "display_method " + std::to_string(s.display_method) + " is not 0 to 3";
    return false;
  }
  if (!back_end_->Init(window, kLogicalW, kLogicalH, s.skin.dir, s.font, s.font_size)) {
    init_error_ = back_end_->error();
    init_skin_failed_ = back_end_->skin_failed();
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
    if (which == 1) Tick();
    if (which == 2) Sample();
    std::this_thread::yield();
  }
}

void ssScreen::NotifyRendered() {
  if (!active_) return;
  CaptureRegisters();
  rendered_.set();
}

void ssScreen::CaptureRegisters() {
  ssDriverInfo* info = task_ ? task_->GetDriverInfo() : nullptr;
  if (!info) {
    std::lock_guard<std::mutex> guard(capture_mutex_);
    cpu_captured_count_ = 0;
    return;
  }
  // The values taken are those of the refresh before this one; the refresh
  // reads the processors while the driver's lock keeps them still.
  // The row count is taken with the values, so that rows and count always
  // agree when a driver change lays out new rows.
  uint32_t values[DRIVER_INFO_MAX_REGISTERS];
  ssRegisterDef defs[DRIVER_INFO_MAX_REGISTERS];
  int count;
  {
    ssSoundDriver* driver = task_->GetDriver();
    std::unique_lock<plat::CriticalSection> still;
    if (driver) still = driver->LockGuard();
    info->GetRegisterValues(values);
    info->UpdateRegisters(defs);
    count = std::clamp(info->GetRegisterCount(), 0, DRIVER_INFO_MAX_REGISTERS);
  }
  std::lock_guard<std::mutex> guard(capture_mutex_);
  std::memcpy(cpu_captured_, values, sizeof values);
  std::memcpy(cpu_captured_defs_, defs, sizeof defs);
  cpu_captured_count_ = count;
}

void ssScreen::SetMode(int mode) {
  // Called from the command thread and from driver changes (under the mixing
  // lock) while the window's thread draws and takes keys.
  std::lock_guard<plat::CriticalSection> guard(draw_lock_);
  if (mode != 0) ClearISearch();
  mode_ = mode;
  message_index_ = 0;
  redraw_ = kRedrawAll;
}

void ssScreen::ClearISearch() {
  std::lock_guard<plat::CriticalSection> guard(draw_lock_);
  isearch_ = false;
  isearch_text_.clear();
}

std::string ssScreen::ISearchText() const {
  std::lock_guard<plat::CriticalSection> guard(draw_lock_);
  return isearch_text_;
}

void ssScreen::SetTitleText(const std::string& text) {
  // Other threads set the title too: the text is never rewritten while a
  // frame copies it, and the face never measures while a frame draws text.
  std::lock_guard<plat::CriticalSection> guard(draw_lock_);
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
  std::lock_guard<plat::CriticalSection> guard(draw_lock_);
  message_index_ = (message_index_ + 1) % kMessageLines;
  messages_[message_index_] = text;
  AskSelector();
}

void ssScreen::ShowDriverError(const std::string& text) {
  SetTitleText(text);
  AddMessage(text);
}

void ssScreen::ShowDriverWarnings(bool failed) {
  if (!task_) return;
  const std::vector<std::string> warnings = task_->GetDriverWarnings();
  if (warnings.empty()) return;
  std::string line;
  for (const std::string& warning : warnings) {
    if (!line.empty()) line += " / ";
    line += warning;
    AddMessage(warning);
  }
  if (!failed) SetTitleText(line);
}

void ssScreen::ShowFailedDriver(const std::string& error) {
  ShowDriverWarnings(true);
  ShowDriverError(error);
}

namespace {
std::string progress_text(const std::string& label, int done, int total, int percent) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%9s %8d/%d [%2d%%]", label.c_str(), done, total, percent);
  return buf;
}
}  // namespace

void ssScreen::BeginProgress(const std::string& label, int total) {
  std::lock_guard<plat::CriticalSection> guard(draw_lock_);
  progress_label_ = label;
  progress_total_ = total;
  message_index_ = (message_index_ + 1) % kMessageLines;
  progress_[message_index_] = progress_text(label, 0, total, 0);
  AskSelector();
}

void ssScreen::SetProgress(int done) {
  std::lock_guard<plat::CriticalSection> guard(draw_lock_);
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
    active_ = true;
    return;
  }
  active_ = false;
  // A pass that began before the flag was cleared still reads the chips'
  // records: the driver change waits for it here. Passes check the flag
  // under the same lock, so none starts afterwards.
  std::lock_guard<std::mutex> wait_for_pass(view_mutex_);
}

void ssScreen::ResetView() {
  std::lock_guard<plat::CriticalSection> frame(draw_lock_);
  std::lock_guard<std::mutex> guard(view_mutex_);
  reg_page_ = 0;
  for (int p = 0; p < kPages; ++p) {
    page_size_[p] = 0;
    page_offset_[p] = 0;
    std::memset(pages_[p], 0, kPageBytes);
  }
  for (auto& slot : ring_)
    for (LevelState& state : slot) state = LevelState{};
  // The frame's caches belong to the user-interface thread: the next frame
  // resets them.
  caches_stale_ = true;
  if (spectrum_ && band_count_ > 0) std::memset(spectrum_.get(), 0, static_cast<size_t>(2 * kRingSlots) * band_count_);
  std::memset(previous_, 0, sizeof previous_);
  std::memset(highlight_, 0, sizeof highlight_);
  // The old driver's processor rows go with it; the next capture lays out
  // the new one's.
  std::lock_guard<std::mutex> capture(capture_mutex_);
  cpu_count_ = cpu_captured_count_ = 0;
}

void ssScreen::RefreshRegisterPages() {
  for (int p = 0; p < kPages; ++p) {
    ssSoundChip* chip = task_ ? task_->GetChip(p) : nullptr;
    page_size_[p] = chip ? std::clamp(chip->GetRegisterAreaSize(), 0, kPageBytes) : 0;
  }
}

void ssScreen::ShowFolder(ssIfFolder* node, ssDriverConfig* entry) {
  {
    // The catalogue that holds node stays alive while it is shown; the one it
    // replaces goes only once no frame lists its folders.
    std::lock_guard<plat::CriticalSection> guard(draw_lock_);
    if (task_) tree_ = task_->GetFolderTree();
    current_ = node;
    top_row_ = cursor_row_ = 0;
    channel_cursor_ = first_channel_ = 0;
    playing_ = entry;
    ResetView();
    RefreshRegisterPages();
    if (entry) SetTitleText(entry->name);
    redraw_ = kRedrawAll;
  }
  // A title entry shown as the playing one has just been opened.
  if (entry) ShowDriverWarnings();
}

namespace {
// A file's name as the title line shows it: the line draws code page 932,
// the file system names files in UTF-8.
std::string file_display_name(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  return plat::is_utf8(name) ? ssCp932Converter().Convert(name) : name;
}
}  // namespace

std::string ssScreen::OpenFile(const std::string& path) {
  file_entry_->archive = path;
  file_entry_->ClearTitles();
  SetActive(false);
  std::string error;
  bool selected = false;
  if (task_ && task_->OpenFile(file_entry_.get(), &error, &selected)) {
    ssDriverConfig* entry = file_entry_.get();
    playing_ = entry;
    if (current_ != entry) {
      // The file entry takes the place of a title entry's code list, or
      // goes below the folder shown.
      ssIfFolder* parent = current_ && current_->IsConfig() ? current_->GetParent() : current_;
      entry->SetParent(parent);
    }
    top_row_ = cursor_row_ = 0;
    current_ = entry;
    ResetView();
    RefreshRegisterPages();
    first_channel_ = 0;
    channel_select_ = false;
    SetTitleText(entry->name.empty() ? file_display_name(path) : entry->name);
    ShowDriverWarnings();
  } else {
    if (error.empty()) error = "- Invalid driver -";
    // What the old driver passed over is not this file's.
    if (selected)
      ShowFailedDriver(error);
    else
      ShowDriverError(error);
    ResetView();
  }
  SetActive(true);
  return error;
}

void ssScreen::ReloadSkin(const std::string& folder) {
  std::lock_guard<plat::CriticalSection> guard(draw_lock_);
  if (back_end_) back_end_->LoadSkin(folder);
  ApplySkinToBackEnd();
  // A skin with fewer selector lines: the cursor stays visible.
  if (cursor_row_ >= top_row_ + line_count_) --cursor_row_;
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

void ssScreen::UseBackEnd(std::unique_ptr<ssDirectX> back_end, int kind) {
  std::lock_guard<plat::CriticalSection> guard(draw_lock_);
  back_end_ = std::move(back_end);
  back_end_kind_ = kind;
  if (task_) ApplySkinToBackEnd();
  redraw_ = kRedrawAll;
}

bool ssScreen::IsFullScreen() { return back_end_ && back_end_->IsFullScreen(); }

void ssScreen::OnMove(int, int) {
  if (back_end_) back_end_->OnMove();
}

void ssScreen::Paint() {
  if (!back_end_) return;
  DrawFrame();
  if (!back_end_->Present()) {
    redraw_ = kRedrawAll;
    DrawFrame();
    back_end_->Present();
  }
}
