// The title-list reader: turns a title-list XML file ("mirl.xml" by default)
// into title entries and bindings appended, in document order, to an entry
// list. A list can pull in further lists ("childlists"/"list"), read at that
// point into the same entry list, up to eight files deep.
//
// The reader runs libxml2's SAX parser over the file and walks a table of
// states, one per element kind it knows; anything else is skipped together
// with its content. Text is converted to code page 932 as it is read, except
// file names (archive lists, ROM member names, child list paths), which stay
// in this system's code page. Problems are gathered into one text and shown
// once, in a box captioned "mirl:WARNING", when the outermost file is done;
// so are the games left out because none of their archives was found (how
// many, the first few archive names and where archives were looked for).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "titles/driver_config.h"

// What one load of the title library shares between the files it reads.
struct ssTitleListContext {
    static constexpr int kMaxDepth = 8;
    // Titles the ranges of one whole load make at most (2^20).
    static constexpr size_t kMaxRangeTitles = size_t(1) << 20;
    static constexpr const char* kErrorHeader = "Description file load error:\n";

    // Gathered problems, their count and the current nesting depth.
    std::string errors = kErrorHeader;
    int error_count = 0;
    int depth = 0;
    // The files being read, outermost first (a list naming one of them is
    // not read again).
    std::vector<std::string> open_files;
    // Titles the ranges of this load made so far, and whether the bound's
    // warning was given.
    size_t range_titles = 0;
    bool range_titles_warned = false;

    // Games left out because none of their archives was found: how many,
    // and the first archive name of the first few.
    static constexpr size_t kDroppedNamesShown = 5;
    int dropped_games = 0;
    std::vector<std::string> dropped_names;
    // Where the archives were looked for, for the text that says so (set by
    // the load sequence): the data directories and whether their
    // subdirectories were scanned, or the file-name cache the names came
    // from instead (empty when they were scanned).
    std::vector<std::string> search_dirs;
    bool search_recursive = false;
    std::string name_cache_file;

    // Progress lines ("loading <path>"); none when empty.
    std::function<void(const std::string&)> add_message;
    // Whether a game's archive list names a known archive (marking it used);
    // the ROM-file index's archive_list_exists when empty.
    std::function<bool(const std::string&)> archive_exists;
    // Shows the gathered problems; a "mirl:WARNING" message box when empty.
    std::function<void(const std::string&)> show_warning;
    // True once the load is to stop (the player is quitting): the reader
    // stops within a few hundred elements and shows no warning. Never when
    // empty.
    std::function<bool()> quit_requested;
    bool QuitRequested() const { return quit_requested && quit_requested(); }

    // Back to the state before a load.
    void Reset();
};

// The warning's paragraph on the games left out ("3 games were left out:
// ..."); empty when none was.
std::string titlelist_dropped_games_text(const ssTitleListContext& context);

// Reads one title-list file into entries; always true. Nested lists are read
// through the same context.
bool titlelist_parse_file(const std::string& path, ssConfigList& entries, ssTitleListContext& context);

// Reads title-list text held in memory (path names it in messages and in the
// entries' xmlFile). For tests and the fuzzer.
bool titlelist_parse_memory(const std::string& text, const std::string& path, ssConfigList& entries,
                            ssTitleListContext& context);
