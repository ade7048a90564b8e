// The file-name cache: the index's names in a FlatBuffers buffer "RVCN".
#include <flatbuffers/flatbuffers.h>

#include "titles/rom_index/cache_file.h"
#include "titles/rom_index/name_cache_generated.h"
#include "titles/rom_index/rom_index.h"

namespace fc = mirl::cache;

namespace {

constexpr size_t kChunk = 0x100000;

// The buffer's root when it is a whole, well-formed file-name cache.
const fc::NameCacheFile* verified_root(const std::vector<uint8_t>& buffer, int64_t size) {
    // The identifier sits in bytes 4 to 7, after the root offset, so eight bytes must be there
    // before it is looked at. The data count is tested because the buffer may be longer than the
    // data.
    if (size < 8 || !fc::NameCacheFileBufferHasIdentifier(buffer.data())) return nullptr;
    // Nesting may go 64 deep. The table limit is set high because each cached name is a table of
    // its own.
    flatbuffers::Verifier verifier(buffer.data(), size_t(size), 64, 100000000);
    return fc::VerifyNameCacheFileBuffer(verifier) ? fc::GetNameCacheFile(buffer.data()) : nullptr;
}

}  // namespace

// Cached names are merged into those already held, and a cached path replaces the one under the
// same key. The lock is taken anew for each name, so another thread may see the index half loaded.
bool ssNameCache::Load(const std::string& path, const std::function<bool()>& quit) {
    std::vector<uint8_t> buffer;
    const int64_t size = cache_read_file(path, buffer, kChunk, quit);
    const fc::NameCacheFile* root = size < 0 ? nullptr : verified_root(buffer, size);
    if (!root) {
        ClearNames();
        return false;
    }
    if (const auto* entries = root->entries()) {
        for (const fc::CacheName* name : *entries) {
            if (!name) continue;
            SetName(name->key() ? name->key()->str() : std::string(), name->path() ? name->path()->str() : std::string());
        }
    }
    return true;
}

// Both strings of a name are finished before its table is begun, as FlatBuffers does not allow
// nesting. Names gives a copy, so the index is not locked during the file write.
bool ssNameCache::Store(const std::string& path, bool compress) const {
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<fc::CacheName>> names;
    for (const auto& [key, file] : Names()) {
        const auto k = builder.CreateString(key);
        const auto p = builder.CreateString(file);
        names.push_back(fc::CreateCacheName(builder, k, p));
    }
    const auto entries = builder.CreateVector(names);
    fc::FinishNameCacheFileBuffer(builder, fc::CreateNameCacheFile(builder, entries));
    return cache_write_file(path, builder.GetBufferPointer(), builder.GetSize(), compress);
}

bool namecache_load(const std::string& path, const std::function<bool()>& quit) {
    return ssNameCache::GetInstance()->Load(path, quit);
}

// Pruning also forgets the marks: a second call with no Resolve in between would drop the
// remaining names and store an empty cache.
bool namecache_store(const std::string& path, bool compress) {
    ssNameCache* index = ssNameCache::GetInstance();
    index->PruneUnused();
    return index->Store(path, compress);
}
