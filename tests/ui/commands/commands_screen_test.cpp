// Commands of a client reach the screen that the player's start-up made: the
// selected title is shown as the playing one, a code sets the title line,
// override and release switch the mode, and a file opens as a dropped one.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <iterator>
#include <memory>
#include <string>

#include "cmdlib/hub_names.h"
#include "core/catalogue.h"
#include "core/sound_task.h"
#include "drivers/base/driver_registry.h"
#include "platform/window.h"
#include "tests/cmdlib/hub_fixture.h"
#include "tests/drivers/base/registry/test_family.h"
#include "titles/driver_config.h"
#include "ui/screen.h"
#include "ui/screen_link.h"

namespace {

class CommandScreen : public hub_test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        setenv(kHubLibraryVariable, MIRL_HUB_PATH, 1);
        ssSoundTask::DestroyInstance();
        ssDriverRegistry::GetInstance().Clear();
        const ssDriverFamily table[] = {{"testfam", &testfam::register_family}};
        ssRegisterDriverFamilies(table, std::size(table));
    }
    void TearDown() override {
        ssStopScreen();
        ssSoundTask::DestroyInstance();
        ssDriverRegistry::GetInstance().Clear();
        unsetenv(kHubLibraryVariable);
        HubTest::TearDown();
    }
};

TEST_F(CommandScreen, CommandsReachTheScreenTheStartUpMade) {
    plat::Window window;
    ASSERT_TRUE(window.create("mirl", 800, 600, nullptr));
    ssSoundTask& task = ssSoundTask::GetInstance();
    task.GetSettings().LoadSkin(MIRL_SKIN_DIR);
    task.GetSettings().display_method = 1;
    ASSERT_TRUE(task.Init(&window));
    ASSERT_TRUE(task.IsServingCommands());
    ASSERT_NE(ssStartScreen(&window, task), nullptr);
    ssScreen* screen = ssCurrentScreen();
    // Starting the screen installs the catalogue hooks; the titles come from this list.
    ssCatalogueHooks hooks = task.GetCatalogue().GetHooks();
    hooks.load = [](const ssTitleLoadRequest&, ssConfigList& out, ssTitleListContext&) {
        auto alpha = std::make_unique<ssDriverConfig>(false);
        alpha->name = "Alpha";
        alpha->SetDriver("testfam");
        alpha->SetDriverType("a1");
        alpha->SetAliasDriver("testfam");
        alpha->SetAliasDriverType("a1");
        alpha->AddTitle(0x10, "Tone");
        out.push_back(std::move(alpha));
        auto bind = std::make_unique<ssBindConfig>();
        bind->SetDriver("testfam");
        bind->SetDriverType("a1");
        bind->AddExtension("tst");
        out.push_back(std::move(bind));
        return true;
    };
    task.GetCatalogue().SetHooks(hooks);
    ASSERT_TRUE(task.GetCatalogue().ReloadTitles({}));
    ASSERT_TRUE(task.GetCatalogue().WaitReload(10000));

    hub_test::Hub hub;
    const ClientTable* client = hub.Attach();
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(client->RequestTitle("Alpha", "testfam", "a1"), 1);
    EXPECT_EQ(client->GetResult(), 1);
    ASSERT_NE(screen->PlayingEntry(), nullptr);
    EXPECT_EQ(screen->PlayingEntry()->name, "Alpha");
    EXPECT_EQ(screen->CurrentNode(), screen->PlayingEntry());
    EXPECT_EQ(screen->TitleText(), "Alpha");
    screen->Paint();

    ASSERT_EQ(client->RequestCode(0x10), 1);
    EXPECT_EQ(client->GetResult(), 1);
    EXPECT_EQ(screen->TitleText(), "Alpha :: Tone");

    ASSERT_EQ(client->RequestOverride(), 1);
    EXPECT_EQ(screen->GetMode(), 2);
    screen->Paint();
    ASSERT_EQ(client->RequestRelease(), 1);
    EXPECT_EQ(screen->GetMode(), 0);

    ASSERT_EQ(client->RequestFile("/music/song.tst"), 1);
    ASSERT_NE(screen->PlayingEntry(), nullptr);
    EXPECT_TRUE(screen->PlayingEntry()->IsFile());
    EXPECT_EQ(screen->PlayingEntry()->archive, "/music/song.tst");
    EXPECT_EQ(screen->TitleText(), "song.tst");
    EXPECT_EQ(task.GetCurrentTitle(), screen->PlayingEntry());
    screen->Paint();
    // The screen goes before the window it draws on, as at the player's quit;
    // the server runs on until the task goes, and a command that fails then
    // reaches none of the screen's hooks (its message-log line used to go to
    // the freed screen).
    ssStopScreen();
    const ssSoundTaskHooks& left = task.GetHooks();
    EXPECT_FALSE(left.screen_message || left.screen_title || left.screen_show || left.screen_open_file ||
                 left.screen_mode || left.screen_rendered || left.screen_progress || left.screen_active);
    ASSERT_EQ(client->RequestTitle("Missing", "testfam", "a1"), 1);
    EXPECT_EQ(client->GetResult(), 0);
    client->CloseClient();
}

}  // namespace
