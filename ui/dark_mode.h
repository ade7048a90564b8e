// Following the system's dark app theme: the main window's title bar and
// menu bar and the two dialogs turn dark while the system qualifies, its
// apps-use-light-theme setting is off and high contrast is off. Everything
// stays light when any piece of the system's theme service is missing. The
// system's answers come from plat::theme_source() (on this desktop the
// settings portal's colour scheme or the GTK setting; tests use a source of
// their own).
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"

class ssDarkMode {
public:
    static ssDarkMode& Instance();
    static void DestroyInstance();

    // Re-reads the system setting and themes the window: 1 when applied, 0
    // when the system does not qualify or high contrast is on.
    int RefreshFromSystem(plat::Window* window);
    // Themes a window (and its standard controls) with the current value.
    void ApplyToWindow(plat::Window* window);
    // Standard controls take a visual style by their class ("Button",
    // "ComboBox", "ListBox"); others are left alone. Always true (the
    // enumeration goes on).
    bool ThemeChildWindow(plat::Window* child, const std::string& class_name);
    bool IsDarkActive() const;
    bool IsAvailable() const { return available_; }

    // The main frame's reaction to a system setting change: for
    // "ImmersiveColorSet" the theme is read again and, when it applied, the
    // window re-themed. True when it applied.
    bool OnSettingChange(plat::Window* window, const std::string& setting);

    // How the menu bar draws an item in dark mode, from its state.
    enum ItemState : unsigned {
        kSelected = 0x0001,
        kGrayed = 0x0002,
        kDisabled = 0x0004,
        kHotLight = 0x0040,
        kNoAccel = 0x0100,
    };
    struct ItemLook {
        uint32_t fill;  // 0xRRGGBB
        uint32_t text;
        bool hide_access_keys;
    };
    static ItemLook MenuItemLook(unsigned state);
    // The bar's colours while dark mode is active.
    static plat::MenuColours MenuBarColours();
    // Dialogs in dark mode: white text on this background.
    static constexpr uint32_t kDialogBackground = 0x383838;
    static constexpr uint32_t kDialogText = 0xFFFFFF;
    // The rows and buttons on it: hovered, chosen; the dialog's title bar.
    static constexpr uint32_t kDialogHot = 0x4A4A4A;
    static constexpr uint32_t kDialogSelected = 0x5E5E5E;
    static constexpr uint32_t kDialogTitle = 0x2B2B2B;

private:
    ssDarkMode();
    void ApplyAppMode();

    bool available_ = false;
    bool window_attribute_ = false;
    int dark_ = 0;
};

// Gives the window's menu bar the dark colours while dark mode is active,
// the default look otherwise.
void ssApplyDarkMenuBar(plat::Window* window);

// The dialogs' colours while dark mode is active (white text on the dark
// background) pushed onto the ImGui style: the number to pop afterwards.
int ssPushDarkDialogColours();
