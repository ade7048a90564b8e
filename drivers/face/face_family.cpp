#include "drivers/face/face_family.h"

#include "drivers/face/sandscorpion_driver.h"

// Factories of the "face" and "wintechno" tags.
void ssRegisterFamily_face(ssDriverRegistry& registry) { SandScorpionDriver::Register(registry); }
