/*
 * Declares the function that registers the drivers of the Seta-built boards.
 */
#pragma once

class ssDriverRegistry;

void ssRegisterFamily_seta(ssDriverRegistry& registry);
