// Construction of the YMF262 core's shared tables (declared in ymf262.h).
#pragma once

// Builds the level and wave tables on the first call (and the OPL tables
// they come from); later calls return at once. Thread-safe.
void ymf262_init_tables();
