// The Face and Wintechno board drivers' family function for the program's
// table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_face(ssDriverRegistry& registry);
