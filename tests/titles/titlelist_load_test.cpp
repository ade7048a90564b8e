/*
 * Checks the order in which titlelist_load consults the caches, rebuilds the file-name index,
 * reads the list and stores the results. A fake cache object logs the calls it gets and answers
 * from two flags, so no cache file is touched; only the XML list is a real file. The tests compare
 * that log, the progress messages and the resulting entries, and also cover a load cut short by a
 * quit request.
 */
#include "titles/titlelist_load.h"

#include <gtest/gtest.h>

#include "title_fixture.h"

namespace {

// Stands in for the cache files: loads succeed or fail by the two flags, stores succeed, and calls
// keeps every request in order with its path. A trailing " z" marks a store that asked for
// compression.
class FakeCaches : public ssTitleCaches {
public:
    bool titles_valid = false;
    bool names_valid = false;
    std::vector<std::string> calls;

    bool LoadTitles(const std::string& path, ssConfigList& entries) override {
        calls.push_back("load titles " + path);
        // A refused load leaves entries untouched, so what the test finds afterwards came from the
        // list.
        if (!titles_valid) return false;
        auto entry = std::make_unique<ssDriverConfig>();
        entry->name = "cached";
        // The archive name lets a test see whether cached entries are passed to archive_exists.
        entry->SetArchive("cachedzip");
        entries.push_back(std::move(entry));
        return true;
    }
    bool StoreTitles(const std::string& path, const ssConfigList& entries, bool compress) override {
        calls.push_back("store titles " + path + " " + std::to_string(entries.size()) + (compress ? " z" : ""));
        return true;
    }
    bool LoadNames(const std::string& path) override {
        calls.push_back("load names " + path);
        return names_valid;
    }
    bool StoreNames(const std::string& path, bool compress) override {
        calls.push_back("store names " + path + (compress ? " z" : ""));
        return true;
    }
};

using Load = TitleListTest;

// Runs one load per combination of paths, force flag and cache validity. A forced load skips both
// cache reads yet stores both. With only the title cache valid, the index is rebuilt and
// "cachedzip" goes through archive_exists before the names are stored; with both valid, nothing is
// rebuilt, marked or stored.
TEST_F(Load, CachesDecideWhatIsReadAndWritten) {
    // The game names no archive, so archive_exists is not expected to be called for it and marked
    // stays empty whenever the list is read.
    const std::string list = Write("list.xml", Doc("<game><name>listed</name></game>"));
    const struct {
        const char* what;
        bool title_path, name_path, force, titles_valid, names_valid;
        std::vector<std::string> calls;
        bool rebuilt;
        std::vector<std::string> names;
        std::vector<std::string> marked;
    } cases[] = {
        {"no caches", false, false, false, false, false, {}, true, {"listed"}, {}},
        {"forced", true, true, true, true, true, {"store titles tc 1 z", "store names nc"}, true, {"listed"}, {}},
        {"title cache only valid", true, true, false, true, false,
         {"load titles tc", "load names nc", "store names nc"}, true, {"cached"}, {"cachedzip"}},
        {"name cache only valid", true, true, false, false, true,
         {"load titles tc", "load names nc", "store titles tc 1 z"}, false, {"listed"}, {}},
        {"both valid", true, true, false, true, true, {"load titles tc", "load names nc"}, false, {"cached"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fake per case keeps the call log from carrying over.
        FakeCaches caches;
        caches.titles_valid = c.titles_valid;
        caches.names_valid = c.names_valid;
        bool rebuilt = false;
        std::vector<std::string> marked;
        ssTitleLoadServices services;
        services.caches = &caches;
        services.rebuild_index = [&](bool recursive) {
            rebuilt = true;
            EXPECT_TRUE(recursive);
        };
        context_.Reset();
        context_.archive_exists = [&](const std::string& a) {
            marked.push_back(a);
            return true;
        };
        ssTitleLoadRequest request;
        request.title_file = list;
        // An empty path means that cache is not used: the first case expects no calls at all.
        request.title_cache_file = c.title_path ? "tc" : "";
        request.name_cache_file = c.name_path ? "nc" : "";
        request.force = c.force;
        request.recursive = true;
        // Title compression is left at its default, so the expected title stores end in " z" while
        // the name stores do not.
        request.name_cache_compress = false;
        entries_.clear();
        EXPECT_TRUE(titlelist_load(request, entries_, context_, services));
        EXPECT_EQ(caches.calls, c.calls);
        EXPECT_EQ(rebuilt, c.rebuilt);
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(marked, c.marked);
    }
}

// Both fake caches refuse by default, so one load passes through every stage and reports each. The
// rebuild line comes before the list line because parsing asks the index which archives exist.
TEST_F(Load, ProgressLines) {
    const std::string list = Write("list.xml", Doc(""));
    FakeCaches caches;
    // The members are filled in order: the caches, then a rebuild hook that does nothing.
    ssTitleLoadServices services{&caches, [](bool) {}};
    ssTitleLoadRequest request;
    request.title_file = list;
    request.title_cache_file = "tc";
    request.name_cache_file = "nc";
    titlelist_load(request, entries_, context_, services);
    EXPECT_EQ(messages_, (std::vector<std::string>{"loading tc", "loading nc", "rebuilding file name cache",
                                                   "loading " + list, "storing tc", "storing nc"}));
}

// A quit asked for while the list is read (the player is quitting) stops the
// parse within a few hundred elements, shows no warning for the cut
// document and writes neither cache from what was read; one asked for
// before the load reads nothing.
TEST_F(Load, AQuitStopsTheReadAndWritesNoCache) {
    std::string body;
    for (int i = 0; i < 20000; ++i) body += "<game><name>g" + std::to_string(i) + "</name></game>\n";
    const std::string list = Write("big.xml", Doc(body));
    for (const int quit_after : {0, 2000}) {
        SCOPED_TRACE(quit_after);
        FakeCaches caches;
        ssTitleLoadServices services{&caches, [](bool) {}};
        ssTitleLoadRequest request;
        request.title_file = list;
        request.title_cache_file = "tc";
        request.name_cache_file = "nc";
        context_.Reset();
        warnings_.clear();
        int asked = 0;
        // The integer division sets how many polls are answered with no: 0 / 256 is 0, so the
        // first poll already quits, while 2000 / 256 is 7, so the eighth does.
        context_.quit_requested = [&] { return ++asked > quit_after / 256; };
        entries_.clear();
        // A load cut short still returns true, so the quit shows only in the entry count and the
        // call log.
        EXPECT_TRUE(titlelist_load(request, entries_, context_, services));
        EXPECT_LT(entries_.size(), 1000u);
        EXPECT_TRUE(warnings_.empty());
        // Load calls are allowed here; only a store would save a partial list.
        for (const std::string& call : caches.calls) EXPECT_EQ(call.find("store"), std::string::npos) << call;
    }
    // Without the quit, the whole list.
    context_.Reset();
    context_.quit_requested = nullptr;
    entries_.clear();
    // Parsing the same file directly shows that it holds all 20000 games, so the small counts
    // above came from the quit.
    Parse(list);
    EXPECT_EQ(entries_.size(), 20000u);
}

}  // namespace

