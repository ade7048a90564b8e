// The East Technology drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_easttechnology(ssDriverRegistry& registry);
