// The ZX Spectrum drivers' family function for the program's table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_zxspectrum(ssDriverRegistry& registry);
