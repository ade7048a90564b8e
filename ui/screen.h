// The screen object: owns the display back end, the redraw timer and the
// screen thread, and keeps what the main window shows (title line, message
// and progress lines, redraw bits). Everything is drawn on a logical screen
// of 800 x 600 pixels that the back end scales for 2x and full screen.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "drivers/base/driver_info.h"
#include "platform/sync.h"
#include "ui/directx.h"

class ssSoundTask;
class ssSoundDriver;
class ssDriverConfig;
class ssIfFolder;
class ssFolder;
class ssIfFft;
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
  static constexpr int kShownChannels = 80;  // channels sampled per slot
  static constexpr int kRows = 16;           // channel rows on the screen
  static constexpr int kPages = 8;           // register pages (mixer chips)
  static constexpr int kPageBytes = 4096;
  static constexpr int kShownBytes = 512;    // 32 rows x 16 bytes

  // What the meters of one channel show in one ring slot.
  struct LevelState {
    int32_t left = 0, right = 0;              // bar lengths, 0 to 63
    int32_t left_floor = 0, right_floor = 0;  // no decay below these while keyed
    int32_t kof_count = 0, kon_count = 0;     // ticks to the next decay step
    uint8_t pan = 0;                          // 1 left, 10 centre, 19 right, 20 muted
    uint8_t key = 0;                          // non-zero while keyed on
    uint8_t note = 0;                         // 57 = A at 440 Hz
    int32_t hold = 0;                         // ticks until the screen keys off; 0 none
    uint8_t muted = 0;
    uint8_t decay = 0;
  };

  ssScreen();
  ~ssScreen();
  ssScreen(const ssScreen&) = delete;
  ssScreen& operator=(const ssScreen&) = delete;

  // Binds the screen to the window: chooses and starts the back end by
  // display_method, starts the redraw timer and the screen thread. False
  // when display_method names no back end or the back end cannot start.
  bool Init(plat::Window* window, ssSoundTask* task);
  // Why the last Init failed (the back end's cause); empty after success.
  const std::string& InitError() const { return init_error_; }
  // The last Init failed on the skin's images (another skin may start).
  bool InitSkinFailed() const { return init_skin_failed_; }
  // The back end display_method gives on this system, and its kind; null
  // for a method that names none.
  static std::unique_ptr<ssDirectX> CreateBackEnd(int display_method, int* kind);

  void Paint();
  void NotifyRendered();
  // Shows node (a folder or a title entry) with entry as the playing one.
  void ShowFolder(ssIfFolder* node, ssDriverConfig* entry);
  // Clears the ring, the row caches, the spectrum and the register pages.
  void ResetView();
  // Page sizes from the register areas of the mixer's chips.
  void RefreshRegisterPages();
  // Cleared around a driver change so that neither ticks nor samples touch
  // chips while they are replaced: clearing it waits for a sampling or tick
  // pass that is still reading them. Setting it again forces ten full
  // redraws. Never called from the screen thread.
  void SetActive(bool active);
  bool IsActive() const { return active_; }
  void SetMode(int mode);
  int GetMode() const { return mode_; }
  void SetTitleText(const std::string& text);
  // The application's title and version shown at the top of the screen.
  void SetBanner(const std::string& title, const std::string& version) {
    banner_title_ = title;
    banner_version_ = version;
    redraw_ = kRedrawAll;
  }
  void AddMessage(const std::string& text);
  // A driver that did not open or did not start its code: the reason on the
  // status line and, so that it stays to be read, in the message log.
  void ShowDriverError(const std::string& text);
  // A driver that opened without something it asked for (a member missing
  // or short, an option clamped): the texts on the status line and each in
  // the message log. Nothing when it has nothing to say. With `failed` (its
  // Open failed, and the status line holds the error) only in the message
  // log, before the error. Takes the mixing lock: never called with the draw
  // lock held unless the mixing lock is held already.
  void ShowDriverWarnings(bool failed = false);
  // A driver that did not open: what it passed over, then its error.
  void ShowFailedDriver(const std::string& error);
  void BeginProgress(const std::string& label, int total);
  void SetProgress(int done);
  // Opens a file as a dropped one; the error shown when it did not open
  // (empty when it did).
  std::string OpenFile(const std::string& path);
  // Held by a frame while it copies and draws the screen's state; another
  // thread that rewrites that state (the command server) takes it, after the
  // sound task's mixing lock.
  plat::CriticalSection& DrawLock() { return draw_lock_; }
  void ReloadSkin(const std::string& folder);
  void SetSize1x() { SetSize(1); }
  void SetSize2x() { SetSize(2); }
  bool ToggleFullScreen();
  bool IsFullScreen();
  void OnMove(int x, int y);

  // Keyboard and mouse (virtual-key codes of platform/window.h; mouse
  // positions in client pixels).
  void OnKeyDown(int key);
  void OnKeyUp(int key);
  void OnChar(unsigned ch);
  void OnLButtonDown(int x, int y);
  void OnLButtonDblClk(int x, int y);
  void OnRButtonDown(int x, int y);
  void OnMouseWheel(int delta, int x, int y);
  void OnBrowserBack(int x, int y);
  void OnBrowserForward(int x, int y);
  // Shift as the keyboard holds it now; tests replace it.
  std::function<bool()> shift_held;
  // The clipboard text of a register page: each whole row of 16 bytes as
  // lower-case hex pairs, each followed by ",", and CR LF; a last part row
  // is left out.
  static std::string RegisterText(const uint8_t* bytes, int size);

  // Screen-thread work, also called by tests: one sampling pass (rendered
  // event) and one tick.
  void Sample();
  void Tick();

  ssDirectX* GetBackEnd() { return back_end_.get(); }
  // Replaces the back end Init chose, with its kind (tests draw through a
  // recording one, or as the blit device of kind 0).
  void UseBackEnd(std::unique_ptr<ssDirectX> back_end, int kind);
  int GetBackEndKind() const { return back_end_kind_; }
  const ssScreenArea& area(int i) const { return areas_[i]; }
  // Title-line state (for checks).
  bool IsTitleScrolling() const { return scrolling_; }
  int TitleWidth() const { return title_w_; }
  int TitleOffset() const { return x_offset_; }
  int TitlePeriod() const { return period_; }
  // Copies, taken under the draw lock: the sound thread adds lines.
  std::string MessageLine(int i) const {
    std::lock_guard<plat::CriticalSection> guard(draw_lock_);
    return messages_[i & 63];
  }
  std::string ProgressLine(int i) const {
    std::lock_guard<plat::CriticalSection> guard(draw_lock_);
    return progress_[i & 63];
  }
  int MessageIndex() const {
    std::lock_guard<plat::CriticalSection> guard(draw_lock_);
    return message_index_;
  }
  // Ticks since Init (the screen thread counts them).
  uint32_t TickCount() const { return ticks_; }
  // Sampling ring and view state (for checks).
  // A copy, taken under the draw lock while the screen thread may be writing.
  LevelState Level(int slot, int channel) const;
  int WriteSlot() const { return write_slot_; }
  int ShownSlot() const { return (write_slot_ - display_delay_ + kRingSlots) % kRingSlots; }
  int DisplayDelay() const { return display_delay_; }
  int BandCount() const { return band_count_; }
  bool CaseInsensitive() const { return case_insensitive_; }
  bool MouseDisabled() const { return mouse_disabled_; }
  const uint8_t* PageBuffer(int page) const { return pages_[page & 7]; }
  uint8_t Highlight(int i) const { return highlight_[i & 511]; }
  int RegisterPage() const { return reg_page_; }
  int RegisterOffset() const { return page_offset_[reg_page_ & 7]; }
  int PageSize(int page) const { return page_size_[page & 7]; }
  ssIfFolder* CurrentNode() const { return current_; }
  ssDriverConfig* PlayingEntry() const { return playing_; }
  int TopRow() const { return top_row_; }
  int CursorRow() const { return cursor_row_; }
  int LineCount() const { return line_count_; }
  int FirstChannel() const {
    std::lock_guard<plat::CriticalSection> guard(draw_lock_);
    return first_channel_;
  }
  int ChannelCursor() const {
    std::lock_guard<plat::CriticalSection> guard(draw_lock_);
    return channel_cursor_;
  }
  bool ChannelSelect() const {
    std::lock_guard<plat::CriticalSection> guard(draw_lock_);
    return channel_select_;
  }
  bool ISearchOn() const { return isearch_; }
  std::string ISearchText() const;
  int Modifiers() const { return modifiers_; }
  const std::string& TitleText() const { return title_; }
  int32_t PendingRedraw() const { return redraw_; }

 private:
  void SetSize(int zoom);
  void AskSelector() { redraw_ |= back_end_kind_ == 0 ? kRedrawSelector : kRedrawAll; }
  void AskTitle() { redraw_ |= back_end_kind_ == 0 ? kRedrawTitle : kRedrawAll; }
  void ApplySkinToBackEnd();
  void ThreadMain();
  void DrawFrame();
  // Drawing helpers.
  void DrawOctave(int row, int n, int k);
  void DrawNote(int row, int n, int k);
  void DrawBand(int side, int b, int v);
  void DrawCpuRegisters(bool names);
  void DrawCpuRegister(int r, bool names);
  int CpuRegisterCount() const;
  void DrawHex32(int x, int y, uint32_t value, int digits);
  void DrawEntryInfo();
  // Tick helpers.
  void DecayLevels(int slot);
  // True when the slice the frame shows differs from what it drew last.
  bool ShownSliceChanged() const;
  void FadeRegisters();
  void ScrollTitle();
  void CaptureRegisters();
  void CopyForFrame();
  void ResetFrameCaches();
  // Drawing steps of a frame.
  void DrawRows(int32_t bits, int channels);
  void DrawKeyboards(int32_t bits, int channels);
  void DrawPans(int32_t bits, int channels);
  void DrawSpectrum(int32_t bits);
  void DrawRegisterByte(int index);
  void DrawRegisters(int32_t bits);
  void DrawLevels(int32_t bits);
  void DrawSelector(int mode, int message_index);
  void DrawTitle(int mode);
  void DrawBanner();
  void DrawChannelCursor(int32_t bits);
  // Frames of a transparent skin: the areas whose content changed since
  // they were drawn, each redrawn whole.
  void DrawChangedAreas(int32_t bits, int channels, int mode, int message_index);
  bool RowsChanged(int channels) const;
  bool BandsChanged();
  bool RegisterRowChanged(int r) const;
  void DrawChangedRegisterRows();
  void DrawRegisterRow(int r);
  void DrawChangedCpuRegisters();
  void NoteRegistersDrawn();
  void NoteCpuDrawn();
  const LevelState& ShownState(int row) const;
  // Input helpers.
  bool Search(int start, bool forward);
  int FolderKey(int key);
  int TitleKey(int key);
  void CursorDown(int count);
  void ScrollDown(int count);
  void ClampOffset();
  // Cursor and scroll keys of the selector over count rows.
  void MoveSelector(int key, int count);
  void GoToParent(ssIfFolder* node);
  void ScrollChannels(int direction);
  // Shift through shift_held, else as SDL's keyboard state has it.
  bool shift_down() const;
  void CopyRegisters();
  bool MapMouse(int x, int y, int* lx, int* ly);
  // The right button's and the browser's Back at a mapped point: Back in
  // the selector, the previous register page over the registers.
  void BackAt(int lx, int ly);
  void ClearISearch();
  bool PlayUnderMixingLock(ssSoundDriver* driver, int code);

  plat::Window* window_ = nullptr;
  ssSoundTask* task_ = nullptr;
  std::unique_ptr<ssDirectX> back_end_;
  int back_end_kind_ = 0;
  std::string init_error_;
  bool init_skin_failed_ = false;
  std::unique_ptr<ssDriverConfig> file_entry_;
  ssDriverConfig* playing_ = nullptr;

  std::atomic<bool> active_{false};
  std::atomic<int32_t> redraw_{kRedrawAll};
  std::atomic<int> forced_redraws_{0};
  std::atomic<int> mode_{0};  // the title reload sets it from its thread
  int line_count_ = 14;
  uint32_t colours_[5] = {};  // cursor, level fg, level bg, title fg, select fg
  int pos_level_ = 142, pos_pan_ = 214, pos_note_ = 379;
  ssScreenArea areas_[4];

  std::string banner_title_, banner_version_;
  std::string title_;
  int title_w_ = 0, title_h_ = 0;
  bool scrolling_ = false;
  int separator_w_ = 0, period_ = 0, x_offset_ = 0, step_ = 1, interval_ = 3, countdown_ = 64;

  std::string messages_[kMessageLines];
  std::string progress_[kMessageLines];
  int message_index_ = 0;
  std::string progress_label_;
  int progress_total_ = 0;

  // Selector and channel list.
  std::shared_ptr<ssFolder> tree_;  // keeps the current tree alive
  ssIfFolder* current_ = nullptr;
  int top_row_ = 0, cursor_row_ = 0;
  bool channel_select_ = false;
  int channel_cursor_ = 0, first_channel_ = 0;
  int modifiers_ = 0;  // 1 Ctrl, 2 'S', 4 'F', 8 'D'
  // The search is switched off by mode changes from other threads: its text
  // is only read or written under the draw lock.
  std::atomic<bool> isearch_{false};
  std::string isearch_text_;
  bool case_insensitive_ = false;
  bool mouse_disabled_ = true;

  // Held by a sampling or tick pass and by the frame's reads of the live
  // channel records while the active flag is set; SetActive(false) takes it
  // once so that a driver change never deletes chips a pass is reading.
  std::mutex view_mutex_;
  // What the screen thread writes for the frame (the ring, the spectrum
  // slots, the register page and its highlights, the processor values, the
  // title's scroll position) it writes under the draw lock; the frame copies
  // it under the same lock (the copies below) and draws from the copies.

  // Sampling ring (written by the screen thread) and display delay.
  LevelState ring_[kRingSlots][kShownChannels];
  ssIfFft* fft_ = nullptr;
  int band_count_ = 0;
  std::unique_ptr<uint8_t[]> spectrum_;  // 64 left, 64 right slots, 2 last-drawn arrays
  uint8_t* SpectrumSlot(int side, int slot) { return spectrum_.get() + (side * kRingSlots + slot) * band_count_; }
  const uint8_t* SpectrumSlot(int side, int slot) const {
    return spectrum_.get() + (side * kRingSlots + slot) * band_count_;
  }
  uint8_t* LastBands(int side) { return spectrum_.get() + (2 * kRingSlots + side) * band_count_; }
  std::atomic<int> write_slot_{63};
  int display_delay_ = 0;

  // What a frame copied under the draw lock: the shown slot's level states,
  // the title-line state, the spectrum, the register page and the processor
  // view.
  LevelState shown_[kShownChannels];
  static constexpr int kBandsMax = 256;
  uint8_t bands_copy_[2][kBandsMax] = {};
  int reg_page_copy_ = 0, reg_offset_copy_ = 0;
  uint8_t page_copy_[kShownBytes] = {}, previous_copy_[kShownBytes] = {}, highlight_copy_[kShownBytes] = {};
  uint32_t cpu_current_copy_[DRIVER_INFO_MAX_REGISTERS] = {};
  ssRegisterDef cpu_defs_copy_[DRIVER_INFO_MAX_REGISTERS] = {};
  int cpu_count_copy_ = 0;
  std::string title_copy_;
  bool isearch_copy_ = false;
  std::string isearch_text_copy_;
  int title_copy_w_ = 0, title_copy_h_ = 0, separator_copy_w_ = 0, x_offset_copy_ = 0;
  bool scrolling_copy_ = false;
  // The channel list's view: the command thread resets it with a title it
  // opens.
  int first_channel_copy_ = 0, channel_cursor_copy_ = 0;
  bool channel_select_copy_ = false;

  // What the register page and processor views showed when last drawn.
  int drawn_page_ = -1, drawn_offset_ = -1;
  uint8_t drawn_bytes_[kShownBytes] = {}, drawn_highlight_[kShownBytes] = {};
  uint32_t cpu_drawn_[DRIVER_INFO_MAX_REGISTERS] = {};
  ssRegisterDef cpu_drawn_defs_[DRIVER_INFO_MAX_REGISTERS] = {};

  // Row caches of what the last frame drew (and the last-drawn spectrum):
  // the user-interface thread's own; ResetView marks them stale.
  std::atomic<bool> caches_stale_{true};
  uint8_t note_cache_[kRows] = {};
  int32_t left_cache_[kRows] = {}, right_cache_[kRows] = {};
  uint8_t pan_cache_[kRows] = {}, muted_cache_[kRows] = {};

  // Register view. The page and the offsets are set by keys and clicks on
  // the user-interface thread and read by the screen thread: atomic.
  uint8_t pages_[kPages][kPageBytes] = {};
  std::atomic<int> page_size_[kPages] = {}, page_offset_[kPages] = {};
  std::atomic<int> reg_page_{0};
  uint8_t previous_[kShownBytes] = {}, highlight_[kShownBytes] = {};

  // Processor register view. The sound thread captures the panel's values
  // after each rendered slice, under the driver's lock while no processor
  // runs (NotifyRendered); the tick takes the capture.
  uint32_t cpu_previous_[DRIVER_INFO_MAX_REGISTERS] = {};
  uint32_t cpu_current_[DRIVER_INFO_MAX_REGISTERS] = {};
  ssRegisterDef cpu_defs_[DRIVER_INFO_MAX_REGISTERS] = {};
  std::mutex capture_mutex_;
  uint32_t cpu_captured_[DRIVER_INFO_MAX_REGISTERS] = {};
  ssRegisterDef cpu_captured_defs_[DRIVER_INFO_MAX_REGISTERS] = {};
  int cpu_count_ = 0, cpu_captured_count_ = 0;  // rows of the capture

  plat::Event quit_, rendered_, tick_;
  mutable plat::CriticalSection draw_lock_;
  plat::PeriodicTimer timer_;
  plat::Thread thread_;
  std::atomic<uint32_t> ticks_{0};
};
