// The F2 System board driver's family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_f2system(ssDriverRegistry& registry);
