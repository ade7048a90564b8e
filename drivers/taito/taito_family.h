// The Taito board drivers' family function for the program's table, and the
// drivers of the "capcom" tag that live with them.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_taito(ssDriverRegistry& registry);
