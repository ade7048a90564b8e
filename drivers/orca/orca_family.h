// The Orca drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_orca(ssDriverRegistry& registry);
