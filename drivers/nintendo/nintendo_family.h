// The Nintendo console players' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_nintendo(ssDriverRegistry& registry);
