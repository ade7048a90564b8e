/*
 * Fills the entry list and the file name index in an order that matters: caches first, then a
 * directory scan if the names did not load, then the title list if the titles did not load. The
 * index has to be ready before the parse, which drops games whose archives are not found. A
 * rebuilt name cache is written last, when the archives in use have been marked.
 */
#include "titles/titlelist_load.h"

#include "archive/unzip.h"
#include "titles/rom_index/rom_index.h"

void namecache_rebuild(bool recursive) {
    ssNameCache* index = ssNameCache::GetInstance();
    index->Clear();
    index->ScanDirectories(ssUnZip::GetSearchDirectoryList(), recursive);
}

bool titlelist_load(const ssTitleLoadRequest& request, ssConfigList& entries, ssTitleListContext& context,
                    const ssTitleLoadServices& services) {
    ssTitleCaches* caches = services.caches;
    // Without caches both paths are empty, and every later use of the caches pointer sits behind a
    // test of its path.
    const std::string title_cache = caches ? request.title_cache_file : std::string();
    const std::string name_cache = caches ? request.name_cache_file : std::string();
    auto message = [&](const std::string& text) {
        if (context.add_message) context.add_message(text);
    };

    bool titles_loaded = false;
    bool index_rebuilt = false;
    bool names_loaded = false;
    if (!request.force) {
        if (!title_cache.empty()) {
            message("loading " + title_cache);
            titles_loaded = caches->LoadTitles(title_cache, entries);
            // A cache that failed half-way leaves nothing behind.
            if (!titles_loaded) entries.clear();
        }
        if (!name_cache.empty()) {
            message("loading " + name_cache);
            names_loaded = caches->LoadNames(name_cache);
        }
    }
    // The player quitting: what was read stays unfinished, and no cache is
    // written from it.
    if (context.QuitRequested()) return true;
    if (!names_loaded) {
        message("rebuilding file name cache");
        if (services.rebuild_index) services.rebuild_index(request.recursive);
        else namecache_rebuild(request.recursive);
        // Titles read from the list have their archives checked during the parse. Cached titles
        // skip that, and without this pass StoreNames would drop their files from the new index as
        // unused.
        if (titles_loaded) {
            // Marks the archives that the cached titles use.
            for (const auto& node : entries) {
                if (!node->IsConfig()) continue;
                auto* entry = dynamic_cast<ssDriverConfig*>(node.get());
                if (!entry) continue;
                if (context.archive_exists) context.archive_exists(entry->archive);
                else archive_list_exists(entry->archive);
            }
        }
        index_rebuilt = true;
    }
    if (!titles_loaded && !context.QuitRequested()) {
        // Where the games' archives were looked for, for the warning on the
        // games left out.
        context.search_dirs = ssUnZip::GetSearchDirectoryList();
        context.search_recursive = request.recursive;
        // Left empty after a rescan, which makes the warning name the searched folders instead of
        // the cache.
        context.name_cache_file = names_loaded ? name_cache : std::string();
        titlelist_parse_file(request.title_file, entries, context);
        if (!title_cache.empty() && !context.QuitRequested()) {
            message("storing " + title_cache);
            caches->StoreTitles(title_cache, entries, request.title_cache_compress);
        }
    }
    // Comes after the parse, which looks up the archives of freshly read titles. Names that were
    // loaded from the cache are not written back.
    if (!name_cache.empty() && index_rebuilt && !context.QuitRequested()) {
        message("storing " + name_cache);
        caches->StoreNames(name_cache, request.name_cache_compress);
    }
    return true;
}
