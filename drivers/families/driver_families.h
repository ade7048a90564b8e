// The program's driver families. Each family provides one function that
// registers its factories and records (see drivers/base/driver_registry.h);
// the table in driver_families.cpp lists those functions, and the program
// calls ssRegisterProgramDrivers once before start-up.
#pragma once

// Registers every family of the table, once; later calls do nothing until
// the registry has been cleared (tests), when they register them again.
void ssRegisterProgramDrivers();
