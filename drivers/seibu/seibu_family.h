// The Seibu sound-system drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_seibu(ssDriverRegistry& registry);
