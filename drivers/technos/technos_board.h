// What the Technos board drivers share: the family tag, option reads that
// fall back to the record's default without a configuration, and a chip
// added to the mixer at a mixing level.
#pragma once

class ssIfDriverConfig;
class ssSoundChip;

inline constexpr const char* kTechnosTag = "technos";

int ssTechnosOption(ssIfDriverConfig* config, const char* name, int fallback);
// Output 0 at `level`, then the mixer.
void ssTechnosAddChip(ssSoundChip* chip, int level);
