// The bootleg boards' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_bootleg(ssDriverRegistry& registry);
