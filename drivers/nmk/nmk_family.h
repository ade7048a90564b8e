// The NMK drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_nmk(ssDriverRegistry& registry);
