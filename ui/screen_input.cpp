// Keyboard and mouse of the main window: navigation of the title selector,
// playback, channel muting, the register view, the folder view and the
// incremental search in folder names.
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "core/fft.h"
#include "core/sound_task.h"
#include "core/wave_file.h"
#include "drivers/base/sound_driver.h"
#include "platform/clipboard.h"
#include "platform/window.h"
#include "titles/driver_config.h"
#include "ui/screen.h"

namespace {

// Indices into areas_. The mouse handlers test each area by itself against the mapped point, so
// the order here has to match the one areas_ is filled in.
enum { kAreaChannels = 0, kAreaSelector, kAreaRegisters, kAreaTitle };

// Modifier bits of the speed keys.
constexpr int kModCtrl = 1, kModSlow = 2, kModFast = 4, kModSilent = 8;

// OnChar drops characters typed beyond this length; the text already entered stays.
constexpr int kISearchMax = 24;    // characters of the search text
// A match has to lie wholly within these characters; one that runs past the end of the cut name is
// not found.
constexpr size_t kNameScan = 96;   // characters of a name the search looks at
constexpr int kWheelNotch = 120;   // wheel delta of one notch

// Row of the channel list a key toggles: '1'-'8' rows 0-7, the letters
// below them rows 8-15; -1 for every other key.
int channel_row(int key) {
  // '1' gives 0 and '8' gives 7; below, 'Q' gives 8 and 'I' gives 15. The result is a row of the
  // visible list, so the caller still adds the first listed channel.
  if (key >= '1' && key <= '8') return key - '1';
  static constexpr char kLetters[] = "QWERTYUI";
  for (int i = 0; i < 8; ++i)
    if (key == kLetters[i]) return 8 + i;
  return -1;
}

// Speed mode of the held keys: Ctrl+S slow, Ctrl+F fast, Ctrl+D silent;
// any other combination plays at normal speed.
int speed_mode(int bits) {
  // The whole set of bits is compared, so S alone, or Ctrl with both S and F (1+2+4 = 7), falls to
  // normal speed.
  switch (bits) {
    case kModCtrl | kModSlow: return ssSoundTask::kSpeedSlow;
    case kModCtrl | kModFast: return ssSoundTask::kSpeedFast;
    case kModCtrl | kModSilent: return ssSoundTask::kSpeedSilent;
    default: return ssSoundTask::kSpeedNormal;
  }
}

// Channels the list can scroll over: only the sampled ones are shown.
int listed_channels(ssSoundTask* task) {
  return task ? std::min(task->GetChannelCount(), ssScreen::kShownChannels) : 0;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 may have.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Null for a null node, for a folder, and for a config node of any type other than ssDriverConfig,
// so callers need one check only.
ssDriverConfig* title_entry(ssIfFolder* node) {
  return node && node->IsConfig() ? dynamic_cast<ssDriverConfig*>(node) : nullptr;
}

// Rows of the selector: the titles of a title entry, the children of a
// folder.
int selector_count(ssIfFolder* node) {
  if (!node) return 0;
  if (!node->IsConfig()) return node->GetCount();
  const ssDriverConfig* entry = title_entry(node);
  return entry ? static_cast<int>(entry->titles.size()) : 0;
}

}  // namespace

// A callable set in shift_held replaces the SDL keyboard state altogether.
bool ssScreen::shift_down() const {
  if (shift_held) return shift_held();
  return (SDL_GetModState() & KMOD_SHIFT) != 0;
}

// Handles a key in layers: search filter, global keys, channel mute keys, then the channel
// selection or the selector. Keys are taken in modes 0 and 4 only, and each one taken puts mode 4
// back to 0; the old mode is remembered so that Z can toggle it.
void ssScreen::OnKeyDown(int key) {
  if (mode_ != 0 && mode_ != 4) return;
  const int remembered = mode_;
  mode_ = 0;

  const int row = channel_row(key);
  if (isearch_) {
    switch (key) {
      case plat::vk::kInsert: case '0': case '9': case 'H': case 'L': case 'O':
      case plat::vk::kOemMinus:
        return;
      case 'I':
        if (!(modifiers_ & kModCtrl)) return;
        break;
      default:
        if (row >= 0) return;
        break;
    }
  }

  // Read before the switch, so a press of Control itself still counts as without Ctrl in the cases
  // below.
  const bool ctrl = (modifiers_ & kModCtrl) != 0;
  const int channels = task_ ? task_->GetChannelCount() : 0;
  auto invert_all = [&] {
    for (int i = 0; i < channels; ++i) task_->SetChannelMute(i, !task_->IsChannelMuted(i));
  };
  auto mute_all = [&](bool muted) {
    for (int i = 0; i < channels; ++i) task_->SetChannelMute(i, muted);
  };
  // The clamp after the addition keeps the offset inside the page, so callers may pass a step that
  // overshoots either end.
  auto move_offset = [&](int delta) {
    page_offset_[reg_page_] += delta;
    ClampOffset();
    redraw_ |= kRedrawRegisters;
  };

  switch (key) {
    // Bits are collected in any order, so S followed by Ctrl works like Ctrl followed by S. A
    // press never sets normal speed: with Ctrl+S held, adding F keeps slow mode, and OnKeyUp
    // computes the speed anew on release.
    case plat::vk::kControl: case 'S': case 'F': case 'D': {
      modifiers_ |= key == plat::vk::kControl ? kModCtrl
                    : key == 'S'              ? kModSlow
                    : key == 'F'              ? kModFast
                                              : kModSilent;
      const int mode = speed_mode(modifiers_);
      if (mode != ssSoundTask::kSpeedNormal && task_) task_->SetSpeedMode(mode);
      break;
    }
    case plat::vk::kPrior: if (ctrl) move_offset(-256); break;
    case plat::vk::kNext: if (ctrl) move_offset(256); break;
    case plat::vk::kUp: if (ctrl) move_offset(-16); break;
    case plat::vk::kDown: if (ctrl) move_offset(16); break;
    // A page shorter than the shown bytes makes this difference negative; the move by 0 is there
    // for its clamp, which turns that into 0.
    case plat::vk::kEnd:
      if (ctrl) {
        page_offset_[reg_page_] = page_size_[reg_page_] - kShownBytes;
        move_offset(0);
      }
      break;
    case plat::vk::kHome:
      if (ctrl) {
        page_offset_[reg_page_] = 0;
        redraw_ |= kRedrawRegisters;
      }
      break;
    case plat::vk::kLeft:
      if (ctrl) ScrollChannels(-1);
      break;
    case plat::vk::kRight:
      if (ctrl) ScrollChannels(+1);
      break;
    case plat::vk::kInsert: case plat::vk::kOemMinus: invert_all(); break;
    case '9': mute_all(false); break;
    case 'O': mute_all(true); break;
    case 'C': if (ctrl) CopyRegisters(); break;
    // The view is toggled first and the tree fetched afterwards. tree_ owns the nodes and current_
    // is a bare pointer into them, so both change under one draw lock and the rows start again at
    // 0.
    case 'H':
      if (task_) task_->ToggleFolderView();
      {
        std::lock_guard<plat::CriticalSection> guard(draw_lock_);
        if (task_) {
          tree_ = task_->GetFolderTree();
          current_ = tree_.get();
        }
        top_row_ = cursor_row_ = channel_cursor_ = 0;
      }
      AskSelector();
      break;
    case 'I':
      if (ctrl && current_ && !current_->IsConfig()) {
        // The new state is taken before ClearISearch and stored after it, so the toggle does not
        // depend on what clearing does to the flag. Each search starts with empty text.
        const bool on = !isearch_;
        ClearISearch();
        isearch_ = on;
        redraw_ = kRedrawAll;
        return;
      }
      break;
    case 'L': if (task_) task_->SetLowPass(!task_->GetLowPass()); break;
    // Uses the mode from before the reset at the top: from 0 it goes to 4, from 4 it stays at the
    // 0 already set.
    case 'Z':
      if (current_ && current_->IsConfig()) {
        mode_ = remembered == 0 ? 4 : 0;
        AskSelector();
      }
      break;
    case plat::vk::kOemSlash: {
      if (isearch_) return;
      // An analyser set in fft_ goes before the one of the task. The inner call with -1 supplies
      // the current state, from which the outer call gets its opposite.
      ssIfFft* fft = fft_ ? fft_ : (task_ ? task_->GetFft() : nullptr);
      if (fft) fft->SetEnabled(fft->SetEnabled(-1) ? 0 : 1);
      break;
    }
    default:
      // The upper bound keeps reg_page_ below kPages, as it is used directly as an index.
      if (key >= plat::vk::kF1 && key < plat::vk::kF1 + kPages) {
        reg_page_ = key - plat::vk::kF1;
        redraw_ |= kRedrawRegisters;
      }
      break;
  }

  // Channel keys: a change of a mute flag reaches the screen with the next
  // sampling pass, so no redraw is asked for.
  if (row >= 0 && task_) {
    // With the list scrolled to channel 4, key '2' is row 1 and means channel 5. Rows past the
    // last channel do nothing; with Shift the chosen channel is left as the only one unmuted.
    const int channel = FirstChannel() + row;
    if (channel < channels) {
      if (shift_down()) {
        for (int i = 0; i < channels; ++i) task_->SetChannelMute(i, i != channel);
      } else {
        task_->SetChannelMute(channel, !task_->IsChannelMuted(channel));
      }
    }
  }

  // Tests the updated bits, so neither the Control press itself nor any key pressed with it moves
  // the selector.
  if (modifiers_ & kModCtrl) return;

  // The channel list's view is reset by the command thread with a title it
  // opens, under the draw lock; the keys read and move it under the same
  // lock, and mute outside it.
  bool selecting;
  {
    std::lock_guard<plat::CriticalSection> guard(draw_lock_);
    // Keeps the state from before this key. The Tab that turns selection on therefore does not
    // reach the switch below, where Tab turns it off; it goes on to TitleKey or FolderKey, which
    // have no case for it.
    selecting = channel_select_;
    if (!selecting && key == plat::vk::kTab && channels > 0) {
      channel_select_ = true;
      redraw_ = kRedrawAll;
    }
  }
  if (!selecting) {
    if (!current_) return;
    if (current_->IsConfig())
      TitleKey(key);
    else
      FolderKey(key);
    return;
  }

  const int listed = listed_channels(task_);
  // The switch only notes the channel to toggle; the mute call follows after the unlock, with the
  // bounds checked there.
  int toggled = -1;
  std::unique_lock<plat::CriticalSection> view(draw_lock_);
  switch (key) {
    case plat::vk::kBack: case plat::vk::kTab: case plat::vk::kEscape:
      channel_select_ = false;
      redraw_ = kRedrawAll;
      break;
    case plat::vk::kReturn: case plat::vk::kSpace:
      toggled = first_channel_ + channel_cursor_;
      redraw_ |= kRedrawRows;
      break;
    case plat::vk::kUp:
      if (channel_cursor_ > 0) {
        --channel_cursor_;
        redraw_ = kRedrawAll;
      } else if (first_channel_ > 0) {
        --first_channel_;
        redraw_ |= kRedrawRows;
      }
      break;
    case plat::vk::kDown:
      // The cursor moves first, down to the last listed row or the last visible one; after that
      // the list scrolls under it.
      if (channel_cursor_ < listed - 1 && channel_cursor_ < kRows - 1) {
        ++channel_cursor_;
        redraw_ = kRedrawAll;
      } else if (first_channel_ + kRows < listed) {
        ++first_channel_;
        redraw_ |= kRedrawRows;
      }
      break;
    default:
      break;
  }
  view.unlock();
  if (task_ && toggled >= 0 && toggled < channels) task_->SetChannelMute(toggled, !task_->IsChannelMuted(toggled));
}

// Releasing Control counts in every mode, the speed letters in mode 0 only. The speed is then set
// from the bits still held, which is how playback gets back to normal.
void ssScreen::OnKeyUp(int key) {
  if (key == plat::vk::kControl) {
    modifiers_ &= ~kModCtrl;
  } else {
    if (mode_ != 0) return;
    switch (key) {
      case 'S': modifiers_ &= ~kModSlow; break;
      case 'F': modifiers_ &= ~kModFast; break;
      case 'D': modifiers_ &= ~kModSilent; break;
      default: return;
    }
  }
  if (task_) task_->SetSpeedMode(speed_mode(modifiers_));
}

// A driver's Play and Stop write its chips, which the sound thread renders
// under the mixing lock: the keys call them under it too, as the command
// server does (mixing lock, then the driver's own).
bool ssScreen::PlayUnderMixingLock(ssSoundDriver* driver, int code) {
  // Needs a task: task_ is used unchecked, and callers come here only with a driver they got from
  // it.
  std::lock_guard<plat::CriticalSection> mixing(task_->GetMixingLock());
  return driver->PlayLocked(code);
}

// Edits the search text under the draw lock and then searches with the lock released. A character
// that is neither printable ASCII nor Backspace leaves the text alone, and the search from the
// cursor row runs again.
void ssScreen::OnChar(unsigned ch) {
  if (mode_ != 0 || !isearch_) return;
  bool was_empty, empty, first;
  {
    std::lock_guard<plat::CriticalSection> guard(draw_lock_);
    was_empty = isearch_text_.empty();
    if (ch >= 32 && ch <= 126) {
      if (static_cast<int>(isearch_text_.size()) < kISearchMax) isearch_text_.push_back(static_cast<char>(ch));
    } else if (ch == plat::vk::kBack) {
      if (!isearch_text_.empty()) isearch_text_.pop_back();
    }
    empty = isearch_text_.empty();
    // True only when typing the first character; Backspace from two characters to one does not
    // count, as the text was not empty before.
    first = was_empty && isearch_text_.size() == 1;
  }
  // The first character looks from the row below the cursor, so that a
  // search started on a match finds the next one.
  const int start = cursor_row_ + (first ? 1 : 0);
  // With no match down to the end it tries again from the top. If that fails too, the cursor stays
  // where it is.
  if (!empty && !Search(start, true)) Search(0, true);
}

// Moves the cursor to the nearest row from start whose name contains the text, and returns false
// with the view untouched if there is none. It does not wrap; OnChar does that with a second call.
// Empty text matches every name, so Up and Down then step row by row.
bool ssScreen::Search(int start, bool forward) {
  if (!current_ || current_->IsConfig()) return false;
  const int count = current_->GetCount();
  const std::string text = ISearchText();
  const std::string pattern = case_insensitive_ ? lower(text) : text;
  // A start of -1 becomes 0, so Up on row 0 tests row 0 again. A start of count leaves a forward
  // search nothing to test.
  int i = std::clamp(start, 0, count);
  bool found = false;
  for (; forward ? i < count : i >= 0; i += forward ? 1 : -1) {
    const ssIfFolder* child = current_->GetChild(i);
    if (!child) continue;  // a backward search may start just past the end
    std::string name = child->GetName().substr(0, kNameScan);
    if (case_insensitive_) name = lower(std::move(name));
    if (name.find(pattern) != std::string::npos) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  // The window goes to the page holding the match, then back if that page is not full. With 10
  // lines, 25 rows and a match at 23, the top is first 20, then 15.
  top_row_ = (i / line_count_) * line_count_;
  if (count - top_row_ < line_count_) top_row_ = std::max(0, count - line_count_);
  cursor_row_ = i;
  redraw_ = kRedrawAll;
  return true;
}

// One row down, with the window following. The last step fills the final page: with 10 lines and
// 12 rows the top never passes 2, and a list shorter than the window gets top 0.
void ssScreen::CursorDown(int count) {
  if (cursor_row_ + 1 < count) ++cursor_row_;
  if (cursor_row_ >= top_row_ + line_count_) ++top_row_;
  if (top_row_ + line_count_ >= count) top_row_ = std::max(0, count - line_count_);
}

// Scrolls the window and leaves the cursor on its row until the window passes it. Once the last
// page shows, the cursor moves instead.
void ssScreen::ScrollDown(int count) {
  if (top_row_ + line_count_ < count) {
    ++top_row_;
    if (cursor_row_ < top_row_) ++cursor_row_;
  } else if (cursor_row_ + 1 < count) {
    ++cursor_row_;
  }
}

// The channel list one channel up (-1) or down (+1); the cursor stays on
// its channel while it can.
void ssScreen::ScrollChannels(int direction) {
  const int listed = listed_channels(task_);
  std::lock_guard<plat::CriticalSection> guard(draw_lock_);
  if (direction < 0 && first_channel_ > 0) {
    --first_channel_;
    // The cursor counts from first_channel_, so it moves against the scroll: first 3 with cursor 2
    // becomes first 2 with cursor 3, still channel 5. On the edge row it stays put and takes the
    // neighbouring channel.
    if (channel_cursor_ != kRows - 1) ++channel_cursor_;
    redraw_ |= kRedrawCursor | kRedrawRows;
  } else if (direction > 0 && first_channel_ + kRows < listed) {
    ++first_channel_;
    if (channel_cursor_ != 0) --channel_cursor_;
    redraw_ |= kRedrawCursor | kRedrawRows;
  }
}

void ssScreen::ClampOffset() {
  // The mask is a valid page index only while kPages is a power of two.
  const int p = reg_page_ & (kPages - 1);
  page_offset_[p] = std::max(0, std::min(page_offset_[p].load(), page_size_[p] - kShownBytes));
}

// Back to the parent folder with the scroll position it kept.
void ssScreen::GoToParent(ssIfFolder* node) {
  // FolderKey stored the parent and its scroll position on the way in. A node whose parent is not
  // an ssFolder keeps the view as it is.
  if (auto* parent = dynamic_cast<ssFolder*>(node->GetParent())) {
    top_row_ = parent->GetScrollTop();
    cursor_row_ = parent->GetCursor();
    current_ = parent;
  }
  AskSelector();
}

// Returns 0 only when Return or Space found no child to open, or else 1; OnLButtonDblClk uses this
// to put the cursor back.
int ssScreen::FolderKey(int key) {
  auto* folder = dynamic_cast<ssFolder*>(current_);
  if (!folder) return 1;
  const int count = folder->GetCount();
  switch (key) {
    case plat::vk::kBack: case plat::vk::kEscape:
      // Backspace edits the search text in OnChar, so here it must not leave the folder; Escape
      // ends the search and a second Escape goes to the parent.
      if (isearch_) {
        if (key == plat::vk::kEscape) {
          ClearISearch();
          redraw_ = kRedrawAll;
        }
        return 1;
      }
      GoToParent(folder);
      return 1;
    case plat::vk::kReturn: case plat::vk::kSpace: {
      // Space is a character of the search text, so only Return opens a row during a search.
      if (isearch_ && key == plat::vk::kSpace) return 1;
      ClearISearch();
      if (cursor_row_ < 0 || cursor_row_ >= count) return 0;
      // Saved before the rows are zeroed below, as GoToParent restores the view from these two
      // values.
      folder->SetScrollTop(top_row_);
      folder->SetCursor(cursor_row_);
      ssIfFolder* child = folder->GetChild(cursor_row_);
      if (!child) return 0;
      child->SetParent(folder);
      top_row_ = cursor_row_ = channel_cursor_ = 0;
      current_ = child;
      if (!child->IsConfig()) {
        AskSelector();
        return 1;
      }
      auto* config = dynamic_cast<ssIfDriverConfig*>(child);
      // Switched off while the driver is replaced; both outcomes reach the SetActive(true) below.
      SetActive(false);
      if (task_ && config && task_->OpenDriver(config)) {
        // TitleKey reopens this entry on Shift+Return and takes the title text from it.
        playing_ = dynamic_cast<ssDriverConfig*>(child);
        ResetView();
        RefreshRegisterPages();
        first_channel_ = 0;
        SetTitleText(child->GetName());
        ShowDriverWarnings();
      } else {
        ShowFailedDriver(task_ ? task_->GetDriverErrorText() : std::string("- Invalid driver -"));
        ResetView();
        // With no driver to play them the codes are not offered.
        if (ssDriverConfig* entry = title_entry(child)) entry->ClearTitles();
      }
      SetActive(true);
      redraw_ = kRedrawAll;
      return 1;
    }
    default:
      break;
  }
  if (key < plat::vk::kPrior || key > plat::vk::kDown) return 1;
  if (isearch_ && (key == plat::vk::kUp || key == plat::vk::kDown)) {
    // Up and Down step through the matches while the search is on.
    if (key == plat::vk::kUp)
      Search(cursor_row_ - 1, false);
    else
      Search(cursor_row_ + 1, true);
    AskSelector();
    return 1;
  }
  // Paging and sideways scrolling end the search. The mouse wheel does so too, since it arrives
  // here as Left or Right.
  if (key != plat::vk::kUp && key != plat::vk::kDown) ClearISearch();
  MoveSelector(key, count);
  return 1;
}

void ssScreen::MoveSelector(int key, int count) {
  // A folder's page moves redraw everything; a title entry's list asks for
  // the selector alone.
  const bool folder = current_ && !current_->IsConfig();
  auto ask = [&](bool full) {
    if (full && folder)
      redraw_ = kRedrawAll;
    else
      AskSelector();
  };
  switch (key) {
    case plat::vk::kPrior:
      // Single steps let the cursor climb to the top row before the window moves: with 10 lines,
      // top 20 and cursor 25, both end at 15.
      for (int i = 0; i < line_count_; ++i) {
        if (cursor_row_ > 0 && --cursor_row_ < top_row_) --top_row_;
      }
      ask(true);
      break;
    case plat::vk::kNext:
      for (int i = 0; i < line_count_; ++i) CursorDown(count);
      ask(true);
      break;
    case plat::vk::kEnd:
      top_row_ = std::max(0, count - line_count_);
      cursor_row_ = std::max(0, count - 1);
      ask(true);
      break;
    case plat::vk::kHome:
      top_row_ = cursor_row_ = 0;
      ask(true);
      break;
    case plat::vk::kLeft:
      if (top_row_ > 0) {
        // On the last visible row the cursor has to go up with the window, or it would drop out of
        // view.
        if (cursor_row_ == top_row_ + line_count_ - 1) --cursor_row_;
        --top_row_;
      } else if (cursor_row_ > 0) {
        --cursor_row_;
      }
      ask(true);
      break;
    case plat::vk::kUp:
      if (cursor_row_ > 0 && --cursor_row_ < top_row_) --top_row_;
      ask(false);
      break;
    case plat::vk::kRight:
      ScrollDown(count);
      ask(true);
      break;
    case plat::vk::kDown:
      CursorDown(count);
      ask(false);
      break;
    default:
      break;
  }
}

// Returns 0 only when Return or Space finds the cursor outside the titles, 1 in all other cases,
// with the same use as in FolderKey.
int ssScreen::TitleKey(int key) {
  ssDriverConfig* entry = title_entry(current_);
  if (!entry || key < plat::vk::kBack || key > 'P') return 1;
  const int count = static_cast<int>(entry->titles.size());
  ssSoundDriver* driver = nullptr;
  switch (key) {
    case plat::vk::kBack: case plat::vk::kEscape:
      GoToParent(entry);
      return 1;
    case plat::vk::kReturn: case plat::vk::kSpace: {
      if (!playing_) {
        SetTitleText("- Invalid driver -");
        redraw_ = kRedrawAll;
        return 1;
      }
      if (cursor_row_ < 0 || cursor_row_ >= count) return 0;
      // Shift+Return restarts the title from a freshly opened driver.
      if (key == plat::vk::kReturn && shift_down() && task_) task_->OpenDriver(playing_);
      // Asked for only after a possible reopening, so that the pointer belongs to the driver now
      // open.
      driver = task_ ? task_->GetReadyDriver() : nullptr;
      if (!driver) {
        // No driver, or one whose Open failed: its error, and nothing plays.
        SetTitleText(task_ ? task_->GetDriverErrorText() : std::string("- Invalid driver -"));
      } else {
        const ssTitleEntry& title = entry->titles[cursor_row_];
        // Play time and recorder are set up before Play, because the sound thread can render the
        // title as soon as the mixing lock is released.
        task_->ResetPlayTime();
        task_->GetWaveRecorder().SetWaveOutput(true, title.code);
        if (PlayUnderMixingLock(driver, title.code))
          SetTitleText(playing_->GetName() + " :: " + title.name);
        else
          ShowDriverError(driver->GetErrorText());
      }
      // Space steps on even if the title failed to play, so repeated presses go through the list.
      if (key == plat::vk::kSpace) CursorDown(count);
      redraw_ = kRedrawAll;
      return 1;
    }
    case '0':
      if (task_ && (driver = task_->GetReadyDriver())) {
        task_->GetWaveRecorder().SetWaveOutput(true, 0);
        PlayUnderMixingLock(driver, 0);
      }
      return 1;
    // The recorder is switched off before the driver stops. StopLocked needs the mixing lock, as
    // Play does.
    case 'P':
      if (task_ && (driver = task_->GetReadyDriver())) {
        task_->GetWaveRecorder().SetWaveOutput(false, -1);
        std::lock_guard<plat::CriticalSection> mixing(task_->GetMixingLock());
        driver->StopLocked();
      }
      return 1;
    default:
      break;
  }
  MoveSelector(key, count);
  return 1;
}

// Writes rows of 16 bytes as hex pairs, each followed by a comma: 0x3f becomes "3f,". A row takes
// 16*3+2 = 50 characters. An incomplete last row is left out, so 40 bytes give two rows, and a
// negative size gives empty text.
std::string ssScreen::RegisterText(const uint8_t* bytes, int size) {
  static constexpr char kHex[] = "0123456789abcdef";
  const int rows = std::max(0, size) / 16;
  std::string text;
  text.reserve(static_cast<size_t>(rows) * 50);
  for (int r = 0; r < rows; ++r) {
    for (int i = 0; i < 16; ++i) {
      const uint8_t b = bytes[r * 16 + i];
      text += kHex[b >> 4];
      text += kHex[b & 15];
      text += ',';
    }
    text += "\r\n";
  }
  return text;
}

void ssScreen::CopyRegisters() {
  const int p = reg_page_ & (kPages - 1);
  // The limit keeps the read inside the page buffer whatever size is stored.
  const int size = std::clamp(page_size_[p].load(), 0, kPageBytes);
  std::string text;
  {
    // The screen thread rewrites the page after every slice.
    std::lock_guard<plat::CriticalSection> guard(draw_lock_);
    text = RegisterText(pages_[p], size);
  }
  // Called after the lock is released, so the screen thread does not wait for the clipboard.
  plat::clipboard_set_text(text);
}

// On false the outputs are not written, so callers have to return before reading them.
bool ssScreen::MapMouse(int x, int y, int* lx, int* ly) {
  if (!back_end_) return false;
  back_end_->MapClientPoint(x, y, lx, ly);
  return true;
}

void ssScreen::OnLButtonDown(int x, int y) {
  int lx, ly;
  if (mouse_disabled_ || !MapMouse(x, y, &lx, &ly)) return;
  const ssScreenArea& selector = areas_[kAreaSelector];
  if (selector.Contains(lx, ly) && mode_ == 0 && !isearch_) {
    const int row = top_row_ + selector.RowAt(ly);
    // A click below the last row is ignored rather than clamped to it.
    if (row < selector_count(current_)) {
      cursor_row_ = row;
      AskSelector();
    }
  }
  if (areas_[kAreaRegisters].Contains(lx, ly)) {
    reg_page_ = (reg_page_ + 1) % kPages;
    redraw_ |= kRedrawRegisters;
  }
  const ssScreenArea& channels = areas_[kAreaChannels];
  if (channels.Contains(lx, ly)) {
    const int channel = first_channel_ + channels.RowAt(ly);
    if (task_ && channel < task_->GetChannelCount())
      task_->SetChannelMute(channel, !task_->IsChannelMuted(channel));
    redraw_ |= kRedrawRows;
  }
  // Same toggle between modes 0 and 4 as the Z key, for a title entry only.
  if (areas_[kAreaTitle].Contains(lx, ly) && (mode_ == 0 || mode_ == 4) && current_ && current_->IsConfig()) {
    mode_ = mode_ == 0 ? 4 : 0;
    AskSelector();
  }
}

void ssScreen::OnLButtonDblClk(int x, int y) {
  int lx, ly;
  if (mouse_disabled_ || !MapMouse(x, y, &lx, &ly)) return;
  const ssScreenArea& selector = areas_[kAreaSelector];
  if (!selector.Contains(lx, ly) || mode_ != 0 || isearch_ || !current_) return;
  const int old = cursor_row_;
  // The cursor is moved before the row is known to exist; the key handler checks it, and a result
  // of 0 brings the old row back. Shift held during the double click restarts the driver, as with
  // Shift+Return.
  cursor_row_ = top_row_ + selector.RowAt(ly);
  const int done = current_->IsConfig() ? TitleKey(plat::vk::kReturn) : FolderKey(plat::vk::kReturn);
  if (done == 0)
    cursor_row_ = old;
  else
    redraw_ = kRedrawAll;
}

void ssScreen::BackAt(int lx, int ly) {
  // Goes through OnKeyDown rather than straight to the parent, so during channel selection it
  // leaves that first, and with Ctrl held it does nothing.
  if (areas_[kAreaSelector].Contains(lx, ly) && mode_ == 0 && !isearch_) OnKeyDown(plat::vk::kBack);
  if (areas_[kAreaRegisters].Contains(lx, ly)) {
    // Adding kPages - 1 steps back one page without a negative remainder: page 0 goes to the last.
    reg_page_ = (reg_page_ + kPages - 1) % kPages;
    redraw_ |= kRedrawRegisters;
  }
}

void ssScreen::OnRButtonDown(int x, int y) {
  int lx, ly;
  if (mouse_disabled_ || !MapMouse(x, y, &lx, &ly)) return;
  BackAt(lx, ly);
  if (areas_[kAreaChannels].Contains(lx, ly)) {
    // Unmutes all channels through the key, so it is ignored while the search is on, like the key
    // itself.
    OnKeyDown('9');
    redraw_ |= kRedrawRows;
  }
}

void ssScreen::OnMouseWheel(int delta, int x, int y) {
  int lx, ly;
  if (mouse_disabled_ || !MapMouse(x, y, &lx, &ly)) return;
  if (areas_[kAreaSelector].Contains(lx, ly) && mode_ == 0 && current_ && delta != 0) {
    // A delta of 360 gives 3 steps; one of 40, as fine wheels send, still gives 1.
    const int notches = std::max(1, std::abs(delta) / kWheelNotch);
    const int key = delta > 0 ? plat::vk::kLeft : plat::vk::kRight;
    for (int i = 0; i < notches; ++i) {
      // Checked anew for each notch, as it decides which handler may take the current node.
      if (current_->IsConfig())
        TitleKey(key);
      else
        FolderKey(key);
    }
  }
  if (areas_[kAreaRegisters].Contains(lx, ly) && delta != 0) {
    // One row of 16 bytes per event, however large the delta; the channel list below also moves by
    // one.
    page_offset_[reg_page_] += delta > 0 ? -16 : 16;
    ClampOffset();
    redraw_ |= kRedrawRegisters;
  }
  if (areas_[kAreaChannels].Contains(lx, ly) && delta != 0) ScrollChannels(delta < 0 ? +1 : -1);
}

// Acts like the right button on the selector and the registers, but leaves the channels alone.
void ssScreen::OnBrowserBack(int x, int y) {
  int lx, ly;
  if (mouse_disabled_ || !MapMouse(x, y, &lx, &ly)) return;
  BackAt(lx, ly);
}

// Only the register view has a forward step; over the other areas the button does nothing.
void ssScreen::OnBrowserForward(int x, int y) {
  int lx, ly;
  if (mouse_disabled_ || !MapMouse(x, y, &lx, &ly)) return;
  if (areas_[kAreaRegisters].Contains(lx, ly)) {
    reg_page_ = (reg_page_ + 1) % kPages;
    redraw_ |= kRedrawRegisters;
  }
}
