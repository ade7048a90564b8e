// The SNES players' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_snes(ssDriverRegistry& registry);
