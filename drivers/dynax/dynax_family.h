// The Dynax drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_dynax(ssDriverRegistry& registry);
