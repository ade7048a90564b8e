/*
 * Checks how the title catalogue groups entries into folder trees and how it replaces them on a
 * reload. The CatalogueTree tests pass entries straight to catalogue_build and compare the
 * resulting trees. The Catalogue tests go through ssCatalogue, where a load hook supplies the
 * entries, ReloadTitles starts the work and WaitReload must return before the result is examined.
 * They also cover who keeps replaced data alive, when a reload is refused, and reading during
 * reloads.
 */
#include "core/catalogue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "title_fixture.h"

namespace {

// Keeps the children's order, so comparing the result checks the sequence of folders as well as
// their presence.
std::vector<std::string> child_names(const ssIfFolder* f) {
    std::vector<std::string> out;
    for (int i = 0; i < f->GetCount(); ++i) out.push_back(f->GetChild(i)->GetName());
    return out;
}

// The first child of that name, or null when none matches.
const ssIfFolder* child(const ssIfFolder* f, const std::string& name) {
    for (int i = 0; i < f->GetCount(); ++i) {
        if (f->GetChild(i)->GetName() == name) return f->GetChild(i);
    }
    return nullptr;
}

// Driver and type are set as aliases, and these are what the expected folders are named after.
std::unique_ptr<ssDriverConfig> entry(const std::string& name, const std::string& driver, const std::string& type) {
    auto e = std::make_unique<ssDriverConfig>();
    e->name = name;
    e->SetAliasDriver(driver);
    e->SetAliasDriverType(type);
    return e;
}

std::unique_ptr<ssBindConfig> binding(const std::string& driver, std::vector<std::string> exts) {
    auto b = std::make_unique<ssBindConfig>();
    b->SetDriver(driver);
    for (auto& e : exts) b->AddExtension(e);
    return b;
}

TEST(CatalogueTree, GroupsByDriverAndByType) {
    ssConfigList configs;
    configs.push_back(entry("one", "D", "T2"));
    configs.push_back(entry("two", "E", "T1"));
    configs.push_back(binding("nes", {"nsf", "nes"}));
    configs.push_back(entry("three", "D", "T1"));
    configs.push_back(entry("four", "F", ""));
    configs.push_back(binding("gb", {"gbs", "nsf"}));  // the later binding wins
    // Unsorted, folders follow first appearance: "one" brings D and T2, "two" brings E and T1,
    // "four" brings F. Under D, T2 therefore precedes T1.
    auto data = catalogue_build(std::move(configs), false, false);

    const ssFolder* a = data->root_by_driver;
    EXPECT_EQ(child_names(a), (std::vector<std::string>{"- all -", "D", "E", "F"}));
    // Bindings sit in the same list as the entries but do not show up as titles.
    EXPECT_EQ(child_names(a->GetChild(0)), (std::vector<std::string>{"one", "two", "three", "four"}));
    const ssIfFolder* d = child(a, "D");
    EXPECT_EQ(d->GetParent(), a);
    EXPECT_EQ(child_names(d), (std::vector<std::string>{"- all -", "T2", "T1"}));
    EXPECT_EQ(child_names(d->GetChild(0)), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(child_names(child(d, "T1")), std::vector<std::string>{"three"});
    // An empty alias type still gets its folder.
    EXPECT_EQ(child_names(child(a, "F")), (std::vector<std::string>{"- all -", ""}));

    const ssFolder* b = data->root_by_type;
    EXPECT_EQ(child_names(b), (std::vector<std::string>{"- all -", "T2", "T1", ""}));
    // E precedes D here because "two" (E, T1) comes before "three" (D, T1), although D is the
    // first driver of the whole list.
    EXPECT_EQ(child_names(child(b, "T1")), (std::vector<std::string>{"- all -", "E", "D"}));

    ASSERT_NE(data->FindBinding("nsf"), nullptr);
    EXPECT_EQ(data->FindBinding("nsf")->GetDriver(), "gb");
    // A later binding takes over single extensions: "nsf" moves to gb while "nes" stays with its
    // first binding.
    EXPECT_EQ(data->FindBinding("nes")->GetDriver(), "nes");
    EXPECT_EQ(data->FindBinding("NSF"), nullptr);
}

TEST(CatalogueTree, SortingKeepsAllFirstEverywhere) {
    ssConfigList configs;
    configs.push_back(entry("zeta", "b", "y"));
    configs.push_back(entry("alpha", "a", "x"));
    configs.push_back(entry("Beta", "b", "x"));
    auto data = catalogue_build(std::move(configs), true, false);
    const ssFolder* a = data->root_by_driver;
    EXPECT_EQ(child_names(a), (std::vector<std::string>{"- all -", "a", "b"}));
    // The sort ignores case: by byte value "Beta" would come before "alpha", as 'B' is 0x42 and
    // 'a' is 0x61.
    EXPECT_EQ(child_names(a->GetChild(0)), (std::vector<std::string>{"alpha", "Beta", "zeta"}));
    EXPECT_EQ(child_names(child(a, "b")), (std::vector<std::string>{"- all -", "x", "y"}));
}

using Catalogue = TitleListTest;

TEST_F(Catalogue, ReloadReadsTheListAndSwapsWithoutFreeingWhatIsHeld) {
    const std::string child_path = Write("child.xml", Doc(R"(<game><name>Child</name><driver type="t">d</driver></game>)"));
    const std::string list = Write("main.xml", Doc(R"(<game><name>Top</name><driver type="t">d</driver></game>
<bind><exts><ext>nsf</ext></exts><driver type="nsf">nes</driver></bind>
<childlists><list>)" + child_path + "</list></childlists>"));
    std::vector<int> modes;
    std::atomic<int> shown{0};
    ssCatalogue catalogue(true);
    ssCatalogueHooks hooks;
    hooks.set_screen_mode = [&](int m) { modes.push_back(m); };
    hooks.show_folder = [&](ssFolder* root) {
        EXPECT_NE(root, nullptr);
        shown++;
    };
    hooks.load = [&](const ssTitleLoadRequest& r, ssConfigList& out, ssTitleListContext& ctx) {
        ctx.archive_exists = [](const std::string&) { return true; };
        // Turns a loader warning into a test failure, so both lists have to load without one.
        ctx.show_warning = [](const std::string& w) { ADD_FAILURE() << w; };
        return titlelist_load(r, out, ctx, {nullptr, [](bool) {}});
    };
    catalogue.SetHooks(hooks);

    // Empty until the first reload.
    EXPECT_EQ(child_names(catalogue.GetFolderTree().get()), std::vector<std::string>{"- all -"});

    ssCatalogueReload reload;
    reload.load.title_file = list;
    reload.sort = false;  // catalogue order
    ASSERT_TRUE(catalogue.ReloadTitles(reload));
    ASSERT_TRUE(catalogue.WaitReload(10000));
    // The reload switches to the message log (1) and, once done, back to the selector (0).
    EXPECT_EQ(modes, (std::vector<int>{1, 0}));
    EXPECT_EQ(shown.load(), 1);
    std::shared_ptr<ssFolder> tree = catalogue.GetFolderTree();
    EXPECT_EQ(child_names(tree->GetChild(0)), (std::vector<std::string>{"Top", "Child"}));
    catalogue.ToggleFolderView();
    // Both titles have driver "d" and type "t", so the folder "t" shows that the toggle led to the
    // view by type.
    EXPECT_EQ(child_names(catalogue.GetFolderTree().get()), (std::vector<std::string>{"- all -", "t"}));

    // A file entry bound to a binding and a title held by "the driver" outlive
    // the reload that replaces them.
    ssDriverConfig file(true);
    file.BindTo(std::shared_ptr<ssIfDriverConfig>(catalogue.FindBinding("nsf")));
    auto data = catalogue.Get();
    // The tree gives out plain pointers; sharing one by way of its data gives the holder a pointer
    // that must stay usable after the swap.
    std::shared_ptr<ssIfDriverConfig> current =
        catalogue_share(data, static_cast<ssIfDriverConfig*>(static_cast<ssDriverConfig*>(tree->GetChild(0)->GetChild(0))));
    // The weak pointer watches the first data without holding it. The local `data` has to go too,
    // or it would keep the object alive and the last check could not pass.
    std::weak_ptr<ssCatalogueData> old = data;
    data.reset();

    ASSERT_TRUE(catalogue.ReloadTitles(reload));
    ASSERT_TRUE(catalogue.WaitReload(10000));
    EXPECT_EQ(catalogue.GetGeneration(), 2u);
    EXPECT_FALSE(old.expired());
    EXPECT_EQ(current->GetName(), "Top");
    EXPECT_EQ(file.GetDriver(), "nes");
    EXPECT_EQ(tree->GetChild(0)->GetCount(), 2);
    // The holders are released one at a time, the binding last, to show that a bound file alone
    // keeps the old data. Once it is unbound nothing else does, the catalogue having moved on to
    // the new data.
    current.reset();
    tree.reset();
    EXPECT_FALSE(old.expired());  // the binding still holds it
    file.BindTo(std::shared_ptr<ssIfDriverConfig>());
    EXPECT_TRUE(old.expired());
}

TEST_F(Catalogue, OneReloadAtATimeAndOnlyInSelectorMode) {
    std::atomic<bool> release{false};
    std::vector<std::string> boxes;
    int mode = 0;
    ssCatalogue catalogue;
    ssCatalogueHooks hooks;
    hooks.screen_mode = [&] { return mode; };
    hooks.message_box = [&](const std::string& text, const std::string& caption) { boxes.push_back(caption + ":" + text); };
    // Holds the first reload open until `release` is set. That happens only after ReloadTitles has
    // returned, so the hook has to run on another thread, and the flag is atomic.
    hooks.load = [&](const ssTitleLoadRequest&, ssConfigList& out, ssTitleListContext&) {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        out.push_back(entry("x", "d", "t"));
        return true;
    };
    catalogue.SetHooks(hooks);

    ASSERT_TRUE(catalogue.ReloadTitles({}));
    EXPECT_TRUE(catalogue.IsReloading());
    EXPECT_FALSE(catalogue.ReloadTitles({}));
    EXPECT_EQ(boxes, std::vector<std::string>{"mirl:Reloading of all titles has not completed."});
    release = true;
    ASSERT_TRUE(catalogue.WaitReload(10000));
    // One entry, not two: the refused call loaded nothing.
    EXPECT_EQ(catalogue.Get()->configs.size(), 1u);

    mode = 1;  // message log: ignored without a box
    EXPECT_FALSE(catalogue.ReloadTitles({}));
    // Still the one box from the refusal above.
    EXPECT_EQ(boxes.size(), 1u);
    mode = 0;
    EXPECT_TRUE(catalogue.ReloadTitles({}));  // a finished reload does not block the next
    EXPECT_TRUE(catalogue.WaitReload(10000));
}

TEST_F(Catalogue, ReadersWalkTheTreeWhileReloadsRun) {
    ssCatalogue catalogue;
    ssCatalogueHooks hooks;
    // Each reload yields 200 entries over seven drivers, d0 to d6, giving the reader a tree long
    // enough to be replaced in mid-walk.
    hooks.load = [&](const ssTitleLoadRequest&, ssConfigList& out, ssTitleListContext&) {
        for (int i = 0; i < 200; ++i) out.push_back(entry("e" + std::to_string(i), "d" + std::to_string(i % 7), "t"));
        return true;
    };
    catalogue.SetHooks(hooks);
    std::atomic<bool> stop{false};
    std::atomic<long> walked{0};
    std::thread reader([&] {
        while (!stop.load()) {
            // Held for the whole pass, so a reload that swaps the tree meanwhile cannot free the
            // one being walked. Child 0 exists even before the first reload, since an empty
            // catalogue has its "- all -" folder.
            std::shared_ptr<ssFolder> root = catalogue.GetFolderTree();
            const ssIfFolder* all = root->GetChild(0);
            for (int i = 0; i < all->GetCount(); ++i) walked += static_cast<long>(all->GetChild(i)->GetName().size());
        }
    });
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(catalogue.ReloadTitles({}));
        ASSERT_TRUE(catalogue.WaitReload(10000));
    }
    stop = true;
    reader.join();
    // The generation goes up by one for each completed reload, so 20 means that none was lost or
    // counted twice.
    EXPECT_EQ(catalogue.GetGeneration(), 20u);
}

}  // namespace
