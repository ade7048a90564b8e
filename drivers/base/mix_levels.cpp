/*
 * A level is bounded in steps: its name is tested, the registry supplies the entry's record, and
 * the matching slot of that record, not the title's value, picks the range. A value that had to
 * change leaves a text in a process-wide list. ssBeginMixLevelNotes has to run before a title's
 * options are read and ssTakeMixLevelNotes after, since the first discards whatever is still
 * waiting.
 */
#include "drivers/base/mix_levels.h"

#include <mutex>
#include <set>
#include <utility>

#include "drivers/base/driver_registry.h"
#include "drivers/base/option_defaults.h"
#include "titles/driver_config.h"

namespace {

// Part volumes of the OPN chips (half-decibel levels).
constexpr const char* kPartVolumeNames[] = {"fm_mix",    "ssg_mix",    "rhy_mix",   "rhythm_mix",
                                            "adpcm_mix", "adpcma_mix", "adpcmb_mix"};
// Part volumes above this count as this in every engine.
constexpr int64_t kLoudestPartVolume = 20;

// The mutex covers both containers. Taking the texts leaves the keys in `noted`, so a level read
// again later stays silent until the next ssBeginMixLevelNotes.
struct Notes {
    std::mutex mutex;
    std::set<std::pair<std::string, std::string>> noted;  // (entry's family/subtype, option)
    std::vector<std::string> texts;
};
Notes& notes() {
    static Notes n;
    return n;
}

void note_clamp(const ssIfDriverConfig& entry, const std::string& name, int32_t value, int32_t used,
                const ssMixLevelRange& range) {
    Notes& n = notes();
    std::lock_guard<std::mutex> guard(n.mutex);
    // The insertion is also the duplicate test: it reports false when this entry type and option
    // were noted before.
    if (!n.noted.insert({entry.GetDriver() + "/" + entry.GetDriverType(), name}).second) return;
    n.texts.push_back(ssOptionClampText(name, value, range.min, range.max, used));
}

}  // namespace

bool ssIsMixLevelName(const std::string& name) {
    // Trailing digits are dropped first: "fm_mix2" is cut from 7 characters to 6 and then ends in
    // "_mix".
    size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
    // More than four characters are required, so a bare "_mix" is no level name.
    return end > 4 && name.compare(end - 4, 4, "_mix") == 0;
}

bool ssMixLevelRangeOf(const ssDriverOptionSlot& slot, ssMixLevelRange* range) {
    if (!slot.name || !ssIsMixLevelName(slot.name)) return false;
    bool part = false;
    // The name alone does not settle the scale: "fm_mix" with a record default of 0 gets -192..20,
    // but with a default of 256 it gets 0..32767.
    if (slot.value <= kLoudestPartVolume)
        for (const char* p : kPartVolumeNames) part = part || std::string(slot.name) == p;
    if (range) *range = part ? kHalfDecibelMixRange : kChipMixRange;
    return true;
}

int32_t ssBoundMixLevel(const ssIfDriverConfig& entry, const std::string& name, int32_t value,
                        const ssDriverRegistry* registry) {
    if (!ssIsMixLevelName(name)) return value;
    const ssDriverRegistry& r = registry ? *registry : ssDriverRegistry::GetInstance();
    const ssDriverTypeRecord* record = r.FindRecord(entry.GetDriver(), entry.GetDriverType());
    if (!record) return value;
    for (const ssDriverOptionSlot& slot : record->options) {
        if (!slot.name || name != slot.name) continue;
        ssMixLevelRange range;
        if (!ssMixLevelRangeOf(slot, &range)) return value;
        // In the range 0..32767, 40000 becomes 32767 and -5 becomes 0. A value already inside is
        // unchanged and leaves no note.
        const int32_t used = value < range.min ? range.min : value > range.max ? range.max : value;
        if (used != value) note_clamp(entry, name, value, used, range);
        return used;
    }
    return value;
}

int32_t ssMixLevelOptionFilter(const ssIfDriverConfig& entry, const std::string& name, int32_t value) {
    return ssBoundMixLevel(entry, name, value);
}

void ssBeginMixLevelNotes() {
    Notes& n = notes();
    std::lock_guard<std::mutex> guard(n.mutex);
    n.noted.clear();
    n.texts.clear();
}

std::vector<std::string> ssTakeMixLevelNotes() {
    Notes& n = notes();
    std::lock_guard<std::mutex> guard(n.mutex);
    return std::exchange(n.texts, {});
}
