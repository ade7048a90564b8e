// Every registered driver row against its driver: the program's families
// registered as the player registers them, each row's subtype opened (then
// given code 0 and a short render) with a configuration that records the
// options the driver asks for, and archives that record the file items it
// reads. A title list written from "drivers.xml" works only when the two
// agree: the regions and options a driver reads are the ones its row lists,
// every region a row lists is one the driver reads, and every subtype a
// factory answers has a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "drivers/families/driver_families.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

// Where a row and its driver differ on purpose. Later driver work adds its
// rows here, each with the reason.
enum class Difference {
  // Found by the first test when a region in the row's file slots has no matching member among the
  // archive requests. An example is "alpha"/"68k2": its row lists "pcm", the board never asks for
  // "region_pcm.bin", and the entry in the table below keeps that from being a failure.
  kRegionNotRead,    // the row lists a region the driver does not read
  // The opposite direction: the driver asked for a member whose region is absent from its own row.
  // Such a read can be seen because the entry offers the regions of all rows together, so
  // "seibu"/"raiden" is offered "pcm2" although only other rows list it. A region name that no row
  // lists is never offered and so cannot turn up here.
  kRegionNotListed,  // the driver reads a region the row does not list
  // Found from the names passed to GetOption. There is no kind for the reverse case, because a row
  // may list an option that the driver does not ask for during the check, and the test accepts
  // that without a word.
  kOptionNotListed,  // the driver reads an option the row does not list
  // An exception of this kind excuses the option and not one particular value. For
  // "konami"/"twin16" the row holds 736 for "opm_mix" and Open passes 288; if Open later passed
  // some other number, the same entry would still cover it.
  kDefaultDiffers,   // the driver's default for a listed option is not the row's
  // Used only by the second test, which looks up the subtype words the factories compare against.
  // Here the name field repeats the subtype, or is "*" where a whole family is excused, as for
  // "pc98".
  kNoRow,            // the factory answers a subtype that has no row
  // Used only by the first test, and it turns the expectation round: a row excused this way must
  // give no driver, so the test fails once the row does open. A spelling difference needs a pair
  // of entries: "mymyster" as kRowNotOpened for the row's word, and "mjmyster" as kNoRow for the
  // factory's word.
  kRowNotOpened,     // no factory opens the row (name: the subtype)
};
// One agreed difference, made of a pattern for the family, the subtype and the name, plus a kind
// that has to match exactly. One entry excuses one kind, so a board that differs in two ways needs
// two entries: "taito"/"arkanoid2" has one for the unlisted "codeaddr" and another for the default
// of "stop".
struct Exception {
  // Compared with the registry's family key in the first test and with the tag a factory reports
  // in the second. Only a lone "*" is a wildcard: a pattern such as "pc98*" would be compared
  // letter by letter and match nothing but that very text.
  const char* family;   // "*": any
  // A "*" here covers the subtypes of the family that exist now and those added later, so it suits
  // a difference that comes from code shared by all of them. Where only some boards differ, one
  // entry for each board keeps the check alive for the rest.
  const char* subtype;  // "*": any
  // No wildcard exists for the kind. An entry that excuses an unlisted option does not excuse a
  // wrong default for the same option, so when a row later gains the option, its default is
  // compared afresh.
  Difference kind;
  // What it holds depends on the kind: a region name for the two region kinds, an option name for
  // the two option kinds, and the subtype once more for kNoRow and kRowNotOpened. It takes "*" as
  // well, as in the "taito"/"dual68" entry, which lets every unlisted option of that board pass.
  const char* name;     // the region, option or subtype
  // Not read by either test. It is kept beside the pattern so that whoever changes a row or a
  // driver can judge whether the difference still holds.
  const char* why;
};
// The entries are searched from top to bottom and one match is enough, so their order has no
// effect and overlapping entries do no harm. When an Open or a row changes so that the two agree,
// the matching entry should be removed by hand: apart from kRowNotOpened, an entry that no longer
// applies goes unnoticed and would hide the same difference if it came back.
constexpr Exception kExceptions[] = {
    {"konami", "cryptklr", Difference::kNoRow, "cryptklr",
     "the Crypt Killer board shares the System GX driver without a row of its own in the driver list"},
    {"konami", "twin16", Difference::kOptionNotListed, "pcm_lpf_order",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "twin16", Difference::kOptionNotListed, "pcm_lpf_freq",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "salamander", Difference::kOptionNotListed, "pcm_lpf_order",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "salamander", Difference::kOptionNotListed, "pcm_lpf_freq",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "blkpanther", Difference::kOptionNotListed, "pcm_lpf_order",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "blkpanther", Difference::kOptionNotListed, "pcm_lpf_freq",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "tmnt", Difference::kOptionNotListed, "pcm_lpf_order",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "tmnt", Difference::kOptionNotListed, "pcm_lpf_freq",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "hcrash", Difference::kOptionNotListed, "pcm_lpf_order",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "hcrash", Difference::kOptionNotListed, "pcm_lpf_freq",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "ajax", Difference::kOptionNotListed, "pcm_lpf_order",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "ajax", Difference::kOptionNotListed, "pcm_lpf_freq",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "flakattack", Difference::kOptionNotListed, "pcm_lpf_order",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "flakattack", Difference::kOptionNotListed, "pcm_lpf_freq",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "gradius3", Difference::kOptionNotListed, "pcm_lpf_order",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "gradius3", Difference::kOptionNotListed, "pcm_lpf_freq",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "scontra", Difference::kOptionNotListed, "pcm_lpf_order",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "scontra", Difference::kOptionNotListed, "pcm_lpf_freq",
     "the 007232 low-pass filter options: read by Open of every board with the chip, listed by no row of the board"},
    {"konami", "twin16", Difference::kOptionNotListed, "pcm3_mix",
     "Open reads every level of the Twin16 design whatever chips the board has; the row lists its own chips'"},
    {"konami", "thundercross", Difference::kOptionNotListed, "pcm_mix",
     "Open reads every level of the Twin16 design whatever chips the board has; the row lists its own chips'"},
    {"konami", "thundercross", Difference::kOptionNotListed, "pcm2_mix",
     "Open reads every level of the Twin16 design whatever chips the board has; the row lists its own chips'"},
    {"konami", "thundercross", Difference::kOptionNotListed, "pcm3_mix",
     "Open reads every level of the Twin16 design whatever chips the board has; the row lists its own chips'"},
    {"konami", "salamander", Difference::kOptionNotListed, "pcm3_mix",
     "Open reads every level of the Twin16 design whatever chips the board has; the row lists its own chips'"},
    {"konami", "blkpanther", Difference::kOptionNotListed, "pcm2_mix",
     "Open reads every level of the Twin16 design whatever chips the board has; the row lists its own chips'"},
    {"konami", "blkpanther", Difference::kOptionNotListed, "pcm3_mix",
     "Open reads every level of the Twin16 design whatever chips the board has; the row lists its own chips'"},
    {"konami", "88games", Difference::kOptionNotListed, "pcm3_mix",
     "Open reads every level of the Twin16 design whatever chips the board has; the row lists its own chips'"},
    {"konami", "hcrash", Difference::kOptionNotListed, "pcm3_mix",
     "Open reads every level of the Twin16 design whatever chips the board has; the row lists its own chips'"},
    {"konami", "bladestl", Difference::kOptionNotListed, "fm_mix",
     "Blades of Steel's Open reads the YM2203's FM and SSG part levels, which its row does not list"},
    {"konami", "bladestl", Difference::kOptionNotListed, "ssg_mix",
     "Blades of Steel's Open reads the YM2203's FM and SSG part levels, which its row does not list"},
    {"bootleg", "combatscb", Difference::kRegionNotListed, "pcm",
     "Combat School's Open reads the uPD7759 sample region on both boards; the bootleg has no uPD7759 and its row "
     "lists none"},
    {"bootleg", "combatscb", Difference::kDefaultDiffers, "opn_mix",
     "the Combat School bootleg's Open reads the YM2203 level with 192 while its row lists 256"},
    {"konami", "contra", Difference::kOptionNotListed, "opm_mix",
     "Contra's and Jackal's Open read the YM2151 level (256), which their rows do not list"},
    {"konami", "ddribble", Difference::kOptionNotListed, "opn_mix",
     "Double Dribble's Open reads the YM2203 level (256), which its row does not list"},
    {"konami", "jackal", Difference::kOptionNotListed, "opm_mix",
     "Contra's and Jackal's Open read the YM2151 level (256), which their rows do not list"},
    {"mitchell", "pang", Difference::kDefaultDiffers, "subtype",
     "the list shows game 0 as the choice, but a title without the option runs its program as loaded (-1)"},
    {"konami", "hcastle", Difference::kDefaultDiffers, "opl_mix",
     "the YM3812 boards' Open reads the YM3812 level with 192 while their rows list 80"},
    {"konami", "battlantis", Difference::kDefaultDiffers, "opl_mix",
     "the YM3812 boards' Open reads the YM3812 level with 192 while their rows list 80"},
    {"konami", "twin16", Difference::kDefaultDiffers, "opm_mix",
     "the row lists 736 while Open falls back to 288 when a title sets none"},
    {"konami", "twin16", Difference::kDefaultDiffers, "pcm_mix",
     "the row lists 256 while Open falls back to 128 when a title sets none"},
    {"konami", "twin16", Difference::kDefaultDiffers, "pcm2_mix",
     "the row lists 256 while Open falls back to 128 when a title sets none"},
    {"konami", "bottom9", Difference::kOptionNotListed, "opl_mix",
     "Open reads the YM3812 level on both boards of the class; only the S.P.Y. row, which has the chip, lists it"},
    {"face", "sandscrp", Difference::kOptionNotListed, "fm_mix",
     "Open reads the YM2610 FM level on every board; only the YMF286 boards' rows list it"},
    {"hotb", "sshangha", Difference::kOptionNotListed, "ssg_mix", "read by Open (-3), listed by no row"},
    {"suna", "bestbest", Difference::kOptionNotListed, "init_code",
     "Open sets the latch from it on both boards; only the suna16 row lists it"},
    {"metro", "daitorid", Difference::kOptionNotListed, "code_size",
     "the uPD7810 boards' Open bounds each code file by it (the whole 128 KB region by default); no row lists it"},
    {"metro", "dharma", Difference::kOptionNotListed, "code_size",
     "the uPD7810 boards' Open bounds each code file by it (the whole 128 KB region by default); no row lists it"},
    {"*", "*", Difference::kOptionNotListed, "romeo_ym2151_gain_fm",
     "the real YM2151's gain: a title may override the user's setting, so no row fixes a default"},
    {"*", "*", Difference::kOptionNotListed, "romeo_ym2203_gain_fm",
     "the real YM2203's gain: a title may override the user's setting, so no row fixes a default"},
    {"taito", "f3system", Difference::kDefaultDiffers, "sub_size",
     "the row describes the area as 0x180000; a title that gives no size gets the 512 KB the program window needs"},
    {"athena", "kiwame", Difference::kNoRow, "kiwame",
     "a Seta X1-010 board the factory opens from its board table although no record is registered for it"},
    {"athena", "jjsquawk", Difference::kNoRow, "jjsquawk",
     "a Seta X1-010 board the factory opens from its board table although no record is registered for it"},
    {"jaleco", "tetrisp2", Difference::kOptionNotListed, "pcm",
     "the level's older name, read when a title sets no \"pcm_mix\", so that lists written with it keep their level"},
    {"nichibutsu", "myvision", Difference::kNoRow, "myvision",
     "the My Vision console player registers no row of its own in the driver list"},
    {"nichibutsu", "terracra", Difference::kOptionNotListed, "stop",
     "both Terra Cresta boards take the stop code from the title; only the YM3526 row lists it"},
    {"nichibutsu", "triplew1", Difference::kOptionNotListed, "stop",
     "the Triple Wars board takes a stop code from the title although its row does not list the option"},
    {"semicom", "htchctch", Difference::kNoRow, "htchctch",
     "the Hatch Catch board shares the SemiCom driver without a row of its own in the driver list"},
    {"sesame", "vastar", Difference::kOptionNotListed, "psg_mix",
     "the level's older name, read when a title sets no \"ssg_mix\", so that lists written with it keep their level"},
    {"banpresto", "macrossp", Difference::kNoRow, "macrossp",
     "the Macross Plus board has no rows of its own in the driver list; its factory still answers the type"},
    {"banpresto", "quizmoon", Difference::kNoRow, "quizmoon",
     "the Macross Plus board has no rows of its own in the driver list; its factory still answers the type"},
    {"banpresto", "ultraman", Difference::kDefaultDiffers, "pcm_mix",
     "the row lists 336 while Open reads 256, as the board's description gives them"},
    {"tehkan", "*", Difference::kOptionNotListed, "stop",
     "the Bomb Jack, Pinball Action and Au boards' Open reads a stop code that their rows do not list; only the "
     "Swimmer row lists one"},
    {"seibu", "raiden", Difference::kOptionNotListed, "stop",
     "the Seibu sound-system boards' Open reads the stop code on every board; only the SD Gundam row lists it"},
    {"seibu", "raiden2", Difference::kOptionNotListed, "stop",
     "the Seibu sound-system boards' Open reads the stop code on every board; only the SD Gundam row lists it"},
    {"seibu", "zeroteam", Difference::kOptionNotListed, "stop",
     "the Seibu sound-system boards' Open reads the stop code on every board; only the SD Gundam row lists it"},
    {"banpresto", "godzilla", Difference::kOptionNotListed, "stop",
     "the Seibu sound-system boards' Open reads the stop code on every board; only the SD Gundam row lists it"},
    {"tad", "toki", Difference::kOptionNotListed, "stop",
     "the Seibu sound-system boards' Open reads the stop code on every board; only the SD Gundam row lists it"},
    {"sigma", "sengokmj", Difference::kOptionNotListed, "stop",
     "the Seibu sound-system boards' Open reads the stop code on every board; only the SD Gundam row lists it"},
    {"alpha", "68k2", Difference::kRegionNotRead, "pcm",
     "the Alpha 68K-II row lists the main board's PCM samples, which the sound board never reads"},
    {"alpha", "kyros", Difference::kDefaultDiffers, "dac_mix",
     "the Kyros board's Open sets its DAC to 256 when the title gives no level, though the row lists 320"},
    {"alpha", "sstingry", Difference::kDefaultDiffers, "dac_mix",
     "the Super Stingray board's Open sets its DAC to 256 when the title gives no level, though the row lists 320"},
    {"sigma", "sub", Difference::kDefaultDiffers, "stop",
     "Submarine's stop code is 242 when the title gives none, though the row lists the Akazukin board's 20"},
    {"snk", "vangrd2", Difference::kOptionNotListed, "stop",
     "the Vanguard II board reads a stop code in place of its own; its rows do not list it"},
    {"snk", "marvins", Difference::kOptionNotListed, "stop",
     "the Vanguard II board reads a stop code in place of its own; its rows do not list it"},
    {"snk", "tangramq", Difference::kOptionNotListed, "stop",
     "the Vanguard II board reads a stop code in place of its own; its rows do not list it"},
    {"seibu", "raiden", Difference::kRegionNotListed, "pcm2",
     "the Seibu sound-system boards' Open reads a second PCM region on every board; only Raiden II has the second MSM6295 that plays it"},
    {"seibu", "zeroteam", Difference::kRegionNotListed, "pcm2",
     "the Seibu sound-system boards' Open reads a second PCM region on every board; only Raiden II has the second MSM6295 that plays it"},
    {"banpresto", "godzilla", Difference::kRegionNotListed, "pcm2",
     "the Seibu sound-system boards' Open reads a second PCM region on every board; only Raiden II has the second MSM6295 that plays it"},
    {"banpresto", "sdgndmps", Difference::kRegionNotListed, "pcm2",
     "the Seibu sound-system boards' Open reads a second PCM region on every board; only Raiden II has the second MSM6295 that plays it"},
    {"tad", "toki", Difference::kRegionNotListed, "pcm2",
     "the Seibu sound-system boards' Open reads a second PCM region on every board; only Raiden II has the second MSM6295 that plays it"},
    {"sigma", "sengokmj", Difference::kRegionNotListed, "pcm2",
     "the Seibu sound-system boards' Open reads a second PCM region on every board; only Raiden II has the second MSM6295 that plays it"},
    {"banpresto", "godzilla", Difference::kDefaultDiffers, "pcm_size",
     "the row lists 512 KB while Open sizes the PCM buffer at 0xC0000, the banks the board copies from"},
    {"banpresto", "sdgndmps", Difference::kDefaultDiffers, "pcm_size",
     "the row lists 256 KB while Open sizes the PCM buffer at 512 KB, as the board's description gives them"},
    {"seibu", "deadang", Difference::kOptionNotListed, "stop",
     "the Seibu sound-system boards' Open reads the stop code on every board, with the board's own code as default"},
    {"seibu", "popnrun", Difference::kOptionNotListed, "stop",
     "the Seibu sound-system boards' Open reads the stop code on every board, with the board's own code as default"},
    {"tad", "cabal", Difference::kOptionNotListed, "stop",
     "the Seibu sound-system boards' Open reads the stop code on every board, with the board's own code as default"},
    {"success", "kothello", Difference::kOptionNotListed, "stop",
     "the Seibu sound-system boards' Open reads the stop code on every board, with the board's own code as default"},
    {"taito", "empcity", Difference::kRegionNotRead, "pcm",
     "the Empire City board's MSM5205 plays its area as created: Open reads no sample item, though the row lists one"},
    {"dataeast", "*", Difference::kOptionNotListed, "stop",
     "every Karnov board takes its stop code from `stop` with the board's own default; only the karnov row lists it"},
    {"woodplace", "*", Difference::kOptionNotListed, "stop",
     "every Karnov board takes its stop code from `stop` with the board's own default; only the karnov row lists it"},
    {"dataeast", "shootout", Difference::kDefaultDiffers, "opn_mix",
     "the row lists 256 while Open reads 224, as the board's description gives them"},
    {"woodplace", "thedeep", Difference::kDefaultDiffers, "opn_mix",
     "the row lists 256 while Open reads 224, as the board's description gives them"},
    {"dataeast", "lemmings", Difference::kNoRow, "lemmings",
     "the 6809 boards' factory answers Lemmings, which has no row of its own in the driver list"},
    {"dataeast", "makyosen", Difference::kOptionNotListed, "opl_mix",
     "the row lists the board's YM3526 level as opl2_mix; Open reads it as opl_mix"},
    {"dynax", "ddenlovj", Difference::kOptionNotListed, "psg_mix",
     "the row lists the YMZ284 level as ssg_mix; Open reads it as psg_mix"},
    {"dynax", "quiz365", Difference::kOptionNotListed, "psg_mix",
     "the row lists the YMZ284 level as ssg_mix; Open reads it as psg_mix"},
    {"dynax", "nettoqc", Difference::kOptionNotListed, "psg_mix",
     "the row lists the YMZ284 level as ssg_mix; Open reads it as psg_mix"},
    {"namco", "system2", Difference::kOptionNotListed, "fourtrax",
     "the System 2 row spells the Four Trax switch \"fortrax\"; Open reads \"fourtrax\", on by default"},
    {"namco", "system21", Difference::kOptionNotListed, "fourtrax",
     "the System 2 row spells the Four Trax switch \"fortrax\"; Open reads \"fourtrax\", on by default"},
    {"namco", "system21b", Difference::kOptionNotListed, "fourtrax",
     "the System 2 row spells the Four Trax switch \"fortrax\"; Open reads \"fourtrax\", on by default"},
    {"namco", "wsg63701", Difference::kRegionNotRead, "pcm",
     "the C30's waves live in the program's own memory; the row's wave region is listed but never read"},
    {"dynax", "akamaru", Difference::kOptionNotListed, "psg_mix",
     "the row lists the YMZ284 level as ssg_mix; Open reads it as psg_mix"},
    {"dynax", "mymyster", Difference::kRowNotOpened, "mymyster",
     "the Z80 board's row is filed as \"mymyster\"; titles name it \"mjmyster\", the factory's word"},
    {"dynax", "mjmyster", Difference::kNoRow, "mjmyster",
     "the Z80 board's row is filed as \"mymyster\"; titles name it \"mjmyster\", the factory's word"},
    {"dynax", "mymyuniv", Difference::kRowNotOpened, "mymyuniv",
     "the Z80 board's row is filed as \"mymyuniv\"; titles name it \"mjmyuniv\", the factory's word"},
    {"dynax", "mjmyuniv", Difference::kNoRow, "mjmyuniv",
     "the Z80 board's row is filed as \"mymyuniv\"; titles name it \"mjmyuniv\", the factory's word"},
    {"dynax", "mymyornt", Difference::kRowNotOpened, "mymyornt",
     "the Z80 board's row is filed as \"mymyornt\"; titles name it \"mjmyornt\", the factory's word"},
    {"dynax", "mjmyornt", Difference::kNoRow, "mjmyornt",
     "the Z80 board's row is filed as \"mymyornt\"; titles name it \"mjmyornt\", the factory's word"},
    {"dynax", "mymyorn2", Difference::kRowNotOpened, "mymyorn2",
     "the Z80 board's row is filed as \"mymyorn2\"; titles name it \"mjmyorn2\", the factory's word"},
    {"dynax", "mjmyorn2", Difference::kNoRow, "mjmyorn2",
     "the Z80 board's row is filed as \"mymyorn2\"; titles name it \"mjmyorn2\", the factory's word"},
    {"capcom", "exedexes", Difference::kOptionNotListed, "ay_mix", "the rows list no options; Open reads both levels"},
    {"capcom", "exedexes", Difference::kOptionNotListed, "sn_mix", "the rows list no options; Open reads both levels"},
    {"capcom", "vulgus", Difference::kOptionNotListed, "ay_mix", "the rows list no options; Open reads both levels"},
    {"capcom", "vulgus", Difference::kOptionNotListed, "sn_mix", "the rows list no options; Open reads both levels"},
    {"capcom", "sonson", Difference::kOptionNotListed, "psg_mix", "the row lists no options; Open reads the level"},
    {"capcom", "madgear", Difference::kDefaultDiffers, "opn_mix",
     "the row lists 96 while Open falls back to 128 when a title sets none"},
    {"capcom", "lastduel", Difference::kDefaultDiffers, "opn_mix",
     "the row lists 96 while Open falls back to 128 when a title sets none"},
    {"capcom", "rushcrsh", Difference::kDefaultDiffers, "opn_mix",
     "the row lists 64 while Open falls back to 96 when a title sets none"},
    {"capcom", "blktiger", Difference::kDefaultDiffers, "opn_mix",
     "the row lists 96 while Open falls back to 128 when a title sets none"},
    {"taito", "dual68", Difference::kOptionNotListed, "*",
     "one Open for the four Taito YM2610 systems reads every system's options; the dual-68000 row lists the clock only"},
    {"taito", "bsystem", Difference::kOptionNotListed, "*",
     "one Open for the four Taito YM2610 systems reads every system's options; the B-system row lists none"},
    {"taito", "f2system", Difference::kOptionNotListed, "stereo", "read for every Taito YM2610 system, listed by no row"},
    {"taito", "f2system", Difference::kOptionNotListed, "volume_multiple",
     "read for every Taito YM2610 system, used by the dual-68000 volume ports"},
    {"taito", "xsystem", Difference::kOptionNotListed, "stereo", "read for every Taito YM2610 system, listed by no row"},
    {"taito", "xsystem", Difference::kOptionNotListed, "volume_multiple",
     "read for every Taito YM2610 system, used by the dual-68000 volume ports"},
    {"taito", "masterw", Difference::kOptionNotListed, "pcm_mix",
     "one Open for Violence Fight and Master of Weapon reads the MSM6295 level; only Violence Fight has the chip"},
    {"taito", "tnzs", Difference::kOptionNotListed, "codeaddr",
     "where the sound program polls for the code: a title may move it, no row lists it"},
    {"taito", "chukatai", Difference::kOptionNotListed, "codeaddr",
     "where the sound program polls for the code: a title may move it, no row lists it"},
    {"taito", "kageki", Difference::kOptionNotListed, "codeaddr",
     "where the sound program polls for the code: a title may move it, no row lists it"},
    {"taito", "plumppop", Difference::kOptionNotListed, "codeaddr",
     "where the sound program polls for the code: a title may move it, no row lists it"},
    {"taito", "arkanoid2", Difference::kOptionNotListed, "codeaddr",
     "where the sound program polls for the code: a title may move it, no row lists it"},
    {"taito", "insectx", Difference::kOptionNotListed, "codeaddr",
     "where the sound program polls for the code: a title may move it, no row lists it"},
    {"taito", "arkanoid2", Difference::kDefaultDiffers, "stop",
     "the row lists 0 while this board's own stop code, 2, is the fallback"},
    {"taito", "insectx", Difference::kDefaultDiffers, "stop",
     "the row lists 0 while this board's own stop code, 2, is the fallback"},
    {"sega", "pengo", Difference::kOptionNotListed, "pcm_mix",
     "the board reads the WSG level, 448 by default, though its row lists no options"},
    {"sega", "spcpostn", Difference::kNoRow, "spcpostn",
     "Space Position's row is filed as \"spcpstn\"; the board answers both spellings"},
    {"sega", "bingoc", Difference::kDefaultDiffers, "stop",
     "the row lists 0 while a title without a stop code stops with 0xFF, the board's silence command"},
    {"taito", "kabukiz", Difference::kOptionNotListed, "dac_mix",
     "one Open for both boards reads the DAC level; no row lists it, only Kabuki Z has the DAC"},
    {"taito", "tnzsb", Difference::kOptionNotListed, "dac_mix",
     "one Open for both boards reads the DAC level; no row lists it, only Kabuki Z has the DAC"},
    {"taito", "flipull2", Difference::kDefaultDiffers, "opn_mix",
     "the L-System rows list 128 while Open falls back to 256 when a title sets none"},
    {"taito", "puzznic", Difference::kDefaultDiffers, "opn_mix",
     "the L-System rows list 128 while Open falls back to 256 when a title sets none"},
    {"taito", "palamed", Difference::kDefaultDiffers, "opn_mix",
     "the L-System rows list 128 while Open falls back to 256 when a title sets none"},
    {"taito", "cachat", Difference::kDefaultDiffers, "opn_mix",
     "the L-System rows list 128 while Open falls back to 256 when a title sets none"},
    {"taito", "horshoes", Difference::kDefaultDiffers, "opn_mix",
     "the L-System rows list 128 while Open falls back to 256 when a title sets none"},
    {"hotb", "cubybop", Difference::kDefaultDiffers, "opn_mix",
     "the L-System rows list 128 while Open falls back to 256 when a title sets none"},
    {"hotb", "plgirls", Difference::kDefaultDiffers, "opn_mix",
     "the L-System rows list 128 while Open falls back to 256 when a title sets none"},
    {"hotb", "plgirls2", Difference::kDefaultDiffers, "opn_mix",
     "the L-System rows list 128 while Open falls back to 256 when a title sets none"},
    {"taito", "flipull", Difference::kNoRow, "flipull",
     "Flipull's row says \"flipull2\"; titles that name it \"flipull\" reach the same board"},
    {"taito", "daisenpuu", Difference::kNoRow, "daisenpuu",
     "Daisenpuu's row says \"daisenpu\"; titles that spell it \"daisenpuu\" reach the same board"},
    {"taito", "mmpanic", Difference::kRegionNotRead, "pcm",
     "the main board's sample ROM: the row lists it as the board's notes do, the sound board never reads it"},
    {"taito", "funkyfig", Difference::kRegionNotRead, "pcm",
     "the main board's sample ROM: the row lists it as the board's notes do, the sound board never reads it"},
    {"taito", "tokio", Difference::kOptionNotListed, "opl_mix",
     "one Open for Bubble Bobble and Tokio reads the YM3526 level; only Bubble Bobble has the chip"},
    {"taito", "gladiatr", Difference::kOptionNotListed, "pcm_mix",
     "the level of the MSM5205 that nothing plays: read by Open, listed by no row"},
    {"taito", "daikaiju", Difference::kNoRow, "daikaiju",
     "Daikaijyu shares Riku Kai Kuu's board and factory without a row of its own"},
    {"pcengine", "hes", Difference::kOptionNotListed, "exec_mode", "read by Open, listed by no row"},
    {"nmk", "ddealer", Difference::kRegionNotRead, "pcm",
     "the board's YM2203 plays no samples: the row lists the sample ROM as the board's notes do, Open skips it"},
    {"nmk", "quizpani", Difference::kOptionNotListed, "pcm2_mix",
     "Open reads both chip levels on every board of the family; this board has one chip and its row lists one"},
    {"sega", "other", Difference::kNoRow, "other",
     "board type 0 of the X-Board family (a plain Z80 map, no PCM area) has no row of its own"},
    {"sega", "*", Difference::kOptionNotListed, "dump",
     "the X-Board family's view of the Z80's memory: read by Open, listed by no row"},
    {"sega", "*", Difference::kOptionNotListed, "bootleg",
     "read by Open of every X-Board board type; only the Super Hang On row, where it matters, lists it"},
    {"capcom", "slipstrm", Difference::kOptionNotListed, "code_addr",
     "the System 32 board reads its code addresses on every variant; Slip Stream sets its own after the boot run"},
    {"capcom", "slipstrm", Difference::kOptionNotListed, "enable_addr",
     "the System 32 board reads its code addresses on every variant; Slip Stream sets its own after the boot run"},
    {"capcom", "slipstrm", Difference::kOptionNotListed, "stop",
     "the System 32 board reads its stop code on every variant; Slip Stream sets its own after the boot run"},
    {"sega", "system_multi", Difference::kOptionNotListed, "code_addr",
     "the System 32 board reads its code addresses on every variant; Multi 32 places the code by its high byte"},
    {"sega", "system_multi", Difference::kOptionNotListed, "enable_addr",
     "the System 32 board reads its code addresses on every variant; Multi 32 places the code by its high byte"},
    {"sega", "systemc", Difference::kOptionNotListed, "pcm_mix",
     "the System C and C2 driver reads the sample options on both boards; only the C2 row lists them"},
    {"sega", "systemc", Difference::kOptionNotListed, "pcm_size",
     "the System C and C2 driver reads the sample options on both boards; only the C2 row lists them"},
    {"sega", "systemc2", Difference::kRegionNotRead, "pcm",
     "the System C2 board reads its uPD7759 samples only when the title gives a pcm_size; the row's default is 0"},
    {"sega", "model2", Difference::kOptionNotListed, "pre_cmd",
     "the Model 1 and Model 2 prefix byte ahead of every command: read by Open for the titles that need it, listed by "
     "no row"},
    {"bootleg", "outrun", Difference::kOptionNotListed, "dump",
     "the X-Board family's view of the Z80's memory: read by Open, listed by no row"},
    {"bootleg", "outrun", Difference::kOptionNotListed, "bootleg",
     "read by Open of every X-Board board type; only the Super Hang On row, where it matters, lists it"},
    {"msx", "generic", Difference::kOptionNotListed, "clock_mul", "read by Open, listed by no row of the machine"},
    {"msx", "generic", Difference::kOptionNotListed, "use_dac", "read by Open, listed by no row of the machine"},
    {"msx", "generic", Difference::kOptionNotListed, "dac_mix", "read by Open, listed by no row of the machine"},
    {"pc98vx", "*", Difference::kRegionNotRead, "binary", "a text of the entry, written into memory, not a file"},
    {"pc98vx", "*", Difference::kRegionNotRead, "string", "a text of the entry, written into memory, not a file"},
    {"pc98vx", "*", Difference::kRegionNotRead, "strlist", "a text of the entry, kept for the host ports, not a file"},
    {"pc98vx", "*", Difference::kOptionNotListed, "v30", "a machine option of every PC-98 title, listed by no row"},
    {"pc98vx", "*", Difference::kOptionNotListed, "dummysndrom", "a machine option read for every board"},
    {"pc98vx", "opna", Difference::kDefaultDiffers, "ssg_mix", "the board's default is -18, the row lists -13"},
    {"pc98vx", "asb", Difference::kDefaultDiffers, "ssg_mix", "the board's default is -18, the row lists -13"},
    {"pc98vx", "86chibioto", Difference::kOptionNotListed, "adpcm_mix", "the ADPCM level of the main YM2608"},
    {"pc98vx", "asb", Difference::kOptionNotListed, "use_pcmx8", "read for every main YM2608"},
    {"pc98vx", "otomichan", Difference::kOptionNotListed, "use_pcmx8", "read for every main YM2608"},
    {"pc98vx", "otomix2", Difference::kOptionNotListed, "use_pcmx8", "read for every main YM2608"},
    {"pc98vx", "86+otomix2", Difference::kOptionNotListed, "use_pcmx8", "read for every main YM2608"},
    {"pc98vx", "86", Difference::kRegionNotListed, "adpcm", "ADPCM data is read on every board with the main YM2608"},
    {"pc98vx", "asb", Difference::kRegionNotListed, "adpcm", "ADPCM data is read on every board with the main YM2608"},
    {"pc98vx", "otomichan", Difference::kRegionNotListed, "adpcm", "ADPCM data is read on every board with the main YM2608"},
    {"pc98vx", "otomix2", Difference::kRegionNotListed, "adpcm", "ADPCM data is read on every board with the main YM2608"},
    {"pc98vx", "86+otomix2", Difference::kRegionNotListed, "adpcm",
     "ADPCM data is read on every board with the main YM2608"},
    {"pc98vx", "soundorchestra", Difference::kOptionNotListed, "fm_mix", "the stereo YM2203's FM and SSG parts take the YM2203's levels"},
    {"pc98vx", "soundorchestra", Difference::kOptionNotListed, "ssg_mix", "the stereo YM2203's FM and SSG parts take the YM2203's levels"},
    {"pc98vx", "soundorchestrav", Difference::kOptionNotListed, "fm_mix", "the stereo YM2203's FM and SSG parts take the YM2203's levels"},
    {"pc98vx", "soundorchestrav", Difference::kOptionNotListed, "ssg_mix", "the stereo YM2203's FM and SSG parts take the YM2203's levels"},
    {"pc98vx", "amd98", Difference::kNoRow, "amd98", "the word older title lists use for the AMD-98 row \"amd\", still answered"},
    {"pc98dos", "*", Difference::kRegionNotRead, "binary", "a text of the entry, written into memory, not a file"},
    {"pc98dos", "*", Difference::kRegionNotRead, "string", "a text of the entry, written into memory, not a file"},
    {"pc98dos", "*", Difference::kRegionNotRead, "conin", "a text of the entry, kept as a DOS console-input file"},
    {"pc98dos", "*", Difference::kRegionNotRead, "device", "a command line of the entry for the DOS start-up"},
    {"pc98dos", "*", Difference::kRegionNotRead, "shell", "a command line of the entry for the DOS start-up"},
    {"pc98dos", "*", Difference::kOptionNotListed, "v30", "a machine option of every PC-98 title, listed by no row"},
    {"pc98dos", "*", Difference::kOptionNotListed, "dummysndrom", "a machine option read for every board"},
    {"pc98dos", "*", Difference::kOptionNotListed, "use_pcmx8", "read for every main YM2608; the DOS rows list it nowhere"},
    {"pc98dos", "beep", Difference::kOptionNotListed, "beep_type", "a machine option; the DOS rows list it nowhere"},
    {"pc98dos", "opna", Difference::kDefaultDiffers, "ssg_mix", "the board's default is -18, the row lists -13"},
    {"pc98dos", "86chibioto", Difference::kOptionNotListed, "adpcm_mix", "the ADPCM level of the main YM2608"},
    {"pc98dos", "86+otomix2", Difference::kOptionNotListed, "pcm_mix", "the 86 board's level; the row, unlike \"otomix2\", lists none"},
    {"pc98dos", "soundorchestra", Difference::kOptionNotListed, "fm_mix", "the stereo YM2203's FM and SSG parts take the YM2203's levels"},
    {"pc98dos", "soundorchestra", Difference::kOptionNotListed, "ssg_mix", "the stereo YM2203's FM and SSG parts take the YM2203's levels"},
    {"pc98dos", "soundorchestrav", Difference::kOptionNotListed, "fm_mix", "the stereo YM2203's FM and SSG parts take the YM2203's levels"},
    {"pc98dos", "soundorchestrav", Difference::kOptionNotListed, "ssg_mix", "the stereo YM2203's FM and SSG parts take the YM2203's levels"},
    {"pc98dos", "amd98", Difference::kNoRow, "amd98", "the word older title lists use for the AMD-98 row \"amd\", still answered"},
    {"pc98dos", "amd98opn", Difference::kNoRow, "amd98opn", "the AMD-98 row is filed as \"amd\", the factory's word is \"amd98opn\""},
    {"pc88va", "*", Difference::kRegionNotRead, "binary", "a text of the entry, written into memory, not a file"},
    {"pc88va", "*", Difference::kRegionNotRead, "string", "a text of the entry, written into memory, not a file"},
    {"pc88va", "*", Difference::kRegionNotRead, "strlist", "a text of the entry, kept for the host ports, not a file"},
    {"pc88vados", "*", Difference::kRegionNotRead, "binary", "a text of the entry, written into memory, not a file"},
    {"pc88vados", "*", Difference::kRegionNotRead, "string", "a text of the entry, written into memory, not a file"},
    {"pc88vados", "*", Difference::kRegionNotRead, "conin", "a text of the entry, kept as a DOS console-input file"},
    {"pc88vados", "*", Difference::kRegionNotRead, "device", "a command line of the entry for the DOS start-up"},
    {"pc88vados", "*", Difference::kRegionNotRead, "shell", "a command line of the entry for the DOS start-up"},
    {"pc9821", "*", Difference::kRegionNotRead, "binary", "a text of the entry, written into memory, not a file"},
    {"pc9821", "*", Difference::kRegionNotRead, "string", "a text of the entry, written into memory, not a file"},
    {"pc9821", "*", Difference::kRegionNotRead, "strlist", "a text of the entry, kept for the host ports, not a file"},
    {"pc9821", "*", Difference::kDefaultDiffers, "clockmul", "the rows are the PC-9801VX's (2); the PC-9821 runs at 8 unless a title sets it"},
    {"pc9821", "*", Difference::kOptionNotListed, "dummysndrom", "a machine option read for every board"},
    {"pc9821", "*", Difference::kOptionNotListed, "use_pcmx8", "read for every main YM2608"},
    {"pc9821", "*", Difference::kRegionNotListed, "adpcm", "ADPCM data is read on every board with the main YM2608"},
    {"pc9821", "opna", Difference::kDefaultDiffers, "ssg_mix", "the board's default is -18, the row lists -13"},
    {"pc9821", "asb", Difference::kDefaultDiffers, "ssg_mix", "the board's default is -18, the row lists -13"},
    {"pc9821", "86chibioto", Difference::kOptionNotListed, "adpcm_mix", "the ADPCM level of the main YM2608"},
    {"pc9821dos", "*", Difference::kRegionNotRead, "binary", "a text of the entry, written into memory, not a file"},
    {"pc9821dos", "*", Difference::kRegionNotRead, "string", "a text of the entry, written into memory, not a file"},
    {"pc9821dos", "*", Difference::kRegionNotRead, "conin", "a text of the entry, kept as a DOS console-input file"},
    {"pc9821dos", "*", Difference::kRegionNotRead, "device", "a command line of the entry for the DOS start-up"},
    {"pc9821dos", "*", Difference::kRegionNotRead, "shell", "a command line of the entry for the DOS start-up"},
    {"pc9821dos", "*", Difference::kDefaultDiffers, "clockmul", "the rows are the PC-9801's (2); the PC-9821 runs at 8 unless a title sets it"},
    {"pc9821dos", "*", Difference::kOptionNotListed, "dummysndrom", "a machine option read for every board"},
    {"pc9821dos", "*", Difference::kOptionNotListed, "use_pcmx8", "read for every main YM2608; the DOS rows list it nowhere"},
    {"pc9821dos", "opna", Difference::kDefaultDiffers, "ssg_mix", "the board's default is -18, the row lists -13"},
    {"pc9821dos", "86chibioto", Difference::kOptionNotListed, "adpcm_mix", "the ADPCM level of the main YM2608"},
    {"pc9821dos", "86+otomix2", Difference::kOptionNotListed, "pcm_mix", "the 86 board's level; the row, unlike \"otomix2\", lists none"},
    {"pcat", "*", Difference::kRegionNotRead, "binary", "a text of the entry, written into memory, not a file"},
    {"pcat", "*", Difference::kRegionNotRead, "string", "a text of the entry, written into memory, not a file"},
    {"pcat", "*", Difference::kDefaultDiffers, "wstimer", "the rows list 0; the PC/AT slices at 3 kHz unless a title sets it"},
    {"pcat", "*", Difference::kOptionNotListed, "midiout", "the MPU-401 of every PC/AT title; the rows list no MIDI options"},
    {"pcat", "*", Difference::kOptionNotListed, "midiout_type", "the MPU-401 of every PC/AT title; the rows list no MIDI options"},
    {"pcat", "*", Difference::kOptionNotListed, "midiout_mix", "the MPU-401 of every PC/AT title; the rows list no MIDI options"},
    {"pcatdos", "*", Difference::kRegionNotRead, "binary", "a text of the entry, written into memory, not a file"},
    {"pcatdos", "*", Difference::kRegionNotRead, "string", "a text of the entry, written into memory, not a file"},
    {"pcatdos", "*", Difference::kDefaultDiffers, "wstimer", "the rows list 0; the PC/AT slices at 3 kHz unless a title sets it"},
    {"pcatdos", "*", Difference::kOptionNotListed, "midiout", "the MPU-401 of every PC/AT title; the rows list no MIDI options"},
    {"pcatdos", "*", Difference::kOptionNotListed, "midiout_type", "the MPU-401 of every PC/AT title; the rows list no MIDI options"},
    {"pcatdos", "*", Difference::kOptionNotListed, "midiout_mix", "the MPU-401 of every PC/AT title; the rows list no MIDI options"},
    {"pcat", "*", Difference::kRegionNotRead, "strlist", "a text of the entry, kept for the host ports, not a file"},
    {"pcatdos", "*", Difference::kRegionNotRead, "conin", "a text of the entry, kept as a DOS console-input file"},
    {"pcatdos", "*", Difference::kRegionNotRead, "device", "a command line of the entry for the DOS start-up"},
    {"pcatdos", "*", Difference::kRegionNotRead, "shell", "a command line of the entry for the DOS start-up"},
    {"pc98", "*", Difference::kNoRow, "*", "the plain PC-9801 shares the PC-9801VX's type words and files no rows"},
    {"x68k", "generic", Difference::kRegionNotRead, "x",
     "an \"x\" item's offset is its text, whose 64-byte header lies before it: at offset 0 the header would start "
     "before memory, so the item is refused"},
    {"x68k", "generic", Difference::kDefaultDiffers, "midiout_type",
     "the row lists 2 (MT-32) while Open takes 0 when unset; both answer module number 2"},
    {"x68k", "generic", Difference::kOptionNotListed, "opn3_mix",
     "the MK-MU1O's YMF288 level, read by Open of every subtype; only \"generic\" has a row"},
    {"x68k", "mu1o", Difference::kNoRow, "mu1o", "the MK-MU1O subtype shares the X68000 player's one row"},
    {"x68k", "mnd", Difference::kNoRow, "mnd", "the song-file subtype shares the X68000 player's one row"},
    {"x68k", "mxdrv", Difference::kRegionNotRead, "data",
     "songs are read by Play once the user's \"mxdrv.bin\" has opened; the check has none, so Open fails first"},
    {"msx", "rom", Difference::kNoRow, "rom", "a cartridge kind of the machine, which has the one row \"generic\""},
    {"msx", "konami4", Difference::kNoRow, "konami4", "a cartridge kind of the machine, which has the one row"},
    {"msx", "konami5", Difference::kNoRow, "konami5", "a cartridge kind of the machine, which has the one row"},
    {"msx", "ascii8", Difference::kNoRow, "ascii8", "a cartridge kind of the machine, which has the one row"},
    {"msx", "ascii16", Difference::kNoRow, "ascii16", "a cartridge kind of the machine, which has the one row"},
    {"msx", "*", Difference::kOptionNotListed, "sub_type", "the Konami games' memory layout, listed by no row"},
    {"msx", "konami_psg", Difference::kOptionNotListed, "scc_mix", "read by Open of every Konami row; this one has no SCC"},
    {"msx", "*", Difference::kDefaultDiffers, "irq_adr", "the rows list 24576 while Open takes 0x6422 when unset"},
    {"x1", "*", Difference::kOptionNotListed, "opm_mix", "Open reads every chip's level; a row lists its own chips'"},
    {"x1", "*", Difference::kOptionNotListed, "opm2_mix", "Open reads every chip's level; a row lists its own chips'"},
    {"x1", "*", Difference::kOptionNotListed, "opn_mix", "Open reads every chip's level; a row lists its own chips'"},
    {"x1", "*", Difference::kDefaultDiffers, "psg_mix",
     "the rows list 239, the level with classic_psg 0; with classic_psg at its default 1 Open reads 100"},
    {"fm7", "*", Difference::kOptionNotListed, "fm_mix", "Open reads fm_mix before the rows' opn_mix"},
    {"fm77av", "*", Difference::kOptionNotListed, "fm_mix", "Open reads fm_mix before the rows' opn_mix"},
    {"mucomfm", "*", Difference::kOptionNotListed, "fm_mix", "Open reads fm_mix before the rows' opn_mix"},
    {"fm7", "*", Difference::kOptionNotListed, "opn_mix", "Open reads every chip's level; a row lists its own chips'"},
    {"fm7", "*", Difference::kOptionNotListed, "ssg_mix", "Open reads every chip's level; a row lists its own chips'"},
    {"fm7", "*", Difference::kOptionNotListed, "psg_mix", "Open reads every chip's level; a row lists its own chips'"},
    {"fm77av", "*", Difference::kOptionNotListed, "ssg_mix", "Open reads every chip's level; a row lists its own chips'"},
    {"fm77av", "*", Difference::kOptionNotListed, "psg_mix", "Open reads every chip's level; a row lists its own chips'"},
    {"mucomfm", "*", Difference::kOptionNotListed, "psg_mix", "Open reads every chip's level; a row lists its own chips'"},
    {"fm7", "xanadu", Difference::kRegionNotListed, "bgm", "the Falcom player's file items take BGM data on every form"},
    {"*", "*", Difference::kOptionNotListed, "romeo_ym2608_gain_fm",
     "the real YM2608's gain: a title may override the user's setting, so no row fixes a default"},
    {"*", "*", Difference::kOptionNotListed, "romeo_ym2608_gain_rhythm",
     "the real YM2608's rhythm gain: a title may override the user's setting, so no row fixes a default"},
    {"pc88", "opna", Difference::kOptionNotListed, "opna_type", "the YM2608 engine: the setting unless a title names one"},
    {"pc88", "opn", Difference::kOptionNotListed, "opn_type", "the YM2203 engine: the setting unless a title names one"},
    {"pc88", "8801-11", Difference::kOptionNotListed, "opn_type", "the YM2203 engine: the setting unless a title names one"},
    {"pc80sr", "opn", Difference::kOptionNotListed, "opn_type", "the YM2203 engine: the setting unless a title names one"},
    {"pc88", "opna", Difference::kDefaultDiffers, "ssg_mix", "the row describes -2; Open falls back to -4"},
    {"pc88", "opn", Difference::kDefaultDiffers, "ssg_mix", "the row describes -2; Open falls back to -3"},
    {"pc88", "8801-11", Difference::kDefaultDiffers, "ssg_mix", "the row describes -2; Open falls back to -3"},
    {"pc80sr", "opn", Difference::kDefaultDiffers, "ssg_mix", "the row describes -1; Open falls back to -2"},
    {"pc88", "romancia", Difference::kNoRow, "romancia", "the Falcom player plays it, but no row describes it"},
    {"mucom88", "generic", Difference::kOptionNotListed, "showfm3ex", "read by Open, listed by no row"},
    {"mucom88", "ys", Difference::kNoRow, "ys", "a MUCOM88 form the generic row stands for; no row of its own"},
    {"mucom88", "ys2", Difference::kNoRow, "ys2", "a MUCOM88 form the generic row stands for; no row of its own"},
    {"mucom88", "ys3", Difference::kNoRow, "ys3", "a MUCOM88 form the generic row stands for; no row of its own"},
    {"mucom88", "yk-2opn", Difference::kNoRow, "yk-2opn", "a MUCOM88 form the generic row stands for; no row of its own"},
    {"mucom88", "scheme", Difference::kNoRow, "scheme", "a MUCOM88 form the generic row stands for; no row of its own"},
    {"mucom88", "yk-2disk", Difference::kNoRow, "yk-2disk", "a MUCOM88 form the generic row stands for; no row of its own"},
    {"mucom88", "ed2", Difference::kNoRow, "ed2", "a MUCOM88 form the generic row stands for; no row of its own"},
    {"mucom88", "sorcva", Difference::kNoRow, "sorcva", "a MUCOM88 form the generic row stands for; no row of its own"},
    {"megadrive", "*", Difference::kOptionNotListed, "engine", "Open reads the FM engine, which no row declares"},
    {"megadrive", "god", Difference::kRowNotOpened, "god",
     "a record of the 68000 player, whose table names the game gods; the Z80-only player has no such variant "
     "either, so a title bound to the record gets no driver"},
    {"megadrive", "davidbaske", Difference::kRowNotOpened, "davidbaske",
     "a record of the 68000 player for a subtype its table does not hold (the game plays as robinson); the "
     "Z80-only player has no such variant either, so a title bound to the record gets no driver"},
    {"megadrive", "*", Difference::kOptionNotListed, "topaddr",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "reqaddr",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "subreqaddr",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "data1",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "data2",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "data3",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "data4",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "data5",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "data6",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "data7",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "data8",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "size1",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "size2",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "size3",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "size4",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "size5",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "size6",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "size7",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "size8",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "trigadr",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "trigvalue",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "trigsubadr",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "trigsubval",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "timeradr",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "timervalue",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "reqz80reset",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "*", Difference::kOptionNotListed, "stop",
     "the Z80-only player reads the generic placement and request options for every variant"},
    {"megadrive", "generic_z80", Difference::kDefaultDiffers, "subreqaddr",
     "the record shows 0; Open keeps -1 (no sub request) when the title gives none"},
    {"megadrive", "gouketsuji", Difference::kNoRow, "gouketsuji",
     "a variant of the Z80-only player with a recipe of its own, filed under no record: the factory takes it all "
     "the same"},
    {"megadrive", "insectorx", Difference::kNoRow, "insectorx", "the Z80-only player's variant, whose record is filed as incetorx"},
    {"megadrive", "incetorx", Difference::kRowNotOpened, "incetorx", "the record of the variant the Z80-only player names insectorx"},
    {"megadrive", "gods", Difference::kNoRow, "gods", "a title of the 68000 player whose record is named god"},
    {"megadrive", "fatman", Difference::kNoRow, "fatman", "a title of the 68000 player with no record"},
    {"megadrive", "wrestleb", Difference::kNoRow, "wrestleb", "a title of the 68000 player with no record"},
    {"neogeo", "generic", Difference::kRegionNotRead, "adpcmb",
     "the ADPCM-B memory has the size of \"adpcmb_size\", 0 by default: only a title that sizes it reads the region"},
    {"snk", "ngp", Difference::kNoRow, "ngp",
     "the Neo Geo Pocket player has no type record: its title entries give the files and the option"},
    {"snk", "mechatt", Difference::kRegionNotListed, "adpcmb",
     "the Beast Busters class reads both sample arrays on either board; the Mechanized Attack row lists one"},
    {"videosystem", "turbofrc", Difference::kOptionNotListed, "stop",
     "the Aero Fighters class reads the stop code on every board; only the \"aerofgt\" row lists it"},
    {"tecmo", "vgoalsoc", Difference::kOptionNotListed, "stop",
     "the Aero Fighters class reads the stop code on every board; only the \"aerofgt\" row lists it"},
    {"jaleco", "ginganin", Difference::kDefaultDiffers, "opl_mix",
     "the Ginga Ninkyoden row shows 1664 for both levels; Open reads the FM level with its own default, 2560"},
    {"jaleco", "ginganin", Difference::kDefaultDiffers, "psg_mix",
     "the Ginga Ninkyoden row shows 1664 for both levels; Open reads the PSG level with its own default, 512"},
    {"yubis", "hexaprs", Difference::kRegionNotListed, "pcm",
     "both Hexa President boards read every region of either row; the YM2610 board leaves its PCM memory unused"},
    {"yubis", "hexaprsz", Difference::kRegionNotListed, "adpcma",
     "both Hexa President boards read every region of either row; the YMZ280B board leaves its ADPCM memory unused"},
    {"yubis", "hexaprsz", Difference::kRegionNotListed, "adpcmb",
     "both Hexa President boards read every region of either row; the YMZ280B board leaves its ADPCM memory unused"},
    {"konami", "frogger", Difference::kOptionNotListed, "psg2_mix",
     "the Time Pilot family's Open reads both AY levels on every board; the one-AY rows list only the first"},
    {"konami", "hustler", Difference::kOptionNotListed, "psg2_mix",
     "the Time Pilot family's Open reads both AY levels on every board; the one-AY rows list only the first"},
    {"konami", "locomotn", Difference::kOptionNotListed, "psg2_mix",
     "Loco-Motion has two AYs and reads both levels; its row lists only the first"},
    {"konami", "gx400", Difference::kDefaultDiffers, "bubble_offset",
     "the GX400 row lists 256 while Open copies from offset 0 when a title sets none"},
    {"konami", "gyruss", Difference::kDefaultDiffers, "psg1_mix",
     "the Gyruss row lists 96 for each AY while Open falls back to 80"},
    {"konami", "gyruss", Difference::kDefaultDiffers, "psg2_mix",
     "the Gyruss row lists 96 for each AY while Open falls back to 80"},
    {"konami", "gyruss", Difference::kDefaultDiffers, "psg3_mix",
     "the Gyruss row lists 96 for each AY while Open falls back to 80"},
    {"konami", "gyruss", Difference::kDefaultDiffers, "psg4_mix",
     "the Gyruss row lists 96 for each AY while Open falls back to 80"},
    {"konami", "gyruss", Difference::kDefaultDiffers, "psg5_mix",
     "the Gyruss row lists 96 for each AY while Open falls back to 80"},
    {"konami", "hyperspt", Difference::kDefaultDiffers, "dcsg_mix",
     "Open falls back to the Super Basketball row's levels, the two boards' rows hold each other's"},
    {"konami", "hyperspt", Difference::kDefaultDiffers, "dac_mix",
     "Open falls back to the Super Basketball row's levels, the two boards' rows hold each other's"},
    {"konami", "hyperspt", Difference::kDefaultDiffers, "pcm_mix",
     "Open falls back to the Super Basketball row's levels, the two boards' rows hold each other's"},
    {"konami", "sbasketb", Difference::kDefaultDiffers, "dcsg_mix",
     "Open falls back to the Hyper Sports row's levels, the two boards' rows hold each other's"},
    {"konami", "sbasketb", Difference::kDefaultDiffers, "dac_mix",
     "Open falls back to the Hyper Sports row's levels, the two boards' rows hold each other's"},
    {"konami", "sbasketb", Difference::kDefaultDiffers, "pcm_mix",
     "Open falls back to the Hyper Sports row's levels, the two boards' rows hold each other's"},
    {"kaneko", "*", Difference::kOptionNotListed, "6295freq",
     "the sample rate's older name, read when a title sets no \"msm6295freq\", so that lists written with it keep their rate"},
    {"kaneko", "airbuster", Difference::kRegionNotListed, "pcm2",
     "one Open for the three Kaneko Z80 boards reads both sample regions; Air Buster has one MSM6295 and its row lists one region"},
    {"kaneko", "hvyunit", Difference::kRegionNotListed, "pcm",
     "one Open for the three Kaneko Z80 boards reads both sample regions; Heavy Unit has no MSM6295 and its row lists none"},
    {"kaneko", "hvyunit", Difference::kRegionNotListed, "pcm2",
     "one Open for the three Kaneko Z80 boards reads both sample regions; Heavy Unit has no MSM6295 and its row lists none"},
    {"kaneko", "hvyunit", Difference::kOptionNotListed, "pcm_mix",
     "one Open for the three Kaneko Z80 boards reads the MSM6295 level; Heavy Unit has no MSM6295 and its row lists none"},
    {"kaneko", "galpani3", Difference::kOptionNotListed, "pcm",
     "the level's older name, read when a title sets no \"pcm_mix\", so that lists written with it keep their level"},
    {"tatsumi", "bigfight", Difference::kDefaultDiffers, "pcm_mix",
     "the Big Fight row lists the Round Up 5 defaults; its slower MSM6295 board plays at 136 unless the title sets a level"},
    {"sega", "model3", Difference::kNoRow, "model3",
     "the Model 3 sound board registers no type record: a title reaches it by naming family \"sega\" and subtype "
     "\"model3\", and Open reads pcm_size, pcm1_mix and pcm2_mix with its own defaults"},
};

// The wildcard belongs to the pattern alone: Matches("*", "twin16") and Matches("twin16",
// "twin16") are true, Matches("twin16", "*") is false. Comparison is by whole string and by case.
// The pattern must not be null, since a std::string is built from it.
bool Matches(const char* pattern, const std::string& text) {
  // The pattern is made a std::string first because comparing the bare pointer with "*" would
  // compare addresses and not characters. The second comparison needs no such step, as its left
  // side is a std::string already.
  return std::string(pattern) == "*" || text == pattern;
}
// Answers whether the table excuses one finding. Callers pass the kind and the name they found,
// and ask only after a difference has been seen, with the exception of kRowNotOpened, which is
// asked beforehand because it decides what to expect. For kNoRow and kRowNotOpened the subtype is
// passed twice, to fit how those entries fill their name.
bool Excepted(const std::string& family, const std::string& subtype, Difference kind, const std::string& name) {
  // A linear scan is enough for a test, and all four parts must match within the same entry. For
  // ("sega", "outrun", kOptionNotListed, "dump") the family matches exactly, the subtype through
  // "*", then the kind and name exactly, so the finding is excused. The same call with "bootleg"
  // as the family needs the separate entry for that family.
  for (const Exception& e : kExceptions)
    if (Matches(e.family, family) && Matches(e.subtype, subtype) && kind == e.kind && Matches(e.name, name)) return true;
  // Reaching the end means that no entry covers the difference, and the caller then reports it. A
  // misspelt entry therefore shows up as a failure and not as a silent pass.
  return false;
}

// A title entry that notes every option name a driver asks for.
// A title entry that notes every option name a driver asks for, with the
// defaults it passes.
class RecordingConfig : public ssDriverConfig {
 public:
  // Recording works because the call is virtual: a driver that asks through a pointer or reference
  // to the entry lands here, while a plain ssDriverConfig copied from the entry would answer
  // without leaving a trace. The answer itself is left to the base class, so the driver sees the
  // same value it would get from an ordinary entry.
  int32_t GetOption(const std::string& name, int32_t def) const override {
    // The lock lets options be asked from more than one thread. It is held until the function
    // returns, the base call included, and std::mutex is not recursive, so the base GetOption must
    // not come back into this override or into Asked.
    std::lock_guard<std::mutex> guard(mutex_);
    // Indexing creates the set on the first request for a name, and inserting into a set drops
    // repeats. Asking "stop" with 0, then 0, then 2 leaves {0, 2}, and each of those two values is
    // later compared with the row.
    asked_[name].insert(def);
    // The call is qualified with the class name to reach the base version; an unqualified call
    // would come straight back here and try to take the held mutex again. The test puts no options
    // in its entries, so what a driver passes as its default is what shows its behaviour when a
    // title says nothing.
    return ssDriverConfig::GetOption(name, def);
  }
  // Hands out a copy made under the lock, so the caller can walk it while later requests change
  // the original. The test calls it after the driver has been unloaded, which brings in options
  // asked for while opening, playing and closing alike.
  std::map<std::string, std::set<int32_t>> Asked() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return asked_;
  }

 private:
  // Mutable because GetOption and Asked are const and still have to lock it. It guards asked_ and
  // nothing else.
  mutable std::mutex mutex_;
  // Maps an option name to the distinct defaults passed with it. It is mutable so that the const
  // GetOption can write to it. A name stays here even if the driver makes no use of the answer,
  // which is why the check speaks of options read and not of options that have an effect.
  mutable std::map<std::string, std::set<int32_t>> asked_;
};

// What the archives were asked for while one subtype opened and played.
std::mutex g_members_mutex;
// Shared between the test and NoteMember, which is a free function and has nowhere else to keep
// its findings. The test empties it before each row and reads it after the row's driver is gone,
// both under g_members_mutex. A set suffices because the question is whether a member was asked
// for, not how often.
std::set<std::string> g_members;
// Installed with ssUnZip::SetMemberProbe for the length of one row. It ignores which archive was
// asked, so a name counts whichever archive it was wanted from; the "region_" prefix and ".bin"
// suffix keep the test's members apart from files a driver looks for under its own names.
void NoteMember(const ssUnZip&, const std::string& name) {
  // The same mutex is taken by the test when it clears and reads the set. The test must therefore
  // not hold it while it opens, plays or unloads a driver, or a request arriving from that driver
  // would wait for ever.
  std::lock_guard<std::mutex> guard(g_members_mutex);
  // The name is stored as it arrives, without changing case or path. It is later compared for
  // equality with MemberOf(region), so the two have to be spelled alike for a read to count.
  g_members.insert(name);
}

// The subtypes the factories matched against.
std::map<std::string, std::set<std::string>> g_factory_subtypes;
// Called by the factories through ssBoardSetSubtypeProbe with the list of subtype words they are
// about to compare. Lists reported under the same tag are merged, so a family served by several
// factories ends up with one set. It takes no lock, as the second test calls the factories
// directly from its own thread. The tag becomes a std::string key and must not be null.
void NoteSubtypes(const char* tag, const char* const* subtypes, size_t count) {
  // Null entries are passed over and do not end the list: {"a", null, "b"} with a count of 3 gives
  // "a" and "b". Building a std::string from a null pointer would be undefined. Since the map is
  // indexed only after that test, a tag with an empty list adds no key.
  for (size_t i = 0; i < count; ++i)
    if (subtypes[i]) g_factory_subtypes[tag].insert(subtypes[i]);
}

// The archive's name as a title gives it, without an extension; the test adds ".zip" when it
// writes the file. Both uses have to agree, or no driver would find its members and each listed
// region would be reported as not read.
constexpr const char* kArchive = "recordprobe";
// Gives each region a member name of its own, for example "pcm" becomes "region_pcm.bin" and
// "pcm2" becomes "region_pcm2.bin". This one function is used to write the archive, to fill the
// entry and to look up the recorded names, so the form can be changed here without the three
// drifting apart.
std::string MemberOf(const std::string& region) { return "region_" + region + ".bin"; }

// Collects the regions one row declares. The result serves twice: AllRegions joins these sets to
// decide what to offer, and the check compares a single row's set with what its driver read. A
// region that fills two slots counts once.
std::set<std::string> RowRegions(const ssDriverTypeRecord& row) {
  std::set<std::string> names;
  // A slot without a name is unused. It is skipped and the loop goes on, so a named slot after an
  // empty one is still found, and no string is built from a null pointer.
  for (const ssDriverRegionSlot& slot : row.files)
    if (slot.name) names.insert(slot.name);
  return names;
}
// Gives each option the row declares together with its default, which is the number the driver's
// own default has to equal. If a name stood in two slots, the later slot's value would be kept,
// because the assignment overwrites.
std::map<std::string, int64_t> RowOptions(const ssDriverTypeRecord& row) {
  std::map<std::string, int64_t> defaults;
  // Empty slots are skipped as in RowRegions. The values are held as 64-bit numbers, and the
  // driver's 32-bit defaults are widened with their sign for the comparison: -1 equals a stored -1
  // but not a stored 4294967295.
  for (const ssDriverOptionSlot& slot : row.options)
    if (slot.name) defaults[slot.name] = slot.value;
  return defaults;
}

// Both tests run on this fixture. GoogleTest builds a new one for each test and calls SetUp and
// TearDown around it, so neither test relies on what the other did. State that lives outside the
// fixture, namely the sound task and the two probes, has to be reset by hand in those functions.
struct RecordTruth : ::testing::Test {
  // Owns the settings and the folder in which the probe archive is written. As a member of the
  // fixture it is destroyed after TearDown has run, so the folder outlives the sound task and the
  // drivers that read from it.
  mirl_test::UserSetup user;

  void SetUp() override {
    // Drops a sound task that an earlier test in the same process may have left. The GetInstance
    // call in the test body then comes after the settings below have been put in place.
    ssSoundTask::DestroyInstance();
    // The "data_dir" setting points at the same root under which user.file places the archive,
    // which is how an entry that says only "recordprobe" can be resolved to the written zip.
    // UseAsProfile comes last in the chain, after the values have been set.
    user.Config("data_dir", user.root()).Config("snesapu_dll", SNESAPU_FAKE_PATH).UseAsProfile();
    // Fills the registry on which both tests rest; without it GetRecords would have nothing of the
    // program's families to walk. It runs once for each test, so when both run in one process it
    // is called twice, and registration has to bear being repeated.
    ssRegisterProgramDrivers();
  }
  // Runs even when an ASSERT has ended the test body early, which is the case the two probe resets
  // are here for. On the normal path the tests have taken the probes out themselves and these
  // calls change nothing.
  void TearDown() override {
    // The probes are taken out before the sound task is destroyed, so a request made while it
    // shuts down is not noted, and no probe stays behind for tests that run later in the process.
    ssUnZip::SetMemberProbe(nullptr);
    ssBoardSetSubtypeProbe(nullptr);
    ssSoundTask::DestroyInstance();
  }
  // Every region name any row lists: each subtype is offered all of them,
  // so that a driver that reads one its own row lacks is seen.
  static std::set<std::string> AllRegions() {
    std::set<std::string> names;
    // Reads the registry, so it must be called after ssRegisterProgramDrivers has run in SetUp.
    // The union goes over all families, not just the one under test, because a driver may well ask
    // for a region name known only from another family's rows.
    for (const auto& [family, rows] : ssDriverRegistry::GetInstance().GetRecords())
      for (const auto& [subtype, row] : rows) {
        // Kept in a named variable because the insert below needs begin and end of the same set.
        // Calling RowRegions once for each would hand it iterators from two different temporary
        // sets, which is undefined.
        const std::set<std::string> regions = RowRegions(*row);
        names.insert(regions.begin(), regions.end());
      }
    return names;
  }
};

// Loads one row after another into the single sound task, then compares what was recorded with the
// row. Regions are checked in both directions, options in one: an option that is read must be
// listed and its default must agree, but a listed option that was not asked for passes.
// Disagreements are reported with ADD_FAILURE, which does not stop the test, so one run shows all
// of them.
TEST_F(RecordTruth, EveryRowListsWhatItsDriverReadsAndNothingElse) {
  // Computed once and used for the archive, the entries and the lookup afterwards. As every row's
  // regions are part of this union, a listed region that is missing from the reads was certainly
  // offered and simply not asked for.
  const std::set<std::string> regions = AllRegions();
  // An empty set would mean an archive without members and entries without files, and the region
  // comparisons would then pass with nothing to compare. The fatal form stops before that can look
  // like a success.
  ASSERT_FALSE(regions.empty());
  // One member per region: zeros, which every processor runs as something
  // harmless, and long enough for any header a driver looks for.
  std::vector<ZipMember> members;
  // The size, 0x4000, is 16,384 bytes. The length is given explicitly, since a string made from a
  // literal would end at the first zero. Contents are the same for all members, so the name alone
  // tells which region was asked for.
  for (const std::string& region : regions) members.push_back({MemberOf(region), std::string(0x4000, '\0')});
  // The archive has to exist before the first row is opened, and one file serves all rows. Failing
  // to write it is fatal, because each listed region would otherwise be reported as unread and
  // bury the real cause. The std::string around kArchive is needed for the +, as two character
  // pointers cannot be added.
  ASSERT_TRUE(write_zip(user.file(std::string(kArchive) + ".zip"), members));

  // The same task is used for every row, as in the running program where one driver replaces
  // another. Each iteration must therefore leave it empty, or the next row would start with the
  // previous driver and its entry still attached.
  ssSoundTask& task = ssSoundTask::GetInstance();
  // Counts the rows that reach the comparison. Rows excused by kRowNotOpened are left out; a row
  // that fails to open without an excuse is still counted, as its failure has been reported by
  // then.
  int rows_checked = 0;
  for (const auto& [family, rows] : ssDriverRegistry::GetInstance().GetRecords()) {
    for (const auto& [subtype, row] : rows) {
      // Adds the family and subtype to any failure raised until the end of this iteration. The
      // EXPECT lines below do not name the row in their own messages and would be hard to place
      // without it.
      SCOPED_TRACE(family + "/" + subtype);
      // A new entry for each row starts with no recorded options, so nothing asked for by one
      // driver is charged to the next. It lives only for this iteration while the task and the
      // driver receive pointers to it, which is why the driver has to be dropped before the
      // closing brace.
      RecordingConfig entry;
      // The family and the subtype together decide which factory takes the entry. They are the
      // registry's own keys, so the test asks for each driver by the words its row is filed under
      // and notices when a factory knows the board by another word.
      entry.driver = family;
      entry.driverType = subtype;
      entry.archive = kArchive;
      entry.name = subtype;
      // One file item for each known region, whether or not this row lists it. The numbers are 0
      // for all of them, and that has one visible effect: an "x" item of "x68k"/"generic" is
      // refused at offset 0, as its header would lie before memory, and is therefore excused in
      // the table.
      for (const std::string& region : regions) entry.roms.push_back({region, 0, 0, MemberOf(region)});
      {
        // The inner block ends the lock before anything is opened. Were the guard to live until
        // the end of the iteration, NoteMember would try to take the same mutex during
        // ChangeDriver and the test would hang.
        std::lock_guard<std::mutex> guard(g_members_mutex);
        g_members.clear();
      }
      // Set after the clearing and before the driver is created, because files are read while it
      // opens. Everything recorded from here until the probe is taken out belongs to this row.
      ssUnZip::SetMemberProbe(&NoteMember);
      // The driver is not created here but by the callable, when the task calls it. It captures
      // the entry by reference, and the same entry is passed as the second argument, so both the
      // factory and the task work with the recording object and not with a copy of it.
      task.ChangeDriver([&entry] { return ssDriverRegistry::GetInstance().CreateDriver(&entry); }, &entry);
      // The subtype stands in for the name as well, since entries of this kind repeat it there.
      // The answer is needed before the outcome is judged: the same missing driver is right for
      // "megadrive"/"god" and a failure for a row without the excuse.
      const bool unopened = Excepted(family, subtype, Difference::kRowNotOpened, subtype);
      if (unopened) {
        // Checks the excuse itself. If a factory learns the row's spelling, this fails and asks
        // for the entry to be deleted; once it is gone, the row goes through the full comparison
        // like the others.
        EXPECT_EQ(task.GetDriver(), nullptr) << "the row now opens: its exception can go";
        // Needed although no driver is expected. If the expectation above has failed, a driver is
        // loaded and holds a pointer to the entry, which is about to be destroyed at the continue
        // below.
        task.ChangeDriver(nullptr, nullptr);
        ssUnZip::SetMemberProbe(nullptr);
        // Without a driver there are no reads to compare, and each region in the row would be
        // reported as unread. Since this jumps over the clean-up further down, the task and the
        // probe have been reset just above.
        continue;
      }
      // Only the driver's existence is required here, not that its Open succeeded. The check does
      // not stop the test, so a row that no factory takes also gets a report for each listed
      // region that it has no excuse for, and the loop then goes on to the next row.
      EXPECT_NE(task.GetDriver(), nullptr) << "no factory opens the row";
      // A driver can exist without being ready. The X68000 "mxdrv" row is such a case: Open fails
      // because the user's "mxdrv.bin" is absent, so Play is left out and its "data" region is
      // excused in the table. What such a driver asked for before it failed is still compared.
      if (ssSoundDriver* driver = task.GetReadyDriver()) {
        // Some drivers read files or options only when a song is started, so opening alone would
        // miss them. Code 0 is given to every driver alike, whatever it means there.
        driver->Play(0);
        // Taken after Play and held only for the render. The guard ends with this block, so the
        // lock is free again by the time ChangeDriver takes the driver away.
        std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
        // Lets the started driver run for a moment, so that a member or option it asks for only
        // while producing sound is recorded as well. The sound itself is not looked at.
        task.Generate(2048);
      }
      // Takes the driver out while the entry it was given still exists. It also comes before the
      // comparison, so the recorded sets are complete and no longer growing when they are read.
      task.ChangeDriver(nullptr, nullptr);
      // Follows the unloading, so a member asked for while the driver closes is still noted for
      // this row. The next row installs the probe again.
      ssUnZip::SetMemberProbe(nullptr);
      ++rows_checked;

      std::set<std::string> read;
      {
        std::lock_guard<std::mutex> guard(g_members_mutex);
        // Goes from regions to member names and not the other way, which spares taking the names
        // apart and drops requests for anything else, such as a program file a driver wants from
        // the user. With "region_pcm.bin" recorded, "pcm" enters the set; a recorded "mxdrv.bin"
        // matches no region and is ignored.
        for (const std::string& region : regions)
          if (g_members.count(MemberOf(region))) read.insert(region);
      }
      // The row's own regions, a subset of what was offered. The two loops that follow take the
      // difference in each direction, so equal sets pass without the exception table being
      // consulted.
      const std::set<std::string> listed = RowRegions(*row);
      // Regions read but not listed. For "tad"/"toki" the driver asks for "pcm2", which the row
      // lacks, and the kRegionNotListed entry lets it pass. Left unreported, a title list written
      // from the rows would lack a file that the driver looks for.
      for (const std::string& region : read)
        if (!listed.count(region) && !Excepted(family, subtype, Difference::kRegionNotListed, region))
          ADD_FAILURE() << family << "/" << subtype << ": the driver reads region \"" << region << "\", which its row does not list";
      // Regions listed but not read. A title list that follows the row would name a file that has
      // no effect. In this check "read" means asked for by name from an archive, so a region whose
      // text goes straight into memory, such as "binary" of the PC-98 rows, needs an exception.
      for (const std::string& region : listed)
        if (!read.count(region) && !Excepted(family, subtype, Difference::kRegionNotRead, region))
          ADD_FAILURE() << family << "/" << subtype << ": the row lists region \"" << region << "\", which its driver does not read";
      const std::map<std::string, int64_t> options = RowOptions(*row);
      // Walks a copy of the recorded requests, which lives until the loop ends because the range
      // itself is that temporary. The loop starts from what the driver asked, so options found
      // only in the row are never visited and cannot fail.
      for (const auto& [option, defaults] : entry.Asked()) {
        // Uses find because the map is const and because a missing name must stay distinct from a
        // name whose default is 0. Indexing would have made the two look the same.
        const auto listed_option = options.find(option);
        if (listed_option == options.end()) {
          // For example "capcom"/"sonson" asks for "psg_mix" while its row has no options at all,
          // and the table excuses it. Without an entry the failure names the option, which then
          // has to be added to the row or explained in the table.
          if (!Excepted(family, subtype, Difference::kOptionNotListed, option))
            ADD_FAILURE() << family << "/" << subtype << ": the driver reads option \"" << option
                          << "\", which its row does not list";
          // An unlisted option has no default to compare, and the iterator is at the end of the
          // map, so going on would dereference it. This applies to excused and reported options
          // alike.
          continue;
        }
        // A driver may ask for one option with different defaults in different places, and each
        // has to equal the row's value. With {128} recorded for "opn_mix" of "capcom"/"blktiger"
        // and 96 in the row, the two differ and the table is consulted. If both 96 and 128 had
        // been recorded, only 128 would count as a difference.
        for (int32_t def : defaults)
          if (def != listed_option->second && !Excepted(family, subtype, Difference::kDefaultDiffers, option))
            ADD_FAILURE() << family << "/" << subtype << ": the driver reads option \"" << option << "\" with "
                          << def << ", its row lists " << listed_option->second;
      }
    }
  }
  // Guards against a run that passes because the registry was nearly empty; at least 31 rows must
  // have gone through the comparison. It is a lower bound and does not need changing when rows are
  // added.
  EXPECT_GT(rows_checked, 30);
}

// Learns the factories' vocabulary without opening any board: each factory is called with a
// subtype it cannot have, and the probe notes the words it compared. Those words are then looked
// up in the records. The first test goes from rows to drivers and could not see a subtype that
// lacks a row, so the two tests cover opposite directions.
TEST_F(RecordTruth, EverySubtypeAFactoryAnswersHasARow) {
  ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
  // The map is global and would keep its words if the test ran again in the same process. It is
  // cleared before the probe is set, so that nothing from an earlier pass is mixed in.
  g_factory_subtypes.clear();
  // Has to be in place before the first factory is called, since the words are reported during the
  // call itself. A factory that compares its subtypes without reporting them leaves nothing to
  // check here.
  ssBoardSetSubtypeProbe(&NoteSubtypes);
  for (const auto& [family, rows] : registry.GetRecords()) {
    // A family can have several factories, and each is called directly and not through
    // CreateDriver, so all of them are asked, whatever the others answered. Their words are merged
    // under the tags they report.
    for (ssDriverFactory factory : registry.GetFactories(family)) {
      // A plain ssDriverConfig is enough, because no driver should come out of the call and so
      // there are no options to record. Only the family and the subtype are filled in.
      ssDriverConfig probe;
      probe.driver = family;
      // Begins with a byte of value 1, which no subtype word starts with, so no factory should
      // find a match. The escape stops before the "n" because that is not a hexadecimal digit; a
      // text starting with a to f or a digit would be drawn into the escape and change the first
      // byte.
      probe.driverType = "\x01no such subtype";
      ssSoundDriver* made = factory(&probe);
      // Protects the method as well as the factories: one that accepted this subtype would accept
      // any word, and its list would then say little about what it answers. The test goes on
      // afterwards, so the other factories are still asked.
      EXPECT_EQ(made, nullptr) << family << ": a factory took a subtype it does not have";
      // The factory was called directly, so nobody else owns the result. In the expected case the
      // pointer is null and deleting it does nothing; if the check above failed, this frees the
      // driver that was made.
      delete made;
    }
  }
  // Taken out as soon as the last factory has been asked, since the checks below need only the
  // recorded words. If the test ends early, TearDown does the same.
  ssBoardSetSubtypeProbe(nullptr);
  // With no words recorded, for instance because no factory reports to the probe, the loops below
  // would run zero times and the test would pass without having checked anything.
  ASSERT_FALSE(g_factory_subtypes.empty());
  // The family here is the tag the factories reported, not the family under which they were found.
  // It must be the word the records use, or the lookup fails. For "konami"/"cryptklr" there is no
  // record but a kNoRow entry, so nothing is reported; a word with neither one is a subtype that
  // titles can name and the driver list does not show.
  for (const auto& [family, subtypes] : g_factory_subtypes)
    for (const std::string& subtype : subtypes)
      if (!registry.FindRecord(family, subtype) && !Excepted(family, subtype, Difference::kNoRow, subtype))
        ADD_FAILURE() << family << "/" << subtype << ": the factory answers a subtype that has no row";
}

}  // namespace
