// The Data East board drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_dataeast(ssDriverRegistry& registry);
