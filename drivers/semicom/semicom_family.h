// The SemiCom and K1 Soft board driver's family function for the program's
// table.
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_semicom(ssDriverRegistry& registry);
