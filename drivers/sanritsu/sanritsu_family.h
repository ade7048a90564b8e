// The Sanritsu board drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_sanritsu(ssDriverRegistry& registry);
