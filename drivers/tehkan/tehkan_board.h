// What the Tehkan board drivers share: the family tag and option reads that
// fall back to the record's default without a configuration.
#pragma once

class ssIfDriverConfig;

inline constexpr const char* kTehkanTag = "tehkan";

int ssTehkanOption(ssIfDriverConfig* config, const char* name, int fallback);
