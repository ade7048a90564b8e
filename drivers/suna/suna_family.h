// The SunA board drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_suna(ssDriverRegistry& registry);
