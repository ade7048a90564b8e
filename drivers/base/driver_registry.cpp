/*
 * Register fills two ordered tables: a multimap from tag to factories, and a nested map from
 * family through subtype to record. The family functions reach it through
 * ssRegisterDriverFamilies; afterwards CreateDriver tries a tag's factories and FindRecord answers
 * lookups of a subtype's description. Records are kept by pointer, so an array given to Register
 * must stay alive as long as the table refers to it.
 */
#include "drivers/base/driver_registry.h"

#include <cstring>

#include "titles/driver_config.h"

bool ssDriverTagLess::operator()(const std::string& a, const std::string& b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    // With "FM" and "FM2" the first two bytes tie, c is 0 and the length decides. An empty text
    // skips memcmp and compares by length alone.
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;  // memcmp compares unsigned bytes
    return c < 0 || (c == 0 && a.size() < b.size());
}

ssDriverRegistry& ssDriverRegistry::GetInstance() {
    // Constructed on first use, so a caller never finds it unconstructed.
    static ssDriverRegistry registry;
    return registry;
}

void ssDriverRegistry::Register(const char* tag, ssDriverFactory factory, const ssDriverTypeRecord* records) {
    if (tag && factory) factories_.insert({tag, factory});  // after the equal tags
    if (!records) return;
    for (const ssDriverTypeRecord* r = records; r->family; ++r) {
        // A std::string cannot be built from null, hence the substitute key for a record without a
        // subtype.
        records_[r->family][r->subtype ? r->subtype : ""] = r;
    }
}

ssSoundDriver* ssDriverRegistry::CreateDriver(ssIfDriverConfig* config) const {
    if (!config) return nullptr;
    const auto range = factories_.equal_range(config->GetDriver());
    for (auto it = range.first; it != range.second; ++it) {
        // Null means the factory declined the title, so the next one is asked. Returning at the
        // first driver also keeps a second one from being created without an owner.
        if (ssSoundDriver* driver = it->second(config)) return driver;
    }
    return nullptr;
}

std::vector<ssDriverFactory> ssDriverRegistry::GetFactories(const std::string& tag) const {
    std::vector<ssDriverFactory> out;
    const auto range = factories_.equal_range(tag);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    return out;
}

const ssDriverTypeRecord* ssDriverRegistry::FindRecord(const std::string& family,
                                                       const std::string& subtype) const {
    const auto f = records_.find(family);
    if (f == records_.end()) return nullptr;
    const auto s = f->second.find(subtype);
    return s == f->second.end() ? nullptr : s->second;
}

void ssDriverRegistry::Clear() {
    factories_.clear();
    records_.clear();
    ++generation_;
}

void ssRegisterDriverFamilies(const ssDriverFamily* table, size_t count, ssDriverRegistry& registry) {
    for (size_t i = 0; i < count; ++i) {
        if (table[i].register_family) table[i].register_family(registry);
    }
}
