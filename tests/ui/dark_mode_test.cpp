// Dark mode over a theme source of the test's own, and the link control's
// colours, styles and opening.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include "platform/theme_source.h"
#include "ui/dark_mode.h"
#include "ui/hyperlink.h"

namespace {

// A system whose version, setting and high contrast the test sets; it
// records what is done to windows.
class FakeTheme : public plat::ThemeSource {
public:
    // Left as they are, these values describe a system where dark mode is available and the
    // setting asks for dark, so a test sets only what it wants to differ.
    int build = 17763;
    bool entries = true;
    bool attribute = true;
    bool high_contrast = false;
    bool readable = true;
    uint32_t apps_use_light = 0;
    // Calls are kept in the order they arrive and compared as a whole list, so an extra, missing
    // or swapped call fails. Clear it just before the step to be checked.
    std::vector<std::string> calls;

    bool GetVersion(int* major, int* minor, int* b) override {
        *major = 10;
        *minor = 0;
        *b = build;
        return true;
    }
    bool HasThemeEntries() override { return entries; }
    bool HasWindowAttribute() override { return attribute; }
    bool HighContrastOn() override { return high_contrast; }
    // The value is written even when the read is reported as failed, so a caller that ignores the
    // result would take a 0 as dark.
    bool ReadAppsUseLightTheme(uint32_t* value) override {
        *value = apps_use_light;
        return readable;
    }
    void RefreshColourPolicy() override { calls.push_back("refresh"); }
    // The window is not recorded, which lets the tests pass nullptr throughout.
    void AllowDarkForWindow(plat::Window*, bool allow) override { calls.push_back(allow ? "allow 1" : "allow 0"); }
    void SetPreferredAppMode(int mode) override { calls.push_back("mode " + std::to_string(mode)); }
    void FlushMenuThemes() override { calls.push_back("flush"); }
    void SetDarkAttribute(plat::Window*, uint32_t dark) override { calls.push_back("attr " + std::to_string(dark)); }
    void SetVisualStyle(plat::Window*, const std::string& style) override { calls.push_back("style " + style); }
    void SendThemeChanged(plat::Window*) override { calls.push_back("themechanged"); }
    void RedrawNow(plat::Window*) override { calls.push_back("redraw"); }
};

class DarkMode : public ::testing::Test {
protected:
    // The source has to be in place before the first Instance(), because construction already
    // calls it (the "flush" checked below).
    void SetUp() override { plat::set_theme_source(&theme); }
    void TearDown() override {
        // The instance goes first, while its theme source is still set; a kept one would also
        // carry its dark or light state into the next test.
        ssDarkMode::DestroyInstance();
        plat::set_theme_source(nullptr);
    }
    FakeTheme theme;
};

using Calls = std::vector<std::string>;

TEST_F(DarkMode, AnOlderBuildOrAMissingEntryIsNotAvailableAndNothingChanges) {
    // Each case fails on one condition alone: 17134 is too old although the entries exist, and
    // 17763 is new enough but lacks them.
    for (const auto& [build, entries] : {std::pair{17134, true}, std::pair{17763, false}}) {
        theme.build = build;
        theme.entries = entries;
        theme.calls.clear();
        ssDarkMode& dark = ssDarkMode::Instance();
        EXPECT_FALSE(dark.IsAvailable());
        EXPECT_EQ(dark.RefreshFromSystem(nullptr), 0);
        EXPECT_FALSE(dark.OnSettingChange(nullptr, "ImmersiveColorSet"));
        dark.ApplyToWindow(nullptr);
        EXPECT_FALSE(dark.IsDarkActive());
        // The list was cleared before Instance(), so this also proves that construction made no
        // call, not even the flush.
        EXPECT_EQ(theme.calls, Calls{}) << build;
        // The second case needs a new instance, or it would be answered with what was found for
        // build 17134.
        ssDarkMode::DestroyInstance();
    }
}

TEST_F(DarkMode, TheLightThemeSettingOffTurnsDarkOnTheSettingChange) {
    theme.apps_use_light = 1;
    ssDarkMode& dark = ssDarkMode::Instance();
    ASSERT_TRUE(dark.IsAvailable());
    EXPECT_EQ(theme.calls, Calls{"flush"});  // flushed once on construction
    // A window handled before any refresh is made light.
    theme.calls.clear();
    dark.ApplyToWindow(nullptr);
    // Going light passes through mode 2 and ends on mode 3, with a refresh after each; the dark
    // sequence below stops at mode 2.
    EXPECT_EQ(theme.calls, (Calls{"allow 0", "attr 0", "mode 2", "refresh", "mode 3", "refresh", "style Explorer",
                                  "themechanged"}));
    EXPECT_EQ(dark.RefreshFromSystem(nullptr), 1);
    EXPECT_FALSE(dark.IsDarkActive());

    theme.apps_use_light = 0;
    // The setting already reads 0 here, so a refresh would have turned dark on; staying light
    // shows that the name was what decided.
    EXPECT_FALSE(dark.OnSettingChange(nullptr, "Policy"));  // another setting
    EXPECT_FALSE(dark.IsDarkActive());
    theme.calls.clear();
    EXPECT_TRUE(dark.OnSettingChange(nullptr, "ImmersiveColorSet"));
    EXPECT_TRUE(dark.IsDarkActive());
    // The first five calls belong to the refresh, the last six to applying the result to the
    // window, as in the light list above but with no mode 3.
    EXPECT_EQ(theme.calls, (Calls{"attr 1", "mode 2", "refresh", "flush", "redraw", "allow 1", "attr 1", "mode 2",
                                  "refresh", "style Explorer", "themechanged"}));
    // An unreadable setting counts as light.
    theme.readable = false;
    // apps_use_light is still 0, so only the failed read can make this light. The refresh still
    // counts as done and returns 1.
    EXPECT_EQ(dark.RefreshFromSystem(nullptr), 1);
    EXPECT_FALSE(dark.IsDarkActive());
}

TEST_F(DarkMode, HighContrastIsNeverDarkAndARefreshChangesNothing) {
    ssDarkMode& dark = ssDarkMode::Instance();
    ASSERT_EQ(dark.RefreshFromSystem(nullptr), 1);
    ASSERT_TRUE(dark.IsDarkActive());
    theme.high_contrast = true;
    // No refresh ran in between: high contrast is asked for at each query and masks the stored
    // value without changing it.
    EXPECT_FALSE(dark.IsDarkActive());
    theme.apps_use_light = 1;
    theme.calls.clear();
    // The setting now says light, but under high contrast the refresh returns 0 and does not store
    // it, which is why dark comes back once high contrast is off.
    EXPECT_EQ(dark.RefreshFromSystem(nullptr), 0);
    EXPECT_EQ(theme.calls, Calls{});
    theme.high_contrast = false;
    EXPECT_TRUE(dark.IsDarkActive());  // the value read before high contrast
}

TEST_F(DarkMode, ChildControlsTakeTheirVisualStyleByClass) {
    ssDarkMode& dark = ssDarkMode::Instance();
    // "allow 0" appears although the setting asks for dark, because this instance has not been
    // refreshed yet. "Static" and the lower-case "button" get no calls: class names must match in
    // case too.
    const struct {
        const char* cls;
        Calls calls;
    } cases[] = {{"Button", {"style Explorer", "allow 0", "themechanged"}},
                 {"ComboBox", {"style CFD", "allow 0", "themechanged"}},
                 {"ListBox", {"style Explorer", "allow 0", "themechanged"}},
                 {"Static", {}},
                 {"button", {}}};
    for (const auto& c : cases) {
        theme.calls.clear();
        EXPECT_TRUE(dark.ThemeChildWindow(nullptr, c.cls));
        EXPECT_EQ(theme.calls, c.calls) << c.cls;
    }
}

TEST(DarkMenuBar, ItemsAndBarTakeTheirColoursByState) {
    using D = ssDarkMode;
    // Selected wins over hot for the fill. Grayed and disabled change only the text, so a disabled
    // hot item keeps the hot fill 0x383838 with text 0x404040.
    const struct {
        unsigned state;
        uint32_t fill, text;
        bool hide;
    } cases[] = {
        {0, 0x2B2B2B, 0xFFFFFF, false},
        {D::kHotLight, 0x383838, 0xFFFFFF, false},
        {D::kSelected | D::kHotLight, 0x414141, 0xFFFFFF, false},
        {D::kGrayed, 0x2B2B2B, 0x404040, false},
        {D::kDisabled | D::kHotLight, 0x383838, 0x404040, false},
        {D::kNoAccel, 0x2B2B2B, 0xFFFFFF, true},
    };
    for (const auto& c : cases) {
        const D::ItemLook look = D::MenuItemLook(c.state);
        EXPECT_EQ(look.fill, c.fill) << c.state;
        EXPECT_EQ(look.text, c.text) << c.state;
        EXPECT_EQ(look.hide_access_keys, c.hide) << c.state;
    }
    const plat::MenuColours bar = D::MenuBarColours();
    EXPECT_EQ(bar.bar, 0x2B2B2Bu);
    EXPECT_EQ(bar.line, 0x202020u);
    EXPECT_EQ(bar.hot, 0x383838u);
    EXPECT_EQ(bar.selected, 0x414141u);
    EXPECT_EQ(bar.disabled, 0x404040u);
    EXPECT_EQ(bar.text, 0xFFFFFFu);
}

TEST(DarkModeSystem, TheDesktopOffersNoThemeService) {
    // With no source of the test's own, the platform's default one answers.
    plat::set_theme_source(nullptr);
    EXPECT_FALSE(ssDarkMode::Instance().IsAvailable());
    EXPECT_EQ(ssDarkMode::Instance().RefreshFromSystem(nullptr), 0);
    // There is no fixture here to drop the instance, so the test does it itself.
    ssDarkMode::DestroyInstance();
}

// ---- the link ---------------------------------------------------------------

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

class HyperLink : public ::testing::Test {
protected:
    void SetUp() override {
        // The opener is shared by all links and captures this fixture, so TearDown must remove it
        // before the fixture is gone.
        CHyperLink::SetOpener([this](const std::string& address) {
            opened.push_back(address);
            return result;
        });
    }
    void TearDown() override { CHyperLink::SetOpener(nullptr); }
    // Results above 32 count as opened, so 42 is a success; a test sets 31 to make the opening
    // fail.
    int result = 42;
    std::vector<std::string> opened;
};

TEST_F(HyperLink, AddressAndTextFillEachOther) {
    CHyperLink link;
    std::string text = "https://a.example/";
    // The text is passed by reference and works both ways: it supplies a missing address here, and
    // an empty one is filled from the address below.
    link.PreSubclassWindow(text);
    EXPECT_EQ(link.address(), "https://a.example/");
    CHyperLink other;
    other.SetAddress("https://b.example/");
    std::string empty;
    other.PreSubclassWindow(empty);
    EXPECT_EQ(empty, "https://b.example/");
    EXPECT_EQ(other.address(), "https://b.example/");
}

TEST_F(HyperLink, ColoursFollowHoverFocusAndVisit) {
    CHyperLink link;
    link.SetAddress("https://a.example/");
    EXPECT_EQ(link.style(), 0x15);
    // A bit given in both arguments stays clear: 0x15 is 0x01, 0x04 and 0x10, the hover bit 0x02
    // is not added, and false reports no change.
    EXPECT_FALSE(link.ChangeStyle(0x02, 0x02, true));
    EXPECT_EQ(link.style(), 0x15);
    EXPECT_EQ(link.CtlColor(false), rgb(26, 43, 185));
    // The argument picks one of two colour sets; the link's state is the same in both calls.
    EXPECT_EQ(link.CtlColor(true), rgb(154, 195, 252));
    // Without the hover bit the mouse changes nothing.
    link.OnMouseMove(true);
    EXPECT_EQ(link.CtlColor(false), rgb(26, 43, 185));
    link.OnMouseMove(false);
    ASSERT_TRUE(link.ChangeStyle(0, 0x02, true));
    link.OnMouseMove(true);
    EXPECT_EQ(link.CtlColor(false), rgb(255, 0, 0));
    EXPECT_EQ(link.CtlColor(true), rgb(205, 227, 255));
    link.OnMouseMove(false);
    EXPECT_EQ(link.CtlColor(false), rgb(26, 43, 185));
    // Focus alone: the focused colour while bit 0x40 is clear.
    link.OnSetFocus();
    EXPECT_EQ(link.CtlColor(false), rgb(74, 149, 200));
    EXPECT_EQ(link.CtlColor(true), rgb(197, 138, 249));
    link.OnMouseMove(true);
    link.OnMouseMove(false);
    EXPECT_EQ(link.CtlColor(false), rgb(74, 149, 200));  // leaving restores the focused colour
    // The link still has the focus, but with bit 0x40 set it shows the normal colour again.
    ASSERT_TRUE(link.ChangeStyle(0, 0x40, true));
    EXPECT_EQ(link.CtlColor(false), rgb(26, 43, 185));
    // A click opens on release; visited shows purple.
    link.OnLButtonDown();
    EXPECT_TRUE(opened.empty());
    link.OnLButtonUp();
    EXPECT_EQ(opened, std::vector<std::string>{"https://a.example/"});
    EXPECT_TRUE(link.visited());
    // Focus is dropped first so that only the visited state decides; its purple is the same in
    // both colour sets.
    link.OnKillFocus();
    EXPECT_EQ(link.CtlColor(false), rgb(128, 0, 128));
    EXPECT_EQ(link.CtlColor(true), rgb(128, 0, 128));
}

TEST_F(HyperLink, SpaceFollowsAndDownClickOpensOnPress) {
    CHyperLink link;
    link.SetAddress("x");
    EXPECT_FALSE(link.OnKeyDown('A'));
    EXPECT_TRUE(link.OnKeyDown(' '));
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_TRUE(link.ChangeStyle(0, CHyperLink::kDownClick, true));
    link.OnLButtonDown();
    EXPECT_EQ(opened.size(), 2u);
    // The press has already opened the link, so the release must not open it a second time: the
    // count stays at 2.
    link.OnLButtonUp();
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(HyperLink, AFailedOpenShowsTheTextForItsCode) {
    EXPECT_EQ(CHyperLink::ErrorText(31),
              "Can't open link:\n\nThere is no application associated\nwith the given filename extension.");
    // A code with no text of its own is shown by its number.
    EXPECT_EQ(CHyperLink::ErrorText(4), "Can't open link:\n\nUnknown Error (4) occurred.");
    EXPECT_EQ(CHyperLink::ErrorText(26), "Can't open link:\n\nA sharing violation occurred. ");
    result = 31;
    CHyperLink link;
    link.SetAddress("x");
    // 31 is not above 32, so the opening failed and the link must not turn visited.
    link.FollowLink();
    EXPECT_FALSE(link.visited());
}

TEST(HyperLinkLauncher, RunsXdgOpenWithTheAddressAsItsOnlyArgument) {
    // A launcher of the test's own on the path records its arguments.
    const std::string dir = ::testing::TempDir() + "mirl_link_bin";
    std::system(("mkdir -p " + dir).c_str());
    const std::string log = dir + "/args";
    {
        FILE* f = std::fopen((dir + "/xdg-open").c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The script writes its argument count and then each argument, all followed by a bar, so
        // one argument "x" gives "1|x|". It exits with MIRL_FAKE_STATUS, or 0 when that is unset.
        std::fprintf(f, "#!/bin/sh\nprintf '%%s|' \"$#\" \"$@\" > '%s'\nexit ${MIRL_FAKE_STATUS:-0}\n", log.c_str());
        std::fclose(f);
    }
    std::system(("chmod +x " + dir + "/xdg-open").c_str());
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The test's folder comes first, so its xdg-open is found before an installed one.
    setenv("PATH", (dir + ":" + old_path).c_str(), 1);
    // The semicolon, spaces and $(id) would split or change the address if a shell parsed it; the
    // log must show one argument, unaltered.
    const std::string address = "https://a.example/?q=1;rm -rf x $(id)";
    EXPECT_GT(hyperlink_open_with_desktop(address), 32);
    // Zero-filled and read one byte short, so the text is terminated whatever its length.
    char buf[256] = {};
    FILE* f = std::fopen(log.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_GT(std::fread(buf, 1, sizeof buf - 1, f), 0u);
    std::fclose(f);
    EXPECT_EQ(std::string(buf), "1|" + address + "|");
    // Exit statuses become codes of at most 32, so each reads as a failure: 3 gives 31, the
    // missing application text, and the unlisted 77 comes back negated as -77.
    for (const auto& [status, code] : {std::pair{"3", 31}, std::pair{"2", 2}, std::pair{"1", 27}, std::pair{"4", 4},
                                       std::pair{"77", -77}}) {
        setenv("MIRL_FAKE_STATUS", status, 1);
        EXPECT_EQ(hyperlink_open_with_desktop(address), code) << status;
    }
    unsetenv("MIRL_FAKE_STATUS");
    // Replacing the whole path hides every xdg-open; a launcher that cannot be found gives the
    // same 31 as status 3.
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(hyperlink_open_with_desktop(address), 31);
    // The environment belongs to the whole process, so later tests need the old path back.
    setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
