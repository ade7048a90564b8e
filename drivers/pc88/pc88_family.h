// The PC-8801 drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_pc88(ssDriverRegistry& registry);
