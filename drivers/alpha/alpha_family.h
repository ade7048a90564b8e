// The Alpha board drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_alpha(ssDriverRegistry& registry);
