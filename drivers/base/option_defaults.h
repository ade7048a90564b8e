// Option values with the defaults the driver-type records list: for the
// driver list, the entry information view and anyone who asks for an option
// without a default of its own. Drivers pass their own defaults to
// ssIfDriverConfig::GetOption and never come here.
#pragma once

#include <cstdint>
#include <string>

class ssIfDriverConfig;
class ssDriverRegistry;

// The default that the record of the entry's driver family and subtype lists
// for `name`; `fallback` when there is no such record or option.
int32_t config_record_default(const ssIfDriverConfig& config, const std::string& name, int32_t fallback,
                              const ssDriverRegistry* registry = nullptr);

// The entry's own value of `name` when it holds one, else the record's default
// (else `fallback`).
int32_t config_option_or_record(const ssIfDriverConfig& config, const std::string& name, int32_t fallback,
                                const ssDriverRegistry* registry = nullptr);

// How every layer says that an option's value lies outside what it can
// take: "Option NAME=V is outside LO..HI", and for a value brought into the
// range "...; USED is used".
std::string ssOptionRangeText(const std::string& name, int64_t value, int64_t low, int64_t high);
std::string ssOptionClampText(const std::string& name, int64_t value, int64_t low, int64_t high, int64_t used);
