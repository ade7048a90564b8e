// The PC machines' drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_pcmachines(ssDriverRegistry& registry);
