/*
 * Draws a clickable text link through ImGui and launches its address in a child process. Each
 * frame, Draw polls the state of an invisible button and turns it into mouse, focus and key
 * events; their handlers set the flags from which CtlColor picks the text colour. Clicks and Space
 * end in FollowLink, which calls the one opener shared by all links and reads a result above 32 as
 * success, anything else as a code for ErrorText.
 */
#include "ui/hyperlink.h"

#include <imgui.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

#include "platform/message_box.h"

extern char** environ;

namespace {

CHyperLink::Opener& opener() {
    static CHyperLink::Opener o = hyperlink_open_with_desktop;
    return o;
}

// Red goes in the high byte: rgb(26, 43, 185) gives 0x1A2BB9. Draw unpacks the channels in the
// same order.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

struct LinkColours {
    uint32_t normal, focused, visited, hover;
};
constexpr LinkColours kLight = {rgb(26, 43, 185), rgb(74, 149, 200), rgb(128, 0, 128), rgb(255, 0, 0)};
constexpr LinkColours kDark = {rgb(154, 195, 252), rgb(197, 138, 249), rgb(128, 0, 128), rgb(205, 227, 255)};

}  // namespace

void CHyperLink::PreSubclassWindow(std::string& window_text) {
    if (address_.empty()) address_ = window_text;
    if (window_text.empty()) window_text = address_;
}

bool CHyperLink::ChangeStyle(int remove, int add, bool apply) {
    if (remove & add) return false;
    // Bits are cleared before new ones are set: the default 0x15 with remove 0x01 and add 0x08
    // becomes 0x1C.
    style_ = add | (style_ & ~remove);
    (void)apply;  // the next frame draws the new style
    return true;
}

// Hover wins over focus, and focus over visited, so a visited link shows its visited colour only
// once it loses focus. The default style lacks kUseHover, so hovering alone changes nothing.
uint32_t CHyperLink::CtlColor(bool dark) const {
    const LinkColours& c = dark ? kDark : kLight;
    if (hover_ && (style_ & kUseHover)) return c.hover;
    if (focus_ && !(style_ & kNoFocusColour)) return c.focused;
    if (visited_) return c.visited;
    return c.normal;
}

std::string CHyperLink::ErrorText(int code) {
    const char* text = nullptr;
    switch (code) {
    case 0: text = "The operating system is out\nof memory or resources."; break;
    case 2: text = "The specified file was not found."; break;
    case 3: text = "The specified path was not found."; break;
    case 5: text = "The operating system denied\naccess to the specified file."; break;
    case 8: text = "There was not enough memory to complete the operation."; break;
    case 11: text = "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."; break;
    case 26: text = "A sharing violation occurred. "; break;
    case 27: text = "The filename association is\nincomplete or invalid."; break;
    case 28: text = "The DDE transaction could not\nbe completed because the request timed out."; break;
    case 29: text = "The DDE transaction failed."; break;
    case 30:
        text = "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
        break;
    case 31: text = "There is no application associated\nwith the given filename extension."; break;
    case 32: text = "The specified dynamic-link library was not found."; break;
    default: break;
    }
    // Codes without a text, negative ones included, are shown by number: -9 gives "Unknown Error
    // (-9) occurred."
    std::string out = "Can't open link:\n\n";
    if (text) return out + text;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Unknown Error (%d) occurred.", code);
    return out + buf;
}

// An empty function is replaced by the desktop launcher, so FollowLink can call the opener without
// a check.
void CHyperLink::SetOpener(Opener o) { opener() = o ? std::move(o) : Opener(hyperlink_open_with_desktop); }

void CHyperLink::FollowLink() {
    const int result = opener()(address_);
    if (result > 32) {
        visited_ = true;
        return;
    }
    plat::message_box(ErrorText(result), "mirl", plat::MessageKind::Warning);
}

void CHyperLink::OnMouseMove(bool inside) {
    if (!hover_) {
        if (inside) hover_ = true;
    } else if (!inside) {
        hover_ = false;
    }
}

void CHyperLink::OnLButtonDown() {
    if (style_ & kGetFocusOnClick) wants_focus_ = true;
    // With kDownClick the press follows the link and OnLButtonUp skips it, so one click opens it
    // once.
    if (style_ & kDownClick) FollowLink();
    focus_ = true;
}

void CHyperLink::OnLButtonUp() {
    if (focus_ && !(style_ & kDownClick)) FollowLink();
}

bool CHyperLink::OnKeyDown(int key) {
    if (key != ' ') return false;
    FollowLink();
    return true;
}

void CHyperLink::Draw(const std::string& text, bool dark) {
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton(("##link" + address_).c_str(), size);
    if (wants_focus_) {
        // The offset -1 means the item just submitted, so this must come after the button. A press
        // handled further down is served here on the next frame.
        ImGui::SetKeyboardFocusHere(-1);
        wants_focus_ = false;
    }
    const bool inside = ImGui::IsItemHovered();
    // The hover_ test lets one last call through after the mouse leaves, which clears the flag.
    if (inside || hover_) OnMouseMove(inside);
    // ImGui can also activate an item from the keyboard; the mouse test keeps that out of the
    // click path.
    if (ImGui::IsItemActivated() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) OnLButtonDown();
    if (ImGui::IsItemDeactivated() && ImGui::IsMouseReleased(ImGuiMouseButton_Left)) OnLButtonUp();
    const bool focused = ImGui::IsItemFocused();
    if (focused && !focus_) OnSetFocus();
    // While the button is held the focus flag stays, because OnLButtonUp follows the link only if
    // it is set.
    if (!focused && focus_ && !ImGui::IsItemActive()) OnKillFocus();
    if (focused && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Space))) OnKeyDown(' ');
    if (inside && ShowsHandCursor()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);

    const uint32_t c = CtlColor(dark);
    const ImU32 colour = IM_COL32((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 255);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddText(at, colour, text.c_str());
    if (style_ & kUnderline) draw->AddLine(ImVec2(at.x, at.y + size.y), ImVec2(at.x + size.x, at.y + size.y), colour);
}

int hyperlink_open_with_desktop(const std::string& address) {
    // argv needs writable strings, hence the local copies.
    std::string program = "xdg-open";
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = -1;
    // The error number is returned directly, not left in errno.
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) return rc == ENOMEM || rc == EAGAIN ? 8 : 31;
    int status = 0;
    // Blocks the caller until the launcher exits; a wait interrupted by a signal is resumed.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 0;
    }
    // Never a number above 32 for a failure: that would count as opened.
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    switch (WEXITSTATUS(status)) {
    case 0: return 42;
    case 1: return 27;
    case 2: return 2;
    case 3: return 31;
    // Status 4 stays 4, while 127 becomes -127 and so cannot pass for success.
    default: return WEXITSTATUS(status) <= 32 ? WEXITSTATUS(status) : -WEXITSTATUS(status);
    }
}
