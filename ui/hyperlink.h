// A text that is a web link: shown in link colours (normal, focused,
// visited, under the mouse), underlined, with the hand cursor, and opened
// with the desktop's launcher when clicked or when Space is pressed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CHyperLink {
public:
    // Style bits.
    static constexpr int kUnderline = 0x01;
    static constexpr int kUseHover = 0x02;
    static constexpr int kAutoSize = 0x04;
    static constexpr int kDownClick = 0x08;
    static constexpr int kGetFocusOnClick = 0x10;
    static constexpr int kNoHandCursor = 0x20;
    static constexpr int kNoFocusColour = 0x40;

    // Opens an address; answers as the Windows shell does: above 32 when it
    // opened, otherwise an error code of the table ErrorText knows.
    using Opener = std::function<int(const std::string& address)>;

    CHyperLink() = default;

    // When the control takes its text: an empty address takes the text, an
    // empty text shows the address.
    void PreSubclassWindow(std::string& window_text);
    // False, changing nothing, when remove and add share a bit.
    bool ChangeStyle(int remove, int add, bool apply);
    // The text colour for the state (0xRRGGBB), light or dark column.
    uint32_t CtlColor(bool dark) const;
    void FollowLink();

    // What the control is told.
    void OnMouseMove(bool inside);
    void OnLButtonDown();
    void OnLButtonUp();
    void OnSetFocus() { focus_ = true; }
    void OnKillFocus() { focus_ = false; }
    // Space follows the link; false for other keys (default handling).
    bool OnKeyDown(int key);
    // Whether the hand cursor shows over the link.
    bool ShowsHandCursor() const { return !(style_ & kNoHandCursor); }

    void SetAddress(const std::string& address) { address_ = address; }
    const std::string& address() const { return address_; }
    int style() const { return style_; }
    bool hovering() const { return hover_; }
    bool focused() const { return focus_; }
    bool visited() const { return visited_; }
    // Whether the control takes the focus on a click (it asks its owner).
    bool wants_focus() const { return wants_focus_; }

    // Draws text as the link in the current ImGui window and feeds it the
    // mouse, focus and keyboard.
    void Draw(const std::string& text, bool dark);

    // "Can't open link:\n\n" and the text for a launcher result.
    static std::string ErrorText(int code);
    // The opener in use (the desktop launcher unless a test set another;
    // null restores it).
    static void SetOpener(Opener opener);

private:
    bool focus_ = false;
    bool hover_ = false;
    bool visited_ = false;
    bool wants_focus_ = false;
    int style_ = kUnderline | kAutoSize | kGetFocusOnClick;
    std::string address_;
};

// Opens an address with "xdg-open", which gets it as its only argument (no
// shell). Launcher failures map onto the shell's codes: a launcher that
// cannot be started 31 (nothing to open it with) or 8 (out of memory), exit
// status 1 (bad arguments) 27, 2 (no such file) 2, 3 (no tool for the type)
// 31; success 42; any other status up to 32 that number, a higher one or
// death by a signal its negative.
int hyperlink_open_with_desktop(const std::string& address);
