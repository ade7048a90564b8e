/*
 * Follows the desktop's light or dark app setting and carries it to windows, child controls, menu
 * bars and ImGui dialogs. One shared object probes the theme source when it is built, and
 * RefreshFromSystem then reads the setting into `dark_`, which the window and control methods use
 * as it stands. A settings change therefore has to refresh before it applies, the order
 * OnSettingChange keeps. The free functions at the end ask IsDarkActive on each call and choose
 * their colours from the answer.
 */
#include "ui/dark_mode.h"

#include <imgui.h>

#include <iterator>
#include <memory>
#include <utility>

#include "platform/theme_source.h"

namespace {

std::unique_ptr<ssDarkMode> g_instance;

constexpr int kAppModeDark = 2;
constexpr int kAppModeLight = 3;

}  // namespace

// Built on first use, without a lock. After DestroyInstance earlier references dangle, and the
// next call here probes the theme source afresh.
ssDarkMode& ssDarkMode::Instance() {
    if (!g_instance) g_instance.reset(new ssDarkMode());
    return *g_instance;
}

void ssDarkMode::DestroyInstance() { g_instance.reset(); }

ssDarkMode::ssDarkMode() {
    plat::ThemeSource& source = plat::theme_source();
    if (!source.CarriesDarkMode()) return;
    if (source.HasThemeEntries()) {
        source.FlushMenuThemes();
        available_ = true;
    }
    // Recorded even without theme entries, but both users of the flag check `available_` first, so
    // alone it changes nothing.
    window_attribute_ = source.HasWindowAttribute();
}

// High contrast is asked for live: switching it on ends the dark look at once, although `dark_`
// may still be 1.
bool ssDarkMode::IsDarkActive() const { return dark_ == 1 && !plat::theme_source().HighContrastOn(); }

void ssDarkMode::ApplyAppMode() {
    plat::ThemeSource& source = plat::theme_source();
    source.SetPreferredAppMode(kAppModeDark);
    source.RefreshColourPolicy();
    // Light is reached by way of dark: with `dark_` 0 the source gets mode 2, a refresh, mode 3
    // and a second refresh.
    if (!dark_) {
        source.SetPreferredAppMode(kAppModeLight);
        source.RefreshColourPolicy();
    }
}

// Returns 0 with `dark_` untouched when theming is unavailable or high contrast is on.
int ssDarkMode::RefreshFromSystem(plat::Window* window) {
    plat::ThemeSource& source = plat::theme_source();
    if (!available_ || source.HighContrastOn()) return 0;
    uint32_t light = 1;
    // Dark needs a successful read that yields 0; a failed read counts as light.
    dark_ = source.ReadAppsUseLightTheme(&light) && light == 0 ? 1 : 0;
    if (window_attribute_) source.SetDarkAttribute(window, uint32_t(dark_));
    ApplyAppMode();
    source.FlushMenuThemes();
    source.RedrawNow(window);
    return 1;
}

void ssDarkMode::ApplyToWindow(plat::Window* window) {
    if (!available_) return;
    plat::ThemeSource& source = plat::theme_source();
    source.AllowDarkForWindow(window, dark_ != 0);
    if (window_attribute_) source.SetDarkAttribute(window, uint32_t(dark_));
    ApplyAppMode();
    source.SetVisualStyle(window, "Explorer");
    source.SendThemeChanged(window);
}

bool ssDarkMode::ThemeChildWindow(plat::Window* child, const std::string& class_name) {
    const char* style = class_name == "Button"     ? "Explorer"
                        : class_name == "ComboBox" ? "CFD"
                        : class_name == "ListBox"  ? "Explorer"
                                                   : nullptr;
    // Other classes keep their style, and the result is true for them as well.
    if (!style) return true;
    plat::ThemeSource& source = plat::theme_source();
    source.SetVisualStyle(child, style);
    source.AllowDarkForWindow(child, dark_ != 0);
    source.SendThemeChanged(child);
    return true;
}

bool ssDarkMode::OnSettingChange(plat::Window* window, const std::string& setting) {
    // The name is compared first, so unrelated settings never trigger a refresh.
    if (setting != plat::kAppThemeSetting || RefreshFromSystem(window) != 1) return false;
    ApplyToWindow(window);
    return true;
}

ssDarkMode::ItemLook ssDarkMode::MenuItemLook(unsigned state) {
    ItemLook look;
    // Selected outranks hot: with both bits set the fill is 0x414141.
    look.fill = (state & kSelected) ? 0x414141 : (state & kHotLight) ? 0x383838 : 0x2B2B2B;
    look.text = (state & (kGrayed | kDisabled)) ? 0x404040 : 0xFFFFFF;
    look.hide_access_keys = (state & kNoAccel) != 0;
    return look;
}

plat::MenuColours ssDarkMode::MenuBarColours() {
    plat::MenuColours c;
    c.bar = 0x2B2B2B;
    c.line = 0x202020;
    c.item = MenuItemLook(0).fill;
    c.hot = MenuItemLook(kHotLight).fill;
    c.selected = MenuItemLook(kSelected).fill;
    c.text = MenuItemLook(0).text;
    c.disabled = MenuItemLook(kDisabled).text;
    return c;
}

void ssApplyDarkMenuBar(plat::Window* window) {
    if (!window) return;
    if (ssDarkMode::Instance().IsDarkActive()) {
        const plat::MenuColours colours = ssDarkMode::MenuBarColours();
        window->set_menu_colours(&colours);
    } else {
        window->set_menu_colours(nullptr);
    }
}

// Returns how many colours were pushed, 16 or 0; the caller must pop that many.
int ssPushDarkDialogColours() {
    if (!ssDarkMode::Instance().IsDarkActive()) return 0;
    auto colour = [](uint32_t rgb) {
        // Splits 0xRRGGBB: 0x123456 gives red 0x12, green 0x34, blue 0x56, fully opaque.
        return IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
    };
    // Every control on the dark brush with white text: the list's field
    // too (the light style's field would leave white text on white), its
    // chosen and hovered rows a step lighter, the buttons and the title bar.
    const std::pair<ImGuiCol, uint32_t> look[] = {
        {ImGuiCol_PopupBg, ssDarkMode::kDialogBackground},
        {ImGuiCol_WindowBg, ssDarkMode::kDialogBackground},
        {ImGuiCol_ChildBg, ssDarkMode::kDialogBackground},
        {ImGuiCol_FrameBg, ssDarkMode::kDialogBackground},
        {ImGuiCol_FrameBgHovered, ssDarkMode::kDialogBackground},
        {ImGuiCol_FrameBgActive, ssDarkMode::kDialogBackground},
        {ImGuiCol_Text, ssDarkMode::kDialogText},
        {ImGuiCol_Header, ssDarkMode::kDialogSelected},
        {ImGuiCol_HeaderHovered, ssDarkMode::kDialogHot},
        {ImGuiCol_HeaderActive, ssDarkMode::kDialogSelected},
        {ImGuiCol_Button, ssDarkMode::kDialogHot},
        {ImGuiCol_ButtonHovered, ssDarkMode::kDialogSelected},
        {ImGuiCol_ButtonActive, ssDarkMode::kDialogSelected},
        {ImGuiCol_Border, ssDarkMode::kDialogSelected},
        {ImGuiCol_TitleBg, ssDarkMode::kDialogTitle},
        {ImGuiCol_TitleBgActive, ssDarkMode::kDialogTitle},
    };
    for (const auto& [col, rgb] : look) ImGui::PushStyleColor(col, colour(rgb));
    return static_cast<int>(std::size(look));
}
