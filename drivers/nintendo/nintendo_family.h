// The Nintendo family function for the program's table: the NES and Game
// Boy players and the Popeye board.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_nintendo(ssDriverRegistry& registry);
