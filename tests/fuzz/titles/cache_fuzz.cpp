// Feeds arbitrary bytes to the title-cache and file-name-cache readers as a
// cache file (plain, zstd or gzip, as the first bytes say).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "titles/rom_index/rom_index.h"
#include "titles/title_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input's file in the temporary directory, removed at exit (the
    // name is never destroyed, so that the exit handler can still read it).
    static const std::string& path = *[] {
        auto* p = new std::string(
            (std::filesystem::temp_directory_path() / ("mirl-cache-fuzz-" + std::to_string(getpid()))).string());
        std::atexit([] { std::remove(path.c_str()); });
        return p;
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    ssConfigList entries;
    size_t total = 0;
    if (titlecache_load(path, entries))
        for (const auto& node : entries) total += node->GetName().size();
    ssNameCache* index = ssNameCache::GetInstance();
    if (index->Load(path)) total += index->NameCount();
    index->Clear();
    return total == static_cast<size_t>(-1);
}
