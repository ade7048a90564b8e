// The title cache: the entry list's bindings and title entries in a
// FlatBuffers buffer "RVCT", so that a large title list starts fast; and the
// caches the load sequence uses, on the title and file-name cache files.
#pragma once

#include <flatbuffers/flatbuffers.h>

#include <functional>
#include <string>

#include "titles/driver_config.h"
#include "titles/titlelist_load.h"

namespace mirl::cache {
struct CacheGame;
struct CacheRom;
struct CacheDriver;
struct CacheOption;
struct CacheTitle;
}  // namespace mirl::cache

// Appends the cached bindings, then the cached title entries. A file that
// does not open, is not a title cache or is damaged deletes whatever the
// list held and answers false.
// A quit asked for on the way (quit answers true) is a failed load.
bool titlecache_load(const std::string& path, ssConfigList& entries, const std::function<bool()>& quit = {});
// Writes the bindings and title entries of the list ("wb3" or "wbT").
// False when nothing usable was written.
bool titlecache_store(const std::string& path, const ssConfigList& entries, bool compress);

// One CacheGame from its eight ready-made parts, one CacheRom from its four.
flatbuffers::Offset<mirl::cache::CacheGame> titlecache_add_game(
    flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<flatbuffers::String> name,
    flatbuffers::Offset<flatbuffers::String> archive, flatbuffers::Offset<mirl::cache::CacheDriver> driver,
    flatbuffers::Offset<mirl::cache::CacheDriver> alias, flatbuffers::Offset<flatbuffers::String> xml,
    flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<mirl::cache::CacheOption>>> options,
    flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<mirl::cache::CacheRom>>> roms,
    flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<mirl::cache::CacheTitle>>> titles);
flatbuffers::Offset<mirl::cache::CacheRom> titlecache_add_rom(flatbuffers::FlatBufferBuilder& builder, uint32_t crc32,
                                                             flatbuffers::Offset<flatbuffers::String> file,
                                                             int32_t offset,
                                                             flatbuffers::Offset<flatbuffers::String> type);

// The load sequence's caches on real files: the title cache, and the
// file-name cache of the process-wide ROM-file index (the names not marked
// used since the rebuild are dropped before it is written).
class ssFileCaches final : public ssTitleCaches {
public:
    bool LoadTitles(const std::string& path, ssConfigList& entries) override;
    bool StoreTitles(const std::string& path, const ssConfigList& entries, bool compress) override;
    bool LoadNames(const std::string& path) override;
    bool StoreNames(const std::string& path, bool compress) override;
    // The player is quitting: the reads stop (and fail) at their next check.
    std::function<bool()> quit_requested;
};
