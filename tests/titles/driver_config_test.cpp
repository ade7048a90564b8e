#include "titles/driver_config.h"

#include <gtest/gtest.h>


namespace {

TEST(DriverConfig, OptionsAreExactByNameAndTheCallerGivesTheDefault) {
    ssDriverConfig entry;
    entry.SetOption("PSG_MIX", 5);
    entry.SetOption("fm_mix", 1);
    entry.SetOption("fm_mix", 2);  // the later value wins
    EXPECT_EQ(entry.GetOption("fm_mix", 99), 2);
    EXPECT_EQ(entry.GetOption("psg_mix", 32), 32);  // case matters
    EXPECT_EQ(entry.GetOption("PSG_MIX", 32), 5);
    EXPECT_EQ(entry.GetOption("missing", -7), -7);
}

TEST(DriverConfig, BoundFileEntryAnswersFromItsBinding) {
    auto bind = std::make_shared<ssBindConfig>();
    bind->SetDriver("nes");
    bind->SetDriverType("nsf");
    bind->SetOption("volume", 40);
    bind->SetAliasDriver("ignored");  // a binding keeps its own driver as alias
    EXPECT_EQ(bind->GetAliasDriver(), "nes");
    EXPECT_EQ(bind->GetAliasDriverType(), "nsf");
    EXPECT_EQ(bind->GetName(), "");

    ssDriverConfig file(true);
    EXPECT_TRUE(file.IsFile());
    file.SetOption("volume", 1);
    file.SetAliasDriver("mine");
    file.BindTo(bind);
    file.SetDriver("other");  // own fields are not consulted while bound
    EXPECT_EQ(file.GetDriver(), "nes");
    EXPECT_EQ(file.GetDriverType(), "nsf");
    EXPECT_EQ(file.GetOption("volume", 0), 40);
    EXPECT_EQ(file.GetOption("absent", 3), 3);
    EXPECT_EQ(file.GetAliasDriver(), "mine");

    // The entry keeps its binding alive after everyone else let go.
    std::weak_ptr<ssBindConfig> weak = bind;
    bind.reset();
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(file.GetOption("volume", 0), 40);
    file.BindTo(std::shared_ptr<ssIfDriverConfig>());
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(file.GetOption("volume", 0), 1);
}

TEST(DriverConfig, BindingExtensionsByIndex) {
    ssBindConfig bind;
    bind.AddExtension("nsf");
    bind.AddExtension("nsfe");
    EXPECT_EQ(bind.GetExtensionCount(), 2);
    EXPECT_EQ(bind.GetExtension(1), "nsfe");
    EXPECT_EQ(bind.GetExtension(2), "");
    EXPECT_EQ(bind.GetExtension(-1), "");
}

std::vector<std::string> child_names(const ssFolder& f) {
    std::vector<std::string> out;
    for (int i = 0; i < f.GetCount(); ++i) out.push_back(f.GetChild(i)->GetName());
    return out;
}

ssDriverConfig* named(std::vector<std::unique_ptr<ssDriverConfig>>& keep, const std::string& name) {
    keep.push_back(std::make_unique<ssDriverConfig>());
    keep.back()->name = name;
    return keep.back().get();
}

TEST(Folder, SortKeepsLeadingFolderAndIsStable) {
    std::vector<std::unique_ptr<ssDriverConfig>> keep;
    ssFolder root, all("- all -"), sub("b"), inner_all("- all -");
    root.Add(&all);
    root.Add(named(keep, "beta"));
    root.Add(&sub);
    root.Add(named(keep, "Alpha"));
    root.Add(named(keep, "alpha"));
    sub.Add(named(keep, "z"));
    sub.Add(named(keep, "y"));
    all.Add(&inner_all);  // a lone child: nothing to sort, but folders still sorted

    root.Sort(false);
    // Case-blind: "Alpha" and "alpha" are equal and keep their order.
    EXPECT_EQ(child_names(root), (std::vector<std::string>{"- all -", "Alpha", "alpha", "b", "beta"}));
    EXPECT_EQ(child_names(sub), (std::vector<std::string>{"y", "z"}));

    root.Sort(true);  // byte order of ASCII: capitals first
    EXPECT_EQ(child_names(root), (std::vector<std::string>{"- all -", "Alpha", "alpha", "b", "beta"}));
}

TEST(Folder, SortComparesDoubleByteCharactersAsOneUnit) {
    // Half-width katakana "ｱ" (0xB1) is one single-byte character; "あ" is the
    // double-byte 0x82A0. As characters 0xB1 < 0x82A0, although byte-wise
    // 0xB1 > 0x82.
    EXPECT_LT(cp932_compare("\xB1", "\x82\xA0", false), 0);
    EXPECT_GT(cp932_compare("\x82\xA0", "\xB1", true), 0);
    // Case folding never touches the trail byte of a double-byte character
    // ('A' = 0x41 is a possible trail byte).
    EXPECT_NE(cp932_compare("\x83\x41", "\x83\x61", true), 0);
    EXPECT_EQ(cp932_compare("ABC", "abc", true), 0);
    EXPECT_LT(cp932_compare("ABC", "abc", false), 0);
    EXPECT_LT(cp932_compare("ab", "abc", false), 0);
}

}  // namespace
