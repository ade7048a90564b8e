// The screen object: owns the display back end, the redraw timer and the
// screen thread, and keeps what the main window shows (title line, message
// and progress lines, redraw bits). Everything is drawn on a logical screen
// of 800 x 600 pixels that the back end scales for 2x and full screen.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/sync.h"
#include "ui/directx.h"

class ssSoundTask;
class ssDriverConfig;
namespace plat {
class Window;
}

// A hit area of the logical screen.
struct ssScreenArea {
  int32_t left = 0, top = 0, width = 0, height = 0, row_height = 0;
  int32_t zoom = 1;
  bool full_screen = false;
  bool Contains(int x, int y) const;
  int RowAt(int y) const;
};

class ssScreen {
 public:
  // Redraw bits.
  enum : int32_t {
    kRedrawRows = 0x001, kRedrawLevels = 0x002, kRedrawPan = 0x004, kRedrawSpectrum = 0x008,
    kRedrawSelector = 0x010, kRedrawRegisters = 0x020, kRedrawCursor = 0x040, kRedrawCpu = 0x100,
    kRedrawTitle = 0x200, kRedrawAll = -1
  };
  static constexpr int kRingSlots = 64;
  static constexpr int kMessageLines = 64;

  ssScreen();
  ~ssScreen();
  ssScreen(const ssScreen&) = delete;
  ssScreen& operator=(const ssScreen&) = delete;

  // Binds the screen to the window: chooses and starts the back end by
  // display_method, starts the redraw timer and the screen thread. False
  // when display_method names no back end or the back end cannot start.
  bool Init(plat::Window* window, ssSoundTask* task);
  // The back end display_method gives on this system, and its kind; null
  // for a method that names none.
  static std::unique_ptr<ssDirectX> CreateBackEnd(int display_method, int* kind);

  void Paint();
  void NotifyRendered();
  // Cleared around a driver change so that neither ticks nor samples touch
  // chips while they are replaced; setting it again forces ten full redraws.
  void SetActive(bool active);
  void SetMode(int mode);
  int GetMode() const { return mode_; }
  void SetTitleText(const std::string& text);
  void AddMessage(const std::string& text);
  void BeginProgress(const std::string& label, int total);
  void SetProgress(int done);
  void OpenFile(const std::string& path);
  void ReloadSkin(const std::string& folder);
  void SetSize1x() { SetSize(1); }
  void SetSize2x() { SetSize(2); }
  bool ToggleFullScreen();
  bool IsFullScreen();
  void OnMove(int x, int y);

  ssDirectX* GetBackEnd() { return back_end_.get(); }
  int GetBackEndKind() const { return back_end_kind_; }
  const ssScreenArea& area(int i) const { return areas_[i]; }
  // Title-line state (for checks).
  bool IsTitleScrolling() const { return scrolling_; }
  int TitleWidth() const { return title_w_; }
  const std::string& MessageLine(int i) const { return messages_[i & 63]; }
  const std::string& ProgressLine(int i) const { return progress_[i & 63]; }
  int MessageIndex() const { return message_index_; }
  // Ticks since Init (the screen thread counts them).
  uint32_t TickCount() const { return ticks_; }

 private:
  void SetSize(int zoom);
  void AskSelector() { redraw_ |= back_end_kind_ == 0 ? kRedrawSelector : kRedrawAll; }
  void AskTitle() { redraw_ |= back_end_kind_ == 0 ? kRedrawTitle : kRedrawAll; }
  void ApplySkinToBackEnd();
  void ThreadMain();
  void DrawFrame();

  plat::Window* window_ = nullptr;
  ssSoundTask* task_ = nullptr;
  std::unique_ptr<ssDirectX> back_end_;
  int back_end_kind_ = 0;
  std::unique_ptr<ssDriverConfig> file_entry_;
  ssDriverConfig* playing_ = nullptr;

  std::atomic<bool> active_{false};
  std::atomic<int32_t> redraw_{kRedrawAll};
  std::atomic<int> forced_redraws_{0};
  int mode_ = 0;
  int line_count_ = 14;
  uint32_t colours_[5] = {};  // cursor, level fg, level bg, title fg, select fg
  int pos_level_ = 142, pos_pan_ = 214, pos_note_ = 379;
  ssScreenArea areas_[4];

  std::string title_;
  int title_w_ = 0, title_h_ = 0;
  bool scrolling_ = false;
  int separator_w_ = 0, period_ = 0, x_offset_ = 0, step_ = 1, interval_ = 3, countdown_ = 64;

  std::string messages_[kMessageLines];
  std::string progress_[kMessageLines];
  int message_index_ = 0;
  std::string progress_label_;
  int progress_total_ = 0;

  plat::Event quit_, rendered_, tick_;
  plat::CriticalSection draw_lock_;
  plat::PeriodicTimer timer_;
  plat::Thread thread_;
  std::atomic<uint32_t> ticks_{0};
};
