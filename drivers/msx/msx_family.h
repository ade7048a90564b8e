// The MSX drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_msx(ssDriverRegistry& registry);
