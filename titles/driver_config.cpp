/*
 * Orders the title tree by name and answers option and driver queries for its leaves. A query on a
 * bound entry is passed on to its binding; otherwise the entry's own map is searched. A stored
 * value then goes through one process-wide filter, which receives the node that holds it, while a
 * caller's default is returned unfiltered. Folder sorting compares names by code page 932
 * characters, whereas option keys are ordered by plain bytes.
 */
#include "titles/driver_config.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "titles/option_filter.h"

namespace {

// Code page 932 lead bytes of double-byte characters.
bool is_cp932_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Next character of s from position i: a double-byte character is one unit.
unsigned next_cp932(const std::string& s, size_t& i, bool fold_case) {
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    // A lead byte that ends the string has no partner and counts as a single character, which
    // keeps i within the string.
    if (is_cp932_lead(c) && i < s.size()) {
        const unsigned char t = static_cast<unsigned char>(s[i++]);
        return (static_cast<unsigned>(c) << 8) | t;
    }
    // Only single bytes are folded. A trail byte can have the value of an ASCII letter: 0x83 0x41
    // must stay 0x8341, since folding it to 0x8361 would make it another character.
    if (fold_case && c >= 'A' && c <= 'Z') return c + ('a' - 'A');
    return c;
}

}  // namespace

int cp932_compare(const std::string& a, const std::string& b, bool fold_case) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned ca = next_cp932(a, i, fold_case);
        const unsigned cb = next_cp932(b, j, fold_case);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // At most one string has characters left here, and it sorts after the one that is its
    // beginning: "ab" comes before "abc".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool ssByteLess::operator()(const std::string& a, const std::string& b) const {
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    return c < 0 || (c == 0 && a.size() < b.size());
}

// ---- ssFolder ---------------------------------------------------------------

ssIfFolder* ssFolder::GetChild(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<size_t>(index)];
}

void ssFolder::Sort(bool case_sensitive) {
    if (children_.size() >= 2) {
        // A leading folder ("- all -") keeps its place.
        auto first = children_.begin();
        if (!(*first)->IsConfig()) ++first;
        // Names are fetched once: GetName returns by value.
        std::vector<std::pair<std::string, ssIfFolder*>> keyed;
        keyed.reserve(static_cast<size_t>(children_.end() - first));
        for (auto it = first; it != children_.end(); ++it) keyed.emplace_back((*it)->GetName(), *it);
        std::stable_sort(keyed.begin(), keyed.end(), [case_sensitive](const auto& x, const auto& y) {
            return cp932_compare(x.first, y.first, !case_sensitive) < 0;
        });
        // keyed holds one item for each slot from first to the end, so writing back fills exactly
        // those slots and the vector never changes size.
        for (auto& k : keyed) *first++ = k.second;
    }
    for (ssIfFolder* child : children_) {
        // The cast relies on every node whose IsConfig is false being an ssFolder. The recursion
        // ends only if no folder contains itself, directly or further down.
        if (!child->IsConfig()) static_cast<ssFolder*>(child)->Sort(case_sensitive);
    }
}

// ---- option filter -------------------------------------------------------------

namespace {
std::atomic<ssOptionFilter> option_filter{nullptr};
}  // namespace

// Returns the filter that was set before, so a caller can put it back later; null turns filtering
// off.
ssOptionFilter ssSetOptionFilter(ssOptionFilter filter) { return option_filter.exchange(filter); }

int32_t ssFilterOption(const ssIfDriverConfig& entry, const std::string& name, int32_t value) {
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // changes the filter in between.
    const ssOptionFilter filter = option_filter.load();
    return filter ? filter(entry, name, value) : value;
}

// ---- ssDriverConfig ---------------------------------------------------------

int32_t ssDriverConfig::GetOption(const std::string& key, int32_t def) const {
    if (bind_) return bind_->GetOption(key, def);
    const auto it = options_.find(key);
    return it == options_.end() ? def : ssFilterOption(*this, key, it->second);
}

// Writes the entry's own map even while it is bound; GetOption does not see the value until the
// entry is unbound.
void ssDriverConfig::SetOption(const std::string& key, int32_t value) { options_[key] = value; }

std::string ssDriverConfig::GetDriver() const { return bind_ ? bind_->GetDriver() : driver; }

std::string ssDriverConfig::GetDriverType() const { return bind_ ? bind_->GetDriverType() : driverType; }

void ssDriverConfig::BindTo(std::shared_ptr<ssIfDriverConfig> bind) {
    // The pointer is taken before the move, which leaves bind empty. With null, driver and
    // driverType keep what the last binding copied into them.
    bind_ = bind.get();
    bind_keep_ = std::move(bind);
    if (bind_) {
        driver = bind_->GetDriver();
        driverType = bind_->GetDriverType();
    }
}

void ssDriverConfig::BindTo(ssIfDriverConfig* bind) {
    // This may free the previous binding, so the one passed in must have an owner other than
    // bind_keep_.
    bind_keep_.reset();
    bind_ = bind;
    if (bind_) {
        driver = bind_->GetDriver();
        driverType = bind_->GetDriverType();
    }
}

// ---- ssBindConfig -----------------------------------------------------------

int32_t ssBindConfig::GetOption(const std::string& key, int32_t def) const {
    const auto it = options_.find(key);
    return it == options_.end() ? def : ssFilterOption(*this, key, it->second);
}

std::string ssBindConfig::GetExtension(int i) const {
    if (i < 0 || i >= static_cast<int>(extensions_.size())) return {};
    return extensions_[static_cast<size_t>(i)];
}
