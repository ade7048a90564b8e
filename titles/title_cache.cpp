/*
 * Converts the list of bindings and title entries to one FlatBuffers buffer and back. Storing
 * builds from the inside out: strings first, then the tables and vectors that refer to them, and
 * the root last, because FlatBuffers cannot begin one object inside another. Loading has the whole
 * buffer verified before it follows any offset, then makes new config objects and copies the
 * strings out, so nothing in the list points into the buffer afterwards. File access and
 * compression are left to the cache file functions, and ssFileCaches joins these loads and stores,
 * and those of the file names, to the load sequence's interface.
 */
#include "titles/title_cache.h"

#include <vector>

#include "titles/rom_index/cache_file.h"
#include "titles/rom_index/rom_index.h"
#include "titles/title_cache_generated.h"

namespace fc = mirl::cache;
namespace fb = flatbuffers;

namespace {

// The unpacking step, 8 MiB: compressed data grow the buffer from at least this size, and a quit
// is asked about between two steps.
constexpr size_t kChunk = 0x800000;

// A string field left out of the buffer comes as a null pointer and reads as empty.
std::string text(const fb::String* s) { return s ? s->str() : std::string(); }

fb::Offset<fc::CacheDriver> add_driver(fb::FlatBufferBuilder& b, const std::string& family, const std::string& type) {
    const auto f = b.CreateString(family);
    const auto t = b.CreateString(type);
    return fc::CreateCacheDriver(b, f, t);
}

// Works for any map of option names to values. An empty map gives a vector of length zero, not a
// missing field.
template <class Map>
fb::Offset<fb::Vector<fb::Offset<fc::CacheOption>>> add_options(fb::FlatBufferBuilder& b, const Map& options) {
    std::vector<fb::Offset<fc::CacheOption>> out;
    for (const auto& [name, value] : options) {
        const auto n = b.CreateString(name);
        out.push_back(fc::CreateCacheOption(b, n, value));
    }
    return b.CreateVector(out);
}

// Serves bindings and title entries alike, as both have SetOption. A missing vector leaves the
// target's options as they are.
template <class Target>
void read_options(const fb::Vector<fb::Offset<fc::CacheOption>>* options, Target& target) {
    if (!options) return;
    for (const fc::CacheOption* o : *options)
        if (o) target.SetOption(text(o->name()), o->value());
}

// Both outputs are assigned even without a driver table. titlecache_load relies on this: it reuses
// the same two strings for the alias, which would otherwise keep the driver's values.
void read_driver(const fc::CacheDriver* d, std::string& family, std::string& type) {
    family = d ? text(d->family()) : std::string();
    type = d ? text(d->type()) : std::string();
}

// The root when the buffer is a whole, well-formed title cache.
const fc::TitleCache* verified_root(const std::vector<uint8_t>& buffer, int64_t size) {
    // The root offset and the identifier take up the first eight bytes, so a shorter file is
    // refused before they are read.
    if (size < 8 || !fc::TitleCacheBufferHasIdentifier(buffer.data())) return nullptr;
    // Only the data count is verified, not the spare room behind it in the buffer. The table limit
    // is high because titles, ROMs, options and drivers are all tables of their own.
    fb::Verifier verifier(buffer.data(), size_t(size), 64, 100000000);
    return fc::VerifyTitleCacheBuffer(verifier) ? fc::GetTitleCache(buffer.data()) : nullptr;
}

}  // namespace

// The offsets must be finished objects of this same builder; an offset means nothing in another
// one.
fb::Offset<fc::CacheGame> titlecache_add_game(fb::FlatBufferBuilder& builder, fb::Offset<fb::String> name,
                                              fb::Offset<fb::String> archive, fb::Offset<fc::CacheDriver> driver,
                                              fb::Offset<fc::CacheDriver> alias, fb::Offset<fb::String> xml,
                                              fb::Offset<fb::Vector<fb::Offset<fc::CacheOption>>> options,
                                              fb::Offset<fb::Vector<fb::Offset<fc::CacheRom>>> roms,
                                              fb::Offset<fb::Vector<fb::Offset<fc::CacheTitle>>> titles) {
    return fc::CreateCacheGame(builder, name, archive, driver, alias, xml, options, roms, titles);
}

fb::Offset<fc::CacheRom> titlecache_add_rom(fb::FlatBufferBuilder& builder, uint32_t crc32, fb::Offset<fb::String> file,
                                            int32_t offset, fb::Offset<fb::String> type) {
    return fc::CreateCacheRom(builder, crc32, file, offset, type);
}

// Bindings and title entries go into separate vectors, so their order among each other is lost
// while the order within each kind stays: title A, binding X, title B load again as X, A, B. Nodes
// of any other kind are left out.
bool titlecache_store(const std::string& path, const ssConfigList& entries, bool compress) {
    fb::FlatBufferBuilder b;
    std::vector<fb::Offset<fc::CacheBind>> binds;
    std::vector<fb::Offset<fc::CacheGame>> games;
    for (const auto& node : entries) {
        if (auto* bind = dynamic_cast<const ssBindConfig*>(node.get())) {
            std::vector<fb::Offset<fb::String>> extensions;
            // The strings are collected as offsets first, since the vector may not be open while a
            // string is being made.
            for (int i = 0; i < bind->GetExtensionCount(); ++i) extensions.push_back(b.CreateString(bind->GetExtension(i)));
            const auto ext = b.CreateVector(extensions);
            const auto driver = add_driver(b, bind->GetDriver(), bind->GetDriverType());
            const auto options = add_options(b, bind->GetOptions());
            binds.push_back(fc::CreateCacheBind(b, ext, driver, options));
        } else if (auto* entry = dynamic_cast<const ssDriverConfig*>(node.get())) {
            const auto name = b.CreateString(entry->name);
            const auto archive = b.CreateString(entry->archive);
            const auto driver = add_driver(b, entry->driver, entry->driverType);
            const auto alias = add_driver(b, entry->GetAliasDriver(), entry->GetAliasDriverType());
            const auto xml = b.CreateString(entry->xmlFile);
            const auto options = add_options(b, entry->GetOptions());
            std::vector<fb::Offset<fc::CacheRom>> roms;
            // The ROM tables and their vector must be complete before the game table is made, and
            // the same holds for the titles below.
            for (const ssRomEntry& rom : entry->roms) {
                const auto file = b.CreateString(rom.file);
                const auto type = b.CreateString(rom.type);
                roms.push_back(titlecache_add_rom(b, rom.crc32, file, rom.offset, type));
            }
            const auto rom_vector = b.CreateVector(roms);
            std::vector<fb::Offset<fc::CacheTitle>> titles;
            for (const ssTitleEntry& title : entry->titles) {
                const auto title_name = b.CreateString(title.name);
                titles.push_back(fc::CreateCacheTitle(b, title.code, title_name));
            }
            const auto title_vector = b.CreateVector(titles);
            games.push_back(titlecache_add_game(b, name, archive, driver, alias, xml, options, rom_vector, title_vector));
        }
    }
    // Either vector may be made first: the root finds them by the offsets passed to it, bindings
    // before games.
    const auto game_vector = b.CreateVector(games);
    const auto bind_vector = b.CreateVector(binds);
    fc::FinishTitleCacheBuffer(b, fc::CreateTitleCache(b, bind_vector, game_vector));
    // The pointer belongs to the builder, which therefore has to live until the write is done.
    return cache_write_file(path, b.GetBufferPointer(), b.GetSize(), compress);
}

// Entries are appended, so a caller who wants only the cached list must pass an empty one. On
// failure the list is emptied, including what it held before the call.
bool titlecache_load(const std::string& path, ssConfigList& entries, const std::function<bool()>& quit) {
    std::vector<uint8_t> buffer;
    const int64_t size = cache_read_file(path, buffer, kChunk, quit);
    const fc::TitleCache* root = size < 0 ? nullptr : verified_root(buffer, size);
    if (!root) {
        entries.clear();
        return false;
    }
    if (const auto* binds = root->binds()) {
        for (const fc::CacheBind* cached : *binds) {
            // A null element is skipped, not counted as damage.
            if (!cached) continue;
            auto bind = std::make_unique<ssBindConfig>();
            if (const auto* ext = cached->extensions())
                for (const fb::String* e : *ext) bind->AddExtension(text(e));
            std::string family, type;
            read_driver(cached->driver(), family, type);
            bind->SetDriver(family);
            bind->SetDriverType(type);
            read_options(cached->options(), *bind);
            entries.push_back(std::move(bind));
        }
    }
    if (const auto* games = root->games()) {
        size_t read = 0;
        for (const fc::CacheGame* cached : *games) {
            // Asks about quitting at every 1024th entry, so 3000 entries ask twice, at 1024 and
            // 2048. The count goes up before the null test, so skipped entries count too. The
            // bindings appended above go with the rest when the list is cleared.
            if ((++read & 0x3FF) == 0 && quit && quit()) {
                entries.clear();
                return false;
            }
            if (!cached) continue;
            auto entry = std::make_unique<ssDriverConfig>(false);
            entry->name = text(cached->name());
            entry->SetArchive(text(cached->archive()));
            std::string family, type;
            read_driver(cached->driver(), family, type);
            entry->SetDriver(family);
            entry->SetDriverType(type);
            read_driver(cached->alias(), family, type);
            entry->SetAliasDriver(family);
            entry->SetAliasDriverType(type);
            entry->SetXmlFile(text(cached->xml()));
            read_options(cached->options(), *entry);
            // The values go in as type, offset, crc32, file, a different order from the one
            // titlecache_add_rom takes. Type and file are both strings, so swapping them would
            // still compile.
            if (const auto* roms = cached->roms())
                for (const fc::CacheRom* rom : *roms)
                    if (rom) entry->roms.push_back({text(rom->type()), rom->offset(), rom->crc32(), text(rom->file())});
            if (const auto* titles = cached->titles())
                for (const fc::CacheTitle* title : *titles)
                    if (title) entry->titles.push_back({title->code(), text(title->name())});
            // The entry joins the list only once it is filled, and the list then owns it.
            entries.push_back(std::move(entry));
        }
    }
    return true;
}

// The callback is handed over at the time of the call, so it may be set or changed between loads;
// left empty, it means no quitting.
bool ssFileCaches::LoadTitles(const std::string& path, ssConfigList& entries) {
    return titlecache_load(path, entries, quit_requested);
}

// Storing takes no quit callback, so a store once begun is not broken off by one.
bool ssFileCaches::StoreTitles(const std::string& path, const ssConfigList& entries, bool compress) {
    return titlecache_store(path, entries, compress);
}

// Fills the process-wide index, not an object of the caller's.
bool ssFileCaches::LoadNames(const std::string& path) { return namecache_load(path, quit_requested); }

bool ssFileCaches::StoreNames(const std::string& path, bool compress) { return namecache_store(path, compress); }
