// The Raizing drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_raizing(ssDriverRegistry& registry);
