#include "drivers/families/driver_families.h"

#include <iterator>
#include <mutex>

#include "drivers/base/driver_registry.h"
#include "drivers/alpha/alpha_family.h"
#include "drivers/atlus/atlus_family.h"
#include "drivers/banpresto/banpresto_family.h"
#include "drivers/capcom/capcom_family.h"
#include "drivers/cave/cave_family.h"
#include "drivers/dataeast/dataeast_family.h"
#include "drivers/excellentsystem/excellentsystem_family.h"
#include "drivers/snes/snes_family.h"

// A new family adds its function here and its library to the DEPS of this
// folder's CMakeLists.txt, e.g.
//   void ssRegisterFamily_alpha(ssDriverRegistry&);   (declared by the family)
//   {"alpha", &ssRegisterFamily_alpha},
// Families are called in table order; a factory registered by an earlier
// family under a shared tag is tried first.
namespace {
const ssDriverFamily kProgramFamilies[] = {
    {"alpha", &ssRegisterFamily_alpha},
    {"atlus", &ssRegisterFamily_atlus},
    {"banpresto", &ssRegisterFamily_banpresto},
    {"capcom", &ssRegisterFamily_capcom},
    {"cave", &ssRegisterFamily_cave},
    {"dataeast", &ssRegisterFamily_dataeast},
    {"excellentsystem", &ssRegisterFamily_excellentsystem},
    {"snes", &ssRegisterFamily_snes},
};
}  // namespace

void ssRegisterProgramDrivers() {
    static std::once_flag once;
    std::call_once(once, [] { ssRegisterDriverFamilies(kProgramFamilies, std::size(kProgramFamilies)); });
}
