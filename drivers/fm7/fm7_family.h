// The FM-7 drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_fm7(ssDriverRegistry& registry);
