// The Video System drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_videosystem(ssDriverRegistry& registry);
