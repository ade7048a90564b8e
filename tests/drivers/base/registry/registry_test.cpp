/*
 * Checks how the driver registry picks a factory from family tag and subtype, files and finds type
 * records, supplies option defaults from them and writes the driver list. The registry is one
 * shared instance that outlives each test. Tests that need the test family therefore open a
 * RegistryScope, which empties the registry, registers the family and empties it again on exit;
 * the option test registers by hand and clears at its end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "drivers/base/driver_registry.h"
#include "drivers/base/option_defaults.h"
#include "titles/driver_config.h"
#include "tests/drivers/base/registry/fake_config.h"
#include "tests/drivers/base/registry/test_family.h"

using testfam::FakeConfig;

namespace {

// The registry filled from a family table, as the program fills it.
struct RegistryScope {
    RegistryScope() {
        // Cleared first, so that registrations left by an earlier test cannot add factories or
        // records to the counts checked here.
        registry().Clear();
        const ssDriverFamily table[] = {{"testfam", &testfam::register_family}};
        ssRegisterDriverFamilies(table, std::size(table));
    }
    // Done in the destructor because a failed ASSERT returns from the test early, and the registry
    // must still be emptied then.
    ~RegistryScope() { registry().Clear(); }
    static ssDriverRegistry& registry() { return ssDriverRegistry::GetInstance(); }
};

const char* class_of(ssSoundDriver* driver) {
    // The cast gives null both for a null driver and for one that is not a TestBoard, so a wrong
    // result shows as a failed comparison and not as a crash.
    auto* board = dynamic_cast<testfam::TestBoard*>(driver);
    return board ? board->ClassName() : nullptr;
}

std::string read_file(const std::string& path) {
    // Binary mode keeps line endings as they are, so comparisons are byte for byte. A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(OptionDefaults, RecordDefaultWhenTheEntryHoldsNone) {
    // Static because the registry hands back pointers into the registered array, so the array has
    // to outlive its registration. The empty record at the end closes it.
    static const ssDriverTypeRecord records[] = {
        {"alpha", "equites", {"EQUITES"}, {{"code", "program code"}},
         {{"msm5232_mix", 128, "MSM5232 mixing level"}, {"neg", 0xFFFFFFFBll, "minus five"}}},
        {},
    };
    ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
    registry.Register("alpha", [](ssIfDriverConfig*) -> ssSoundDriver* { return nullptr; }, records);

    ssDriverConfig entry;
    entry.SetDriver("alpha");
    entry.SetDriverType("equites");
    EXPECT_EQ(entry.GetOption("msm5232_mix", 7), 7);  // drivers pass their own default
    EXPECT_EQ(config_option_or_record(entry, "msm5232_mix", 0), 128);
    // The record holds 0xFFFFFFFB, which is 4294967291; taken as a signed 32-bit value it is
    // 4294967291 - 4294967296 = -5.
    EXPECT_EQ(config_option_or_record(entry, "neg", 0), -5);
    EXPECT_EQ(config_option_or_record(entry, "unknown", 9), 9);
    entry.SetOption("msm5232_mix", INT32_MIN);  // a held value, even the sentinel
    EXPECT_EQ(config_option_or_record(entry, "msm5232_mix", 0), INT32_MIN);
    entry.SetDriverType("other");
    // The entry still holds INT32_MIN for this option, but config_record_default looks at records
    // only. There is none for alpha/other, so the caller's 1 comes back.
    EXPECT_EQ(config_record_default(entry, "msm5232_mix", 1), 1);
    registry.Clear();
}

}  // namespace

TEST(DriverRegistry, FamilyAndSubtypeChooseTheClass) {
    RegistryScope scope;
    const struct {
        const char* family;
        const char* subtype;
        const char* expected;  // null: no driver
    } cases[] = {
        {"testfam", "a1", "TestBoardA"},
        {"testfam", "a2", "TestBoardA"},
        {"testfam", "b", "TestBoardB"},
        {"testfam2", "b", "TestBoardB"},     // the second tag reaches the same class
        {"testfam", "zz", "GreedyBoard"},    // both boards decline, the next factory tries
        {"testfam2", "a1", nullptr},         // only board B is sold under testfam2
        {"Testfam", "a1", nullptr},          // family tags are exact
        {"nosuchfamily", "a1", nullptr},
        {"", "", nullptr},
    };
    for (const auto& c : cases) {
        FakeConfig config(c.family, c.subtype);
        // CreateDriver returns a raw pointer that the caller owns; the unique_ptr frees each board
        // before the next case.
        std::unique_ptr<ssSoundDriver> driver(scope.registry().CreateDriver(&config));
        if (c.expected) {
            EXPECT_STREQ(class_of(driver.get()), c.expected) << c.family << "/" << c.subtype;
        } else {
            EXPECT_EQ(driver, nullptr) << c.family << "/" << c.subtype;
        }
    }
    // The family's factories call the entry without a null check, so the registry has to turn a
    // null entry away before it tries one.
    EXPECT_EQ(scope.registry().CreateDriver(nullptr), nullptr);
}

TEST(DriverRegistry, FactoriesOfATagAreTriedInRegistrationOrder) {
    RegistryScope scope;
    const auto factories = scope.registry().GetFactories("testfam");
    ASSERT_EQ(factories.size(), 3u);
    EXPECT_EQ(factories[0], &testfam::TestBoardA::Create);
    EXPECT_EQ(factories[1], &testfam::TestBoardB::Create);
    EXPECT_EQ(factories[2], &testfam::GreedyBoard::Create);

    // A greedy factory registered first takes even the subtypes of board A.
    scope.registry().Clear();
    scope.registry().Register("testfam", &testfam::GreedyBoard::Create);
    // The tag now holds the greedy factory, board A, board B and the greedy factory again, so a1
    // never gets as far as board A.
    testfam::register_family(scope.registry());
    FakeConfig config("testfam", "a1");
    std::unique_ptr<ssSoundDriver> driver(scope.registry().CreateDriver(&config));
    EXPECT_STREQ(class_of(driver.get()), "GreedyBoard");
}

TEST(DriverRegistry, RecordsAreFiledUnderTheirOwnFamilyAndTheLaterOneWins) {
    RegistryScope scope;
    const auto& records = scope.registry().GetRecords();
    // Board B's records were registered under testfam and testfam2, but are
    // filed under their own family only; the greedy board has none.
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records.begin()->first, "testfam");
    // Subtypes a1 and a2 come from board A and b from board B; b counts once although its array
    // was registered twice.
    EXPECT_EQ(records.begin()->second.size(), 3u);
    EXPECT_EQ(scope.registry().FindRecord("testfam", "b"), &testfam::kBoardBRecords[0]);

    // Registered below under "other", yet the record names testfam/b, so it takes the place of
    // board B's record and adds no family "other".
    static const ssDriverTypeRecord replacement[] = {{.family = "testfam", .subtype = "b", .titles = {"NEW"}}, {}};
    static const ssDriverTypeRecord empty_array[] = {{}};
    scope.registry().Register("other", &testfam::TestBoardB::Create, replacement);
    scope.registry().Register("silent", &testfam::TestBoardB::Create, empty_array);
    EXPECT_EQ(scope.registry().FindRecord("testfam", "b"), &replacement[0]);
    EXPECT_EQ(records.count("other"), 0u);
    EXPECT_EQ(records.count("silent"), 0u);
    EXPECT_EQ(scope.registry().GetFactories("silent").size(), 1u);  // playable, but not listed
    EXPECT_EQ(scope.registry().FindRecord("testfam", "nope"), nullptr);
}

TEST(DriverRegistry, TagsAreOrderedBytewiseWithPrefixesFirst) {
    // "pc98" is a prefix of "pc9821" and so sorts first; 'X' (58h) comes before 'x' (78h). As
    // signed chars, 80h would be -128 and sort before 7Fh, the reverse of what is expected. Equal
    // tags must give false, as an ordered map requires of its comparison.
    const ssDriverTagLess less;
    const struct {
        const char* a;
        const char* b;
        bool a_before_b;
    } cases[] = {
        {"pc98", "pc9821", true}, {"pc9821", "pc98", false}, {"X68k", "x68k", true},
        {"a", "a", false},        {"", "a", true},           {"\x7f", "\x80", true},  // bytes are unsigned
    };
    for (const auto& c : cases) EXPECT_EQ(less(c.a, c.b), c.a_before_b) << c.a << " " << c.b;
}

TEST(DriverList, TestFamilyMatchesTheGoldenFile) {
    RegistryScope scope;
    // A family without records is not listed.
    scope.registry().Register("playonly", &testfam::TestBoardB::Create);
    const std::string path = ::testing::TempDir() + "drivers.xml";
    ASSERT_TRUE(scope.registry().WriteDriverList(path));
    EXPECT_EQ(read_file(path), read_file(std::string(MIRL_FIXTURES_DIR) + "/registry/drivers.xml"));
}

TEST(DriverList, UnwritablePathFailsAndLeavesNothing) {
    RegistryScope scope;
    // The folder is never created, so the file cannot be opened for writing.
    const std::string path = ::testing::TempDir() + "no-such-dir/drivers.xml";
    EXPECT_FALSE(scope.registry().WriteDriverList(path));
    EXPECT_FALSE(std::ifstream(path).good());
}
