// The PC Engine players' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_pcengine(ssDriverRegistry& registry);
