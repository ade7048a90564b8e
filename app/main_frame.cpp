/*
 * Window events and menu commands arrive here and are passed on, mostly to the screen object,
 * while reloads and WAV output go through the link functions. Create builds the window first and
 * then hooks up message boxes and theme changes, whose callbacks post back to the window's thread.
 * Those hooks capture the frame, so they are released before it goes, both in OnDestroy and in the
 * destructor. full_screen_ ties the commands together: while it is set, the size and skin commands
 * do nothing and the position is not saved.
 */
#include "app/main_frame.h"

#include <SDL.h>
#include <imgui.h>

#include <cstdio>

#include "ui/frame_screen.h"
#include "app/player_link.h"
#include "app/resources.h"
#include "app/window_snap.h"
#include "core/settings.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/theme_source.h"
#include "ui/dark_mode.h"

namespace app {
namespace {
// Set by the constructor and cleared by the destructor; Get returns null outside that span.
CMainFrame* g_frame = nullptr;
}

// The shortcut texts have their working keys in frame_accelerators. A changed shortcut needs the
// same change in both lists, under the same command.
std::vector<plat::Menu> frame_menu() {
  auto item = [](const char* label, const char* shortcut, int command) {
    plat::MenuItem m;
    m.label = label;
    m.shortcut = shortcut;
    m.command = command;
    return m;
  };
  plat::MenuItem sep;
  sep.separator = true;
  plat::MenuItem size;
  size.label = "Screen Size";
  size.children = {item("&1x", "Ctrl+1", kCmdScreen1x), item("&2x", "Ctrl+2", kCmdScreen2x)};
  return {
      {"&File", {item("E&xit", "", kCmdExit)}},
      {"&System",
       {item("&Fullscreen", "Alt+Enter", kCmdFullScreen), item("Select S&kin", "Ctrl+K", kCmdSelectSkin),
        sep, item("&Reload Titles", "Ctrl+R", kCmdReloadTitles), sep,
        item("&Wav Output", "Ctrl+W", kCmdWavOutput), sep, size}},
      {"&Help", {item("&About mirl...", "", kCmdAbout)}},
  };
}

// The first flag goes with Ctrl and the second with Alt, as Ctrl+R and Alt+Enter show.
std::vector<plat::Accelerator> frame_accelerators() {
  return {
      {'R', true, false, false, kCmdReloadTitles},
      {'K', true, false, false, kCmdSelectSkin},
      {plat::vk::kReturn, false, true, false, kCmdFullScreen},
      {'W', true, false, false, kCmdWavOutput},
      {'1', true, false, false, kCmdScreen1x},
      {'2', true, false, false, kCmdScreen2x},
  };
}

bool parse_window_position(const std::string& text, int* x, int* y) {
  int a = 0, b = 0;
  // Both numbers must be read before the caller's values are touched: "120,80" gives 120 and 80,
  // while "120" alone fails and changes nothing. Text after the second number is ignored.
  if (std::sscanf(text.c_str(), "%d,%d", &a, &b) != 2) return false;
  *x = a;
  *y = b;
  return true;
}

CMainFrame::CMainFrame() : wanted_w_(kClientWidth), wanted_h_(kClientHeight) {
  g_frame = this;
  plat::set_main_window(&window_);
}

CMainFrame::~CMainFrame() {
  // Both callbacks use this frame and its window, so they are cut off before the members are
  // destroyed.
  plat::release_message_box_thread();
  plat::theme_source().Unwatch();
  ssDarkMode::DestroyInstance();
  // Only this frame's own registration is cleared; a frame created later keeps its place.
  if (g_frame == this) g_frame = nullptr;
  if (plat::main_window() == &window_) plat::set_main_window(nullptr);
}

CMainFrame* CMainFrame::Get() { return g_frame; }

bool CMainFrame::Create() {
  int x = plat::Window::kDefaultPos, y = plat::Window::kDefaultPos;
  int px, py;
  // When no position is saved or it does not parse, x and y stay at the default position.
  if (parse_window_position(plat::profile_get_string("window", "position", ""), &px, &py)) {
    x = px;
    y = py;
    // A saved position is in work-area coordinates: on a display whose
    // usable area starts right of or below its edge (a task bar on the left
    // or top), move it by that margin.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      SDL_Rect win{px, py, kClientWidth, kClientHeight};
      for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
        SDL_Rect bounds, usable;
        if (SDL_GetDisplayBounds(d, &bounds) != 0 || SDL_GetDisplayUsableBounds(d, &usable) != 0)
          continue;
        // The first display that the window would overlap supplies the margin. If none does, the
        // saved position is used unchanged.
        if (SDL_HasIntersection(&win, &bounds)) {
          // With a display starting at 0 and its usable area at 48, a saved x of 100 becomes 148.
          // A negative coordinate is left as it is, each axis on its own.
          if (px >= 0) x = px + (usable.x - bounds.x);
          if (py >= 0) y = py + (usable.y - bounds.y);
          break;
        }
      }
      // Balances the init above; SDL counts these calls, so video that was already running stays
      // up.
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
  }
  wanted_w_ = kClientWidth;
  wanted_h_ = kClientHeight;
  // On failure nothing has been hooked up yet, so the caller can read the window's error and drop
  // the frame.
  if (!window_.create(kAppTitle, wanted_w_, wanted_h_, this, x, y)) return false;
  window_.set_menu(frame_menu());
  window_.set_accelerators(frame_accelerators());
  // Boxes other threads ask for (the title reload's warning) are shown here.
  plat::set_message_box_thread([this](std::function<void()> fn) { window_.post(std::move(fn)); });
  ssDarkMode::Instance().RefreshFromSystem(&window_);
  ssApplyDarkMenuBar(&window_);
  // The desktop's theme changes reach the frame on the window's thread.
  plat::theme_source().Watch([this](const std::string& setting) {
    window_.post([this, setting] { OnSettingChange(setting); });
  });
  return true;
}

void CMainFrame::OnSettingChange(const std::string& setting) {
  ssDarkMode::Instance().OnSettingChange(&window_, setting);
  // High contrast or a light theme gives the bar back its default look.
  ssApplyDarkMenuBar(&window_);
}

ssFrameScreen* CMainFrame::screen() {
  // A null answer is not kept, so the next call asks again. Once found, the pointer is reused
  // until set_screen replaces it.
  if (!screen_) screen_ = link_screen();
  return screen_;
}

void CMainFrame::Resize(int w, int h) {
  wanted_w_ = w;
  wanted_h_ = h;
  window_.set_client_size(w, h);
}

void CMainFrame::OnCommand(int id) {
  switch (id) {
    case kCmdExit:
      // Takes the same OnClose question as closing the window, so a refusal added there would hold
      // for the menu too.
      if (OnClose()) window_.quit();
      break;
    case kCmdAbout:
      about_open_ = true;
      break;
    case kCmdFullScreen:
      if (ssFrameScreen* s = screen()) {
        // The state is taken from what the toggle reports, not flipped here, so it stays right if
        // the switch does not happen.
        full_screen_ = s->ToggleFullScreen();
      } else {
        window_.set_fullscreen(!window_.fullscreen());
        full_screen_ = window_.fullscreen();
      }
      break;
    case kCmdReloadTitles:
      // Tested again here, so a command that arrives by another way than the menu starts no reload
      // in the wrong mode.
      if (IsCommandEnabled(id)) link_reload_titles(true);
      break;
    case kCmdWavOutput:
      link_toggle_wav_output();
      break;
    case kCmdSelectSkin:
      if (!full_screen_)
        if (ssFrameScreen* s = screen()) s->SelectSkin();
      break;
    case kCmdScreen1x:
      if (!full_screen_) {
        Resize(kClientWidth, kClientHeight);
        // Back where the 1x window was, not where the 2x one was placed
        // (pulled onto the screen, or moved by the user).
        if (has_1x_position_) window_.set_position(x_1x_, y_1x_);
        // Forgotten once used, so the next change to 2x records a fresh position.
        has_1x_position_ = false;
        if (ssFrameScreen* s = screen()) s->SetLayout(1);
      }
      break;
    case kCmdScreen2x:
      if (!full_screen_) {
        // Recorded on the first change only. A second Ctrl+2 would otherwise store the place of
        // the 2x window and lose the 1x one.
        if (!has_1x_position_) has_1x_position_ = window_.get_position(&x_1x_, &y_1x_);
        // The window grows whatever the backend; the screen's layout follows only when its backend
        // kind is not 0.
        Resize(kClientWidth * 2, kClientHeight * 2);
        if (ssFrameScreen* s = screen())
          if (s->GetBackendKind() != 0) s->SetLayout(2);
      }
      break;
    default:
      break;
  }
}

bool CMainFrame::IsCommandEnabled(int id) {
  if (id == kCmdReloadTitles) {
    ssFrameScreen* s = screen();
    // Without a screen a reload is allowed; with one, only in mode 0.
    return !s || s->GetMode() == 0;
  }
  return true;
}

bool CMainFrame::IsCommandChecked(int id) { return id == kCmdWavOutput && link_wav_output_on(); }

void CMainFrame::OnKeyDown(int vk) {
  if (ssFrameScreen* s = screen()) s->KeyDown(vk);
}

void CMainFrame::OnKeyUp(int vk) {
  if (ssFrameScreen* s = screen()) s->KeyUp(vk);
}

void CMainFrame::OnChar(unsigned ch) {
  if (ssFrameScreen* s = screen()) s->Char(ch);
}

void CMainFrame::OnMouse(plat::MouseEvent ev, int x, int y) {
  if (ssFrameScreen* s = screen()) s->Mouse(ev, x, y);
}

void CMainFrame::OnWheel(int delta) {
  if (ssFrameScreen* s = screen()) s->Wheel(delta);
}

void CMainFrame::OnMove(int x, int y) {
  if (ssFrameScreen* s = screen()) s->Move(x, y);
}

void CMainFrame::OnExitSizeMove() {
  // Snapping waits for the end of the drag, and a setting of 0 turns it off.
  if (link_settings().window_snap != 0) snap_window(window_);
}

void CMainFrame::OnFocus(bool gained) {
  if (gained) return;
  // No slow or fast play stays held when the window loses the keyboard.
  if (ssFrameScreen* s = screen())
    for (int vk : {plat::vk::kControl, int{'S'}, int{'F'}, int{'D'}}) s->KeyUp(vk);
}

void CMainFrame::OnDropFile(const std::string& path) {
  // Kept even when there is no screen to open the file.
  last_drop_ = path;
  if (ssFrameScreen* s = screen()) s->OpenFile(path);
}

bool CMainFrame::OnAppCommand(plat::AppCommand cmd) {
  ssFrameScreen* s = screen();
  // Sends the press alone, without a release.
  auto key = [s](int vk) {
    if (s) s->KeyDown(vk);
  };
  // The listed commands count as handled even without a screen; others return false.
  switch (cmd) {
    case plat::AppCommand::BrowserBackward:
      if (s) s->Back();
      return true;
    case plat::AppCommand::BrowserForward:
      if (s) s->Forward();
      return true;
    case plat::AppCommand::VolumeMute:
      key(plat::vk::kInsert);
      return true;
    case plat::AppCommand::MediaNextTrack:
      // Next track is Down followed by Return, and previous track is Up followed by Return, as if
      // typed in that order.
      key(plat::vk::kDown);
      key(plat::vk::kReturn);
      return true;
    case plat::AppCommand::MediaPreviousTrack:
      key(plat::vk::kUp);
      key(plat::vk::kReturn);
      return true;
    case plat::AppCommand::MediaStop:
    case plat::AppCommand::MediaPlayPause:
      key('P');
      return true;
    case plat::AppCommand::MediaPlay:
      key(plat::vk::kReturn);
      return true;
  }
  return false;
}

void CMainFrame::OnPaint(SDL_Renderer* renderer, const plat::Rect& client) {
  if (ssFrameScreen* s = screen()) s->Paint(renderer, client);
}

void CMainFrame::OnImGui() {
  if (ssFrameScreen* s = screen()) s->DrawDialogs();
  if (about_open_) {
    // ImGui can open a popup only while a frame is being built, so OnCommand just sets the flag
    // and the box opens here, at the same ID level as BeginPopupModal below.
    ImGui::OpenPopup("About mirl");
    about_open_ = false;
    // A new box: the link is unvisited again and changes colour under the
    // mouse.
    about_link_ = CHyperLink();
    about_link_text_ = kAboutLink;
    about_link_.PreSubclassWindow(about_link_text_);
    about_link_.ChangeStyle(0, CHyperLink::kUseHover, true);
    ssDarkMode::Instance().ApplyToWindow(&window_);
  }
  // The number of colours pushed is kept because the pop at the end must match it exactly, whether
  // or not the box is open.
  const int dark_colours = ssPushDarkDialogColours();
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  if (ImGui::BeginPopupModal("About mirl", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::Text("%s %s", kAppTitle, kVersion);
    ImGui::TextUnformatted(kAboutLine);
    about_link_.Draw(about_link_text_, ssDarkMode::Instance().IsDarkActive());
    if (ImGui::Button("OK", ImVec2(80, 0)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)))
      ImGui::CloseCurrentPopup();
    // EndPopup belongs inside the branch: ImGui wants it only when BeginPopupModal returned true.
    ImGui::EndPopup();
  }
  if (dark_colours) ImGui::PopStyleColor(dark_colours);
}

bool CMainFrame::OnClose() { return true; }

void CMainFrame::OnDestroy() {
  // No box can be shown once the loop has ended: a thread still waiting for
  // one goes on (its text goes to standard error).
  plat::release_message_box_thread();
  plat::theme_source().Unwatch();
  // In full screen the position last saved from a normal window is left in place.
  if (!full_screen_) settings_save_window_position(window_, "position");
}

}  // namespace app
