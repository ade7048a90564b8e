/*
 * Fills the driver registry with the factories of the program's driver families.
 * ssRegisterProgramDrivers hands kProgramFamilies to ssRegisterDriverFamilies, and each row's
 * function registers its own drivers, as ssRegisterFamily_face does by calling
 * SandScorpionDriver::Register. The generation number remembered from the last fill tells whether
 * the registry still holds that work, so repeated calls cost little. One mutex covers both the
 * check and the fill.
 */
#include "drivers/families/driver_families.h"

#include <iterator>
#include <mutex>

#include "drivers/base/driver_registry.h"
#include "drivers/alpha/alpha_family.h"
#include "drivers/atari/atari_family.h"
#include "drivers/atlus/atlus_family.h"
#include "drivers/banpresto/banpresto_family.h"
#include "drivers/bootleg/bootleg_family.h"
#include "drivers/capcom/capcom_family.h"
#include "drivers/casio/casio_family.h"
#include "drivers/cave/cave_family.h"
#include "drivers/dataeast/dataeast_family.h"
#include "drivers/deniam/deniam_family.h"
#include "drivers/dooyong/dooyong_family.h"
#include "drivers/dynax/dynax_family.h"
#include "drivers/easttechnology/easttechnology_family.h"
#include "drivers/eighting/eighting_family.h"
#include "drivers/excellentsystem/excellentsystem_family.h"
#include "drivers/f2system/f2system_family.h"
#include "drivers/face/face_family.h"
#include "drivers/fm7/fm7_family.h"
#include "drivers/fuuki/fuuki_family.h"
#include "drivers/hotb/hotb_family.h"
#include "drivers/human/human_family.h"
#include "drivers/irem/irem_family.h"
#include "drivers/jaleco/jaleco_family.h"
#include "drivers/kaneko/kaneko_family.h"
#include "drivers/kiwako/kiwako_family.h"
#include "drivers/konami/konami_family.h"
#include "drivers/kyugo/kyugo_family.h"
#include "drivers/metro/metro_family.h"
#include "drivers/midway/midway_family.h"
#include "drivers/mitchell/mitchell_family.h"
#include "drivers/msx/msx_family.h"
#include "drivers/namco/namco_family.h"
#include "drivers/nichibutsu/nichibutsu_family.h"
#include "drivers/nics/nics_family.h"
#include "drivers/nintendo/nintendo_family.h"
#include "drivers/nmk/nmk_family.h"
#include "drivers/orca/orca_family.h"
#include "drivers/pc88/pc88_family.h"
#include "drivers/pcengine/pcengine_family.h"
#include "drivers/pcmachines/pcmachines_family.h"
#include "drivers/psikyo/psikyo_family.h"
#include "drivers/raizing/raizing_family.h"
#include "drivers/sanritsu/sanritsu_family.h"
#include "drivers/sega/sega_family.h"
#include "drivers/seibu/seibu_family.h"
#include "drivers/semicom/semicom_family.h"
#include "drivers/sesame/sesame_family.h"
#include "drivers/seta/seta_family.h"
#include "drivers/sharp/sharp_family.h"
#include "drivers/sigma/sigma_family.h"
#include "drivers/snes/snes_family.h"
#include "drivers/snk/snk_family.h"
#include "drivers/suna/suna_family.h"
#include "drivers/sunsoft/sunsoft_family.h"
#include "drivers/taito/taito_family.h"
#include "drivers/tatsumi/tatsumi_family.h"
#include "drivers/technos/technos_family.h"
#include "drivers/technosoft/technosoft_family.h"
#include "drivers/tecmo/tecmo_family.h"
#include "drivers/tehkan/tehkan_family.h"
#include "drivers/videosystem/videosystem_family.h"
#include "drivers/toaplan/toaplan_family.h"
#include "drivers/universal/universal_family.h"
#include "drivers/upl/upl_family.h"
#include "drivers/yubis/yubis_family.h"
#include "drivers/yunsung/yunsung_family.h"
#include "drivers/zxspectrum/zxspectrum_family.h"

// A new family adds its function here and its library to the DEPS of this
// folder's CMakeLists.txt, e.g.
//   void ssRegisterFamily_alpha(ssDriverRegistry&);   (declared by the family)
//   {"alpha", &ssRegisterFamily_alpha},
// Families are called in table order; a factory registered by an earlier
// family under a shared tag is tried first.
namespace {
// Each row pairs a name with the address of a function declared by the family's header. The
// address is a direct reference, so a row whose library is not linked stops the build instead of
// leaving titles without a driver. A row is not the same as a tag: the face row registers under
// both "face" and "wintechno". The rows run alphabetically, and moving one can change which driver
// is tried first for a shared tag.
const ssDriverFamily kProgramFamilies[] = {
    {"alpha", &ssRegisterFamily_alpha},
    {"atari", &ssRegisterFamily_atari},
    {"atlus", &ssRegisterFamily_atlus},
    {"banpresto", &ssRegisterFamily_banpresto},
    {"bootleg", &ssRegisterFamily_bootleg},
    {"capcom", &ssRegisterFamily_capcom},
    {"casio", &ssRegisterFamily_casio},
    {"cave", &ssRegisterFamily_cave},
    {"dataeast", &ssRegisterFamily_dataeast},
    {"deniam", &ssRegisterFamily_deniam},
    {"dooyong", &ssRegisterFamily_dooyong},
    {"dynax", &ssRegisterFamily_dynax},
    {"easttechnology", &ssRegisterFamily_easttechnology},
    {"eighting", &ssRegisterFamily_eighting},
    {"excellentsystem", &ssRegisterFamily_excellentsystem},
    {"f2system", &ssRegisterFamily_f2system},
    {"face", &ssRegisterFamily_face},
    {"fm7", &ssRegisterFamily_fm7},
    {"fuuki", &ssRegisterFamily_fuuki},
    {"hotb", &ssRegisterFamily_hotb},
    {"human", &ssRegisterFamily_human},
    {"irem", &ssRegisterFamily_irem},
    {"jaleco", &ssRegisterFamily_jaleco},
    {"kaneko", &ssRegisterFamily_kaneko},
    {"kiwako", &ssRegisterFamily_kiwako},
    {"konami", &ssRegisterFamily_konami},
    {"kyugo", &ssRegisterFamily_kyugo},
    {"metro", &ssRegisterFamily_metro},
    {"midway", &ssRegisterFamily_midway},
    {"mitchell", &ssRegisterFamily_mitchell},
    {"msx", &ssRegisterFamily_msx},
    {"namco", &ssRegisterFamily_namco},
    {"nichibutsu", &ssRegisterFamily_nichibutsu},
    {"nics", &ssRegisterFamily_nics},
    {"nintendo", &ssRegisterFamily_nintendo},
    {"nmk", &ssRegisterFamily_nmk},
    {"orca", &ssRegisterFamily_orca},
    {"pc88", &ssRegisterFamily_pc88},
    {"pcengine", &ssRegisterFamily_pcengine},
    {"pcmachines", &ssRegisterFamily_pcmachines},
    {"psikyo", &ssRegisterFamily_psikyo},
    {"raizing", &ssRegisterFamily_raizing},
    {"sanritsu", &ssRegisterFamily_sanritsu},
    {"sega", &ssRegisterFamily_sega},
    {"seibu", &ssRegisterFamily_seibu},
    {"semicom", &ssRegisterFamily_semicom},
    {"sesame", &ssRegisterFamily_sesame},
    {"seta", &ssRegisterFamily_seta},
    {"sharp", &ssRegisterFamily_sharp},
    {"sigma", &ssRegisterFamily_sigma},
    {"snes", &ssRegisterFamily_snes},
    {"snk", &ssRegisterFamily_snk},
    {"suna", &ssRegisterFamily_suna},
    {"sunsoft", &ssRegisterFamily_sunsoft},
    {"taito", &ssRegisterFamily_taito},
    {"tatsumi", &ssRegisterFamily_tatsumi},
    {"technos", &ssRegisterFamily_technos},
    {"technosoft", &ssRegisterFamily_technosoft},
    {"tecmo", &ssRegisterFamily_tecmo},
    {"tehkan", &ssRegisterFamily_tehkan},
    {"toaplan", &ssRegisterFamily_toaplan},
    {"universal", &ssRegisterFamily_universal},
    {"upl", &ssRegisterFamily_upl},
    {"videosystem", &ssRegisterFamily_videosystem},
    {"yubis", &ssRegisterFamily_yubis},
    {"yunsung", &ssRegisterFamily_yunsung},
    {"zxspectrum", &ssRegisterFamily_zxspectrum},
};
}  // namespace

// Fills the registry on the first call and again when its generation has moved since the last
// fill; other calls return early. The families run while the lock is held, and std::mutex is not
// recursive, so a family function must not call this one.
void ssRegisterProgramDrivers() {
    // A function-local static is initialised once even when threads arrive together, so the lock
    // needs no setup call.
    static std::mutex lock;
    // All bits set stands for "not filled yet": a registry whose generation is, say, 0 differs
    // from it, and the first call runs the table. Read and written only under the lock.
    static uint64_t registered = ~uint64_t{0};  // the registry's generation last filled
    std::lock_guard<std::mutex> guard(lock);
    ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
    // If the last fill left the generation at 70, a call that finds 70 returns here and one that
    // finds 71 fills again.
    if (registry.Generation() == registered) return;
    // The count comes from the array itself, so a new row needs no change here.
    ssRegisterDriverFamilies(kProgramFamilies, std::size(kProgramFamilies), registry);
    // Read again after the fill instead of reusing the value compared above: should the
    // registrations move the generation, the older value would not match and the next call would
    // register everything a second time.
    registered = registry.Generation();
}
