// The Technos board drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_technos(ssDriverRegistry& registry);
