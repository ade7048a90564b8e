/*
 * An option's value is sought in three places in turn: the title entry, the record of its family
 * and subtype, and the caller's fallback. The two text functions word the range messages, the
 * clamp text being built on the range text so that both read alike.
 */
#include "drivers/base/option_defaults.h"

#include <climits>

#include "drivers/base/driver_registry.h"
#include "titles/driver_config.h"

int32_t config_record_default(const ssIfDriverConfig& config, const std::string& name, int32_t fallback,
                              const ssDriverRegistry* registry) {
    const ssDriverRegistry& reg = registry ? *registry : ssDriverRegistry::GetInstance();
    const ssDriverTypeRecord* record = reg.FindRecord(config.GetDriver(), config.GetDriverType());
    if (!record) return fallback;
    for (const ssDriverOptionSlot& slot : record->options) {
        if (!slot.name) break;
        // The low 32 bits are taken as a signed number, so a slot value of 0xFFFFFFFF comes back
        // as -1.
        if (name == slot.name) return static_cast<int32_t>(static_cast<uint32_t>(slot.value));
    }
    return fallback;
}

int32_t config_option_or_record(const ssIfDriverConfig& config, const std::string& name, int32_t fallback,
                                const ssDriverRegistry* registry) {
    // Two different defaults tell a held value from an absent one.
    const int32_t low = config.GetOption(name, INT32_MIN);
    // After one read, INT32_MIN could be a held value or the default coming back. The second read
    // decides: INT32_MIN again means the entry holds it, INT32_MAX means it holds nothing and the
    // record is asked.
    if (low != INT32_MIN || config.GetOption(name, INT32_MAX) == INT32_MIN) return low;
    return config_record_default(config, name, fallback, registry);
}

std::string ssOptionRangeText(const std::string& name, int64_t value, int64_t low, int64_t high) {
    return "Option " + name + "=" + std::to_string(value) + " is outside " + std::to_string(low) + ".." +
           std::to_string(high);
}

std::string ssOptionClampText(const std::string& name, int64_t value, int64_t low, int64_t high, int64_t used) {
    return ssOptionRangeText(name, value, low, high) + "; " + std::to_string(used) + " is used";
}
