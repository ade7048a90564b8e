// The title library's load sequence: fills the entry list and the ROM-file
// index from the two caches when they are configured and valid, and from the
// title list and a scan of the data directories otherwise; then writes back
// whatever it had to rebuild.
#pragma once

#include <functional>
#include <string>

#include "titles/driver_config.h"
#include "titles/titlelist_reader.h"

// The title cache and the file-name cache. Loads answer false when the cache
// is missing or not valid.
class ssTitleCaches {
public:
    virtual ~ssTitleCaches() = default;
    virtual bool LoadTitles(const std::string& path, ssConfigList& entries) = 0;
    virtual bool StoreTitles(const std::string& path, const ssConfigList& entries, bool compress) = 0;
    // Loads the file-name cache into the ROM-file index.
    virtual bool LoadNames(const std::string& path) = 0;
    // Drops the names not marked used since the rebuild, then writes.
    virtual bool StoreNames(const std::string& path, bool compress) = 0;
};

struct ssTitleLoadRequest {
    std::string title_file = "mirl.xml";
    std::string title_cache_file;  // empty: no title cache
    std::string name_cache_file;   // empty: no file-name cache
    bool force = false;            // ignore both caches
    bool recursive = false;        // the directory scan descends
    bool title_cache_compress = true;
    bool name_cache_compress = true;
};

struct ssTitleLoadServices {
    // The caches; without them both cache paths count as empty.
    ssTitleCaches* caches = nullptr;
    // Clears the ROM-file index and scans the data directories;
    // namecache_rebuild when empty.
    std::function<void(bool recursive)> rebuild_index;
};

// Clears the ROM-file index and scans the process-wide search directories
// (ssUnZip::GetSearchDirs).
void namecache_rebuild(bool recursive);

// Runs the load into entries (which the caller has emptied) with the
// title-list context (which the caller has reset). Always true. When the
// context's quit is asked for, the load stops at its next step and writes
// neither cache.
bool titlelist_load(const ssTitleLoadRequest& request, ssConfigList& entries, ssTitleListContext& context,
                    const ssTitleLoadServices& services = {});
