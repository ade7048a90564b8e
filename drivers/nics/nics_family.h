// The Nics board driver's family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_nics(ssDriverRegistry& registry);
