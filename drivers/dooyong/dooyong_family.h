// The Dooyong drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_dooyong(ssDriverRegistry& registry);
