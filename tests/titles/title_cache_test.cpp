// The title and file-name cache files: what is written reads back the same
// whether plain, zstd-compressed or gzip-compressed; damaged or foreign
// files fail as a whole; the load sequence on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <algorithm>

#include "archive/unzip.h"
#include "tests/titles/title_fixture.h"
#include "titles/rom_index/cache_file.h"
#include "titles/rom_index/rom_index.h"
#include "titles/title_cache.h"
#include "titles/titlelist_load.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A gzip copy of a file.
void gzip_copy(const std::string& from, const std::string& to) {
    const std::string data = read_file(from);
    gzFile gz = gzopen(to.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(gzwrite(gz, data.data(), unsigned(data.size())), int(data.size()));
    gzclose(gz);
}

class TitleCache : public TitleListTest {
protected:
    // A list of a binding after a game, a game with zero values and no
    // alias, and a game with everything set.
    void FillEntries() {
        auto zero = std::make_unique<ssDriverConfig>(false);
        zero->name = "Zero";
        zero->SetDriver("capcom");
        zero->SetDriverType("cps1");
        zero->SetOption("volume", 0);
        zero->AddTitle(0, "");
        zero->roms.push_back({"code", 0, 0, "a.bin"});
        entries_.push_back(std::move(zero));
        auto bind = std::make_unique<ssBindConfig>();
        bind->AddExtension("nsf");
        bind->AddExtension("nsfe");
        bind->SetDriver("nes");
        bind->SetDriverType("nsf");
        bind->SetOption("b", 2);
        bind->SetOption("a", -1);
        entries_.push_back(std::move(bind));
        auto full = std::make_unique<ssDriverConfig>(false);
        full->name = "\x83\x65\x83\x58\x83\x67";  // code page 932 text, kept as bytes
        full->SetArchive("one,two");
        full->SetDriver("sega");
        full->SetDriverType("sys16");
        full->SetAliasDriver("alias");
        full->SetAliasDriverType("atype");
        full->SetXmlFile("/x/list.xml");
        full->SetOption("fm_mix", 8);
        full->AddTitle(0x21, "Opening");
        full->AddTitle(-5, "Minus");
        full->roms.push_back({"code", 0x100, 0xDEADBEEF, "prog.bin"});
        full->roms.push_back({"pcm", -8, 1, ""});
        entries_.push_back(std::move(full));
    }

    // What a list holds, in order, as text.
    static std::string Describe(const ssConfigList& list) {
        std::string out;
        for (const auto& node : list) {
            if (auto* b = dynamic_cast<const ssBindConfig*>(node.get())) {
                out += "bind " + b->GetDriver() + "/" + b->GetDriverType() + " [";
                for (int i = 0; i < b->GetExtensionCount(); ++i) out += b->GetExtension(i) + " ";
                out += "]";
                for (const auto& [n, v] : b->GetOptions()) out += " " + n + "=" + std::to_string(v);
            } else if (auto* g = dynamic_cast<const ssDriverConfig*>(node.get())) {
                out += "game " + g->name + " (" + g->archive + ") " + g->driver + "/" + g->driverType + " alias " +
                       g->aliasDriver + "/" + g->aliasDriverType + " xml " + g->xmlFile + (g->IsFile() ? " file" : "");
                std::map<std::string, int32_t> options(g->GetOptions().begin(), g->GetOptions().end());
                for (const auto& [n, v] : options) out += " " + n + "=" + std::to_string(v);
                for (const auto& r : g->roms)
                    out += " rom " + r.type + "," + std::to_string(r.offset) + "," + std::to_string(r.crc32) + "," + r.file;
                for (const auto& t : g->titles) out += " title " + std::to_string(t.code) + "," + t.name;
            }
            out += "\n";
        }
        return out;
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
};

TEST_F(TitleCache, PlainCompressedAndGzipFilesReadBackTheSameEntriesBindingsFirst) {
    FillEntries();
    ASSERT_TRUE(titlecache_store(Path("z.cache"), entries_, true));
    ASSERT_TRUE(titlecache_store(Path("t.cache"), entries_, false));
    gzip_copy(Path("t.cache"), Path("g.cache"));
    // The plain file is the buffer itself; the compressed one a zstd frame.
    EXPECT_EQ(read_file(Path("t.cache")).substr(4, 4), "RVCT");
    EXPECT_EQ(read_file(Path("z.cache")).substr(0, 4), "\x28\xB5\x2F\xFD");

    const std::string expected =
        "bind nes/nsf [nsf nsfe ] a=-1 b=2\n"
        "game Zero () capcom/cps1 alias / xml  volume=0 rom code,0,0,a.bin title 0,\n"
        "game \x83\x65\x83\x58\x83\x67 (one,two) sega/sys16 alias alias/atype xml /x/list.xml fm_mix=8"
        " rom code,256,3735928559,prog.bin rom pcm,-8,1, title 33,Opening title -5,Minus\n";
    for (const char* name : {"z.cache", "t.cache", "g.cache"}) {
        SCOPED_TRACE(name);
        ssConfigList loaded;
        ASSERT_TRUE(titlecache_load(Path(name), loaded));
        EXPECT_EQ(Describe(loaded), expected);
        // A cached alias never set stays empty: the reader copies nothing.
        auto* zero = dynamic_cast<ssDriverConfig*>(loaded.at(1).get());
        ASSERT_NE(zero, nullptr);
        EXPECT_EQ(zero->GetAliasDriver(), "");
        EXPECT_EQ(zero->GetOption("volume", 7), 0);
    }
}

TEST_F(TitleCache, ShortForeignAndDamagedFilesFailAndEmptyTheList) {
    FillEntries();
    ASSERT_TRUE(titlecache_store(Path("good"), entries_, false));
    std::string damaged = read_file(Path("good"));
    // The root offset pointing past the end: only a verified read notices.
    damaged[0] = '\xF0';
    damaged[1] = '\xFF';
    Write("damaged", damaged);
    ssNameCache::GetInstance()->SetName("x", "/x.zip");
    ASSERT_TRUE(ssNameCache::GetInstance()->Store(Path("names"), false));
    // A zstd frame that claims a terabyte of content.
    std::string huge = "\x28\xB5\x2F\xFD\xE0";
    for (int i = 0; i < 8; ++i) huge += char(i == 5 ? 1 : 0);
    huge += std::string(16, '\0');
    Write("huge", huge);
    const struct {
        const char* name;
        std::string data;
    } cases[] = {{"empty", ""}, {"seven", std::string("\x08\0\0\0RVC", 7)}, {"names", ""}, {"damaged", ""}, {"huge", ""},
                 {"missing", ""}, {"gzip garbage", "\x1F\x8B\x08\x00garbage"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        if (!std::filesystem::exists(path) && std::string(c.name) != "missing") Write(c.name, c.data);
        ssConfigList loaded;
        loaded.push_back(std::make_unique<ssBindConfig>());
        EXPECT_FALSE(titlecache_load(path, loaded));
        EXPECT_TRUE(loaded.empty());
    }
}

// A FIFO in a cache's place is refused without waiting for a writer; a
// quit asked for while a cache is read fails the read (plain, zstd and gzip
// alike), as a damaged file does.
TEST_F(TitleCache, AFifoOrAQuitFailsTheLoad) {
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    ssConfigList loaded;
    EXPECT_FALSE(titlecache_load(Path("fifo"), loaded));
    EXPECT_FALSE(ssNameCache::GetInstance()->Load(Path("fifo")));

    // Enough games that the reader checks the quit on the way.
    for (int i = 0; i < 3000; ++i) {
        auto entry = std::make_unique<ssDriverConfig>(false);
        entry->name = "game" + std::to_string(i);
        entries_.push_back(std::move(entry));
    }
    ASSERT_TRUE(titlecache_store(Path("z.cache"), entries_, true));
    ASSERT_TRUE(titlecache_store(Path("t.cache"), entries_, false));
    gzip_copy(Path("t.cache"), Path("g.cache"));
    for (const char* name : {"z.cache", "t.cache", "g.cache"}) {
        SCOPED_TRACE(name);
        for (const int quit_after : {0, 1}) {
            int asked = 0;
            ssConfigList part;
            EXPECT_FALSE(titlecache_load(Path(name), part, [&] { return asked++ >= quit_after; }));
            EXPECT_TRUE(part.empty());
        }
        ssConfigList whole;
        EXPECT_TRUE(titlecache_load(Path(name), whole, [] { return false; }));
        EXPECT_EQ(whole.size(), 3000u);
    }
}

TEST_F(TitleCache, NameCacheRoundTripsAndAFailedLoadEmptiesTheNames) {
    ssNameCache* index = ssNameCache::GetInstance();
    index->Clear();
    index->SetName("sf2", "/roms/SF2.zip");
    index->SetName("", "");
    index->SetName("\x83\x65", "/roms/\x83\x65.7z");
    for (bool compress : {true, false}) {
        SCOPED_TRACE(compress);
        ASSERT_TRUE(index->Store(Path("names"), compress));
        EXPECT_EQ(read_file(Path("names")).substr(compress ? 0 : 4, 4), compress ? "\x28\xB5\x2F\xFD" : "RVCN");
        const auto names = index->Names();
        index->ClearNames();
        index->SetName("sf2", "/elsewhere");
        ASSERT_TRUE(index->Load(Path("names")));
        auto loaded = index->Names();
        auto want = names;
        std::sort(loaded.begin(), loaded.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(loaded, want);
    }
    // A title cache is not a file-name cache.
    FillEntries();
    ASSERT_TRUE(titlecache_store(Path("titles"), entries_, true));
    EXPECT_FALSE(index->Load(Path("titles")));
    EXPECT_EQ(index->NameCount(), 0u);
    index->Clear();
}

// Packed data grow the buffer one chunk at a time with what they unpack to,
// never to a size a zstd frame's header merely declares.
TEST_F(TitleCache, PackedDataGrowTheBufferByDoublingWithWhatTheyHold) {
    std::string data(1000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    Write("plain", data);
    gzip_copy(Path("plain"), Path("gzip"));
    ASSERT_TRUE(cache_write_file(Path("zstd"), reinterpret_cast<const uint8_t*>(data.data()), data.size(), true));
    // 64, 128, ... 1024; gzip's last read behind the 1000 bytes (an empty
    // one) asks for a chunk more, zstd knows its end with the short one.
    const struct {
        const char* name;
        size_t grown;
    } forms[] = {{"gzip", 2048}, {"zstd", 1024}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        ssCacheFile file;
        ASSERT_TRUE(file.Open(Path(form.name), "rb"));
        std::vector<uint8_t> buffer;
        ASSERT_EQ(file.ReadAll(buffer, 64), int64_t(data.size()));
        EXPECT_EQ(std::memcmp(buffer.data(), data.data(), data.size()), 0);
        EXPECT_EQ(buffer.size(), form.grown);
    }
    // A single-segment frame declaring 512 MiB that holds one 16-byte block
    // (last, run of one byte): refused once the block is all it has.
    const std::string lying("\x28\xB5\x2F\xFD\xA0\x00\x00\x00\x20\x83\x00\x00x", 13);
    Write("lying", lying);
    ssCacheFile file;
    ASSERT_TRUE(file.Open(Path("lying"), "rb"));
    std::vector<uint8_t> buffer;
    EXPECT_EQ(file.ReadAll(buffer, 64), -1);
    EXPECT_LE(buffer.size(), 128u);
}

TEST_F(TitleCache, OpenModeSetsLevelTransparencyAndDirection) {
    ssCacheFile file;
    EXPECT_FALSE(file.Open(Path("none"), "rb"));
    ASSERT_TRUE(file.Open(Path("w"), "wbT9x"));
    EXPECT_TRUE(file.transparent());
    EXPECT_EQ(file.level(), 9);
    EXPECT_EQ(file.path(), Path("w"));
    file.Close();
    EXPECT_EQ(file.handle(), nullptr);
}

// The load sequence with both caches on files in the test's folder and a
// data directory of archives.
class CacheLoad : public TitleCache {
protected:
    void SetUp() override {
        TitleCache::SetUp();
        std::filesystem::create_directories(dir_ / "roms");
        for (const char* a : {"one.zip", "two.zip", "spare.zip"}) Write(std::string("roms/") + a, "");
        ssUnZip::SetSearchDirs({Path("roms")});
        list_ = Write("list.xml", Doc("<game><name>First</name><romlist archive=\"one\"/></game>"
                                      "<game><name>Second</name><romlist archive=\"two\"/></game>"
                                      "<game><name>Gone</name><romlist archive=\"absent\"/></game>"));
    }
    void TearDown() override {
        ssUnZip::SetSearchDirs({});
        ssNameCache::GetInstance()->Clear();
        TitleCache::TearDown();
    }
    // One load as the catalogue runs it.
    std::vector<std::string> Run(bool force = false, bool with_paths = true) {
        ssFileCaches caches;
        ssTitleLoadServices services;
        services.caches = &caches;
        ssTitleLoadRequest request;
        request.title_file = list_;
        if (with_paths) {
            request.title_cache_file = Path("titles.cache");
            request.name_cache_file = Path("names.cache");
        }
        request.force = force;
        entries_.clear();
        messages_.clear();
        context_.Reset();
        context_.archive_exists = nullptr;  // the ROM-file index decides
        context_.add_message = [this](const std::string& text) { messages_.push_back(text); };
        titlelist_load(request, entries_, context_, services);
        return Names();
    }
    std::vector<std::string> CachedNames() {
        std::vector<std::string> keys;
        ssNameCache* index = ssNameCache::GetInstance();
        auto saved = index->Names();
        index->ClearNames();
        if (index->Load(Path("names.cache")))
            for (const auto& [key, path] : index->Names()) keys.push_back(key);
        index->ClearNames();
        for (const auto& [key, path] : saved) index->SetName(key, path);
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    std::string list_;
};

TEST_F(CacheLoad, CachesAreWrittenReadAndRewrittenAsTheSequenceDecides) {
    const std::vector<std::string> listed = {"First", "Second"};
    // No paths: nothing is written.
    EXPECT_EQ(Run(false, false), listed);
    EXPECT_FALSE(std::filesystem::exists(Path("titles.cache")));
    EXPECT_FALSE(std::filesystem::exists(Path("names.cache")));

    // First run: the list is read, both caches written, the names pruned to
    // the archives the titles use.
    EXPECT_EQ(Run(), listed);
    EXPECT_EQ(CachedNames(), (std::vector<std::string>{"one", "two"}));

    // Both valid: the list is not read again and the data directory is not
    // scanned.
    Write("list.xml", Doc("<game><name>Changed</name><romlist archive=\"spare\"/></game>"));
    EXPECT_EQ(Run(), listed);
    EXPECT_EQ(messages_, (std::vector<std::string>{"loading " + Path("titles.cache"), "loading " + Path("names.cache")}));

    // Title cache valid, name cache missing: scan, mark and write the pruned
    // names; the title cache stays.
    std::filesystem::remove(Path("names.cache"));
    const auto titles_before = read_file(Path("titles.cache"));
    EXPECT_EQ(Run(), listed);
    EXPECT_EQ(CachedNames(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(read_file(Path("titles.cache")), titles_before);

    // Name cache valid, title cache missing: the new list is read against the
    // cached names (spare is not among them) and a title cache written.
    std::filesystem::remove(Path("titles.cache"));
    EXPECT_EQ(Run(), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::exists(Path("titles.cache")));

    // Forced: the list is read against a fresh scan and both are rewritten.
    EXPECT_EQ(Run(true), std::vector<std::string>{"Changed"});
    EXPECT_EQ(CachedNames(), std::vector<std::string>{"spare"});
    EXPECT_EQ(Run(), std::vector<std::string>{"Changed"});
}

}  // namespace
