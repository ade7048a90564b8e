// The driver registry: which driver classes play a title's family and
// subtype, and the static description of every subtype for the driver list.
//
// Registration is explicit. Every driver family provides one function that
// registers its factories and records, and the program calls the functions of
// its family table once before start-up (ssRegisterDriverFamilies). A factory
// reached from a table entry is referenced, so linking a driver library as an
// ordinary static library keeps it; the order of the calls inside a family
// function is the order in which factories of one tag are tried, whatever the
// order of static initialisation across files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ssIfDriverConfig;
class ssSoundDriver;

// Returns a new driver for the title when its family and subtype are the
// class's own, else null. The caller owns the driver (the sound task deletes
// it at the next selection), so a factory never hands out a kept instance.
using ssDriverFactory = ssSoundDriver* (*)(ssIfDriverConfig* config);

// A file region a title of the subtype lists ("code", ...).
struct ssDriverRegionSlot {
    const char* name = nullptr;  // null ends the list
    const char* description = nullptr;
    const char* notes[7] = {};
};

// An option the driver reads, with the default it passes.
struct ssDriverOptionSlot {
    const char* name = nullptr;  // null ends the list
    int64_t value = 0;           // a signed 32-bit default
    const char* description = nullptr;
    const char* notes[7] = {};
};

// Static description of one driver subtype. An array of records ends with a
// record whose family is null.
struct ssDriverTypeRecord {
    static constexpr int kMaxTitles = 8;
    static constexpr int kMaxRegions = 8;
    static constexpr int kMaxOptions = 48;

    const char* family = nullptr;
    const char* subtype = nullptr;
    const char* titles[kMaxTitles] = {};
    ssDriverRegionSlot files[kMaxRegions] = {};
    ssDriverOptionSlot options[kMaxOptions] = {};
};

// Byte-wise order, a shorter text before a longer one that begins with it.
struct ssDriverTagLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class ssDriverRegistry {
public:
    using SubtypeMap = std::map<std::string, const ssDriverTypeRecord*, ssDriverTagLess>;
    using RecordTable = std::map<std::string, SubtypeMap, ssDriverTagLess>;

    // The registry, created on first use.
    static ssDriverRegistry& GetInstance();

    // Adds (tag, factory) after every factory already under the tag and files
    // the records of `records` up to the first one with a null family, each
    // under its own family and subtype (a later record replaces an earlier one
    // of the same pair). `records` may be null.
    void Register(const char* tag, ssDriverFactory factory, const ssDriverTypeRecord* records = nullptr);

    // The first driver a factory of the configuration's family (exact,
    // case-sensitive) produces, trying them in registration order; null when
    // none does.
    ssSoundDriver* CreateDriver(ssIfDriverConfig* config) const;

    // The factories under a tag in the order they are tried.
    std::vector<ssDriverFactory> GetFactories(const std::string& tag) const;
    const RecordTable& GetRecords() const { return records_; }
    // The record of a family and subtype, null when none is filed.
    const ssDriverTypeRecord* FindRecord(const std::string& family, const std::string& subtype) const;

    // Writes the record table as "drivers.xml"-style XML with the stylesheet
    // reference "drivers.xsl". False (no file left behind) when it cannot.
    bool WriteDriverList(const std::string& path) const;

    // Empties both tables (tests).
    void Clear();
    // Counts the calls of Clear, so that a registration done once can tell
    // whether the tables it filled are still there.
    uint64_t Generation() const { return generation_; }

private:
    ssDriverRegistry() = default;

    uint64_t generation_ = 0;

    std::multimap<std::string, ssDriverFactory, ssDriverTagLess> factories_;
    RecordTable records_;
};

// One driver family of the program: a name for diagnostics and the function
// that registers its factories and records.
struct ssDriverFamily {
    const char* name;
    void (*register_family)(ssDriverRegistry& registry);
};

// Calls each family function of the table in table order, once per table
// entry. The program passes its own table before start-up.
void ssRegisterDriverFamilies(const ssDriverFamily* table, size_t count,
                              ssDriverRegistry& registry = ssDriverRegistry::GetInstance());
