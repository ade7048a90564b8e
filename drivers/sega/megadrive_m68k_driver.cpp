/*
 * Plays Mega Drive games through their own sound code on an emulated 68000 and Z80, with tables
 * keyed by title number for what differs: patches, interrupts, request writes and stop actions.
 * Open loads and patches the image, derives the settings from it, maps both processors, starts the
 * sound and usually runs a boot slice. Afterwards Update divides each time step between the
 * processors, OnTimer raises interrupts, and Play delivers codes into memory the program reads.
 * Both processors use one memory layer with a selected CPU, so code that runs the Z80 has to put
 * the selection back.
 */
#include "drivers/sega/megadrive_m68k_driver.h"
#include "drivers/sega/megadrive_sound.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/option_defaults.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/dac.h"
#include "sound/chips/lowpass.h"
#include "sound/chips/sn76496.h"
#include "sound/fm/ym2612.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "megadrive";

// ---- Titles ----------------------------------------------------------------

// Subtype of title number n at index n - 1.
constexpr std::array<const char*, MegaDriveM68kAndZ80Driver::kTitles> kTitleNames = {
    "aburner",    "aliensol",   "bk1",         "bk2",        "bk3",        "gunstar",    "moonwalker",
    "ninjaburai", "ps2",        "ps2e",        "ps4",        "rentahero",  "shinobi",    "shinobi2",
    "sonic1",     "slapfight",  "spdaisen",    "starcruiser", "thor",      "vermilion",  "wrestleb",
    "yuyuhakusyo", "gauntlet",  "panocotton",  "chelnov",    "ed1",        "ed2",        "btmania2",
    "bgyui",      "twtail",     "strider",     "goldenaxe2", "goldenaxe3", "mjcopryuu",  "shadwdancr",
    "samsho",     "ptquzmgq",   "monacogp2",   "sailormoon", "neketuscer", "aressha",    "janteimono",
    "garou1",     "garou2",     "shinchan",    "doraemon",   "shanghai3",  "hokuto",     "taruruuto",
    "metalfangs", "juju",       "valis",       "traysia",    "exile",      "beastwar",   "kuuga",
    "grandslam",  "sf2plus",    "dbz",         "phelios",    "kuunyan",    "btmania",    "dominator",
    "nadia",      "rthunder2",  "kykaiduchk",  "megatrax",   "chibimaruko", "splatter2", "splatter3",
    "balljacks",  "megapanel",  "klax",        "sidepocket", "gloc",       "pwrathlete", "gods",
    "hyoutanjima", "kukyktiger", "pulseman",   "crying",     "jasindrxos", "f22intrcep", "kingclosus",
    "genchos",    "psyoblade",  "swordsodan",  "spleague",   "wcpusoccer", "litcrsader", "mntnaftbll",
    "fatman",     "jchampscer", "tcmspbowl",   "tmnttf",     "lethenforc", "hyperdunk",  "lthenforc2",
    "heavynova",  "caesar2",    "paperboy",    "fastest1",   "ultraman",   "tboutrun",   "mig29",
    "pengo",      "arcus",      "dynheaddy",   "treasrelnd", "megamania",  "mtlkombat",  "mtlkombat2",
    "t2arcade",   "comixzone",  "funkybob",    "coolspot",   "007",        "marbmad",    "drgnreveng",
    "vectorman",  "vectorman2", "wrestlewar",  "supersf2",   "blockout",   "ristar",     "captlang",
    "mturrican",  "wizimm",     "toejam",      "jurapark",   "shadowrun",  "sonicpball", "powmonger",
    "batmanret",  "theooze",    "nflfb94",     "tazmania",   "aladdin",    "etnlchmp",   "chamkid",
    "hevywight",  "nbabasket",  "wwfroyal",    "nbajam",     "wcsoccer",   "nbajamte",   "nflquarter",
    "justiceleg", "btforever",  "judgedredd",  "virtualbrt", "wwfraw",     "dashindes",  "minnesota",
    "avengers",   "zool",       "holyboxing",  "artalive",   "batrobin",   "pacattack",  "pacman2",
    "sonickukls", "rthunder3",  "crudebster",  "strider2",   "redzone",    "backtfut3",  "sbterania",
    "pacmania",   "fantasia",   "flashback",   "pofprsia",   "mickmania",  "alien3",     "bramstker",
    "outworld",   "paperboy2",  "clayfigtr",   "prangesmv",  "timetrax",   "sf2tb",      "xenon2",
    "earthjim",   "earthjim2",  "espbball",    "hockeyngt",  "espspwold",  "espsnnfl",   "aacrbat",
    "aacrbat2",   "batmanrv",   "punisher",    "dbldrag5",   "harimanda",  "tecmosbb",   "tcmspbow2",
    "tcmspbow3",  "tcmsphoky",  "lionking",    "newmanhas",  "chuckrok2",  "spball2",    "dreamtus",
    "f117",       "prhockey",   "roadrash",    "roadrsh2",   "zouzou",     "nbaploff",   "lhxatchop",
    "pgagolf2",   "jamespd2",   "nbapbkbl",    "jordanvs",   "robinson",   "awspossm",   "dynabros",
    "dynabro2",   "robovstm",   "pyakyu91",    "ransei",     "poplus",     "truelies",   "tomjerry",
    "vrracing",   "olympcgl",   "wtolympc",    "mntnftb2",   "nbabbl94",   "shdwbest",   "foreman",
    "spidking",   "rampart",    "kikboxg",     "slammast",   "bubblesq",   "dazexmas",   "piratedw",
    "kamikaze",   "deathret",   "joemac",      "tetrismn",   "starmobil",  "splocomo",   "sanrinsc",
    "action52",   "pokemon2",   "kof99",       "sanguoz5",   "tstd3",      "madstker",   "ultrcore",
};

// Title number of a subtype; a name that is not in the table stops the build.
consteval int T(std::string_view name) {
  // Numbers start at 1, so "aburner" is 1 and "bk1" is 3, and 0 stays free for FindTitle to report
  // an unknown name. Moving a name in the table renumbers titles consistently, because the other
  // tables go through T.
  for (size_t i = 0; i < kTitleNames.size(); ++i)
    if (name == kTitleNames[i]) return static_cast<int>(i + 1);
  // A throw cannot be part of a constant expression, so reaching it in a consteval function is a
  // compile error and no exception exists at run time.
  throw "not a Mega Drive title";
}

// The registration records, in their order: subtypes that are not in the
// title table (god, davidbaske) have records all the same.
constexpr const char* kRecordSubtypes[] = {
    "aburner",    "aliensol",   "bk1",        "bk2",        "bk3",        "gauntlet",   "gunstar",
    "moonwalker", "ninjaburai", "ps2",        "ps2e",       "ps4",        "rentahero",  "slapfight",
    "spdaisen",   "sonic1",     "starcruiser", "shinobi",   "shinobi2",   "thor",       "vermilion",
    "yuyuhakusyo", "panocotton", "chelnov",   "ed1",        "ed2",        "btmania2",   "bgyui",
    "twtail",     "strider",    "goldenaxe2", "goldenaxe3", "mjcopryuu",  "shadwdancr", "samsho",
    "ptquzmgq",   "monacogp2",  "sailormoon", "neketuscer", "aressha",    "janteimono", "garou1",
    "garou2",     "shinchan",   "doraemon",   "shanghai3",  "hokuto",     "taruruuto",  "metalfangs",
    "juju",       "valis",      "traysia",    "exile",      "beastwar",   "kuuga",      "grandslam",
    "sf2plus",    "dbz",        "phelios",    "kuunyan",    "btmania",    "dominator",  "nadia",
    "rthunder2",  "kykaiduchk", "megatrax",   "chibimaruko", "splatter2", "splatter3",  "balljacks",
    "megapanel",  "klax",       "sidepocket", "gloc",       "pwrathlete", "god",        "hyoutanjima",
    "kukyktiger", "pulseman",   "crying",     "jasindrxos", "f22intrcep", "kingclosus", "genchos",
    "psyoblade",  "swordsodan", "spleague",   "wcpusoccer", "litcrsader", "mntnaftbll", "jchampscer",
    "tcmspbowl",  "tmnttf",     "lethenforc", "hyperdunk",  "lthenforc2", "heavynova",  "caesar2",
    "paperboy",   "fastest1",   "ultraman",   "tboutrun",   "mig29",      "pengo",      "arcus",
    "dynheaddy",  "treasrelnd", "megamania",  "mtlkombat",  "mtlkombat2", "t2arcade",   "comixzone",
    "funkybob",   "coolspot",   "007",        "marbmad",    "drgnreveng", "vectorman",  "vectorman2",
    "wrestlewar", "supersf2",   "blockout",   "ristar",     "captlang",   "mturrican",  "wizimm",
    "toejam",     "jurapark",   "shadowrun",  "sonicpball", "powmonger",  "batmanret",  "theooze",
    "nflfb94",    "tazmania",   "aladdin",    "etnlchmp",   "chamkid",    "hevywight",  "nbabasket",
    "wwfroyal",   "nbajam",     "wcsoccer",   "nbajamte",   "nflquarter", "justiceleg", "btforever",
    "judgedredd", "virtualbrt", "wwfraw",     "davidbaske", "dashindes",  "minnesota",  "avengers",
    "zool",       "holyboxing", "artalive",   "batrobin",   "pacattack",  "pacman2",    "sonickukls",
    "rthunder3",  "crudebster", "strider2",   "redzone",    "backtfut3",  "sbterania",  "pacmania",
    "fantasia",   "flashback",  "pofprsia",   "mickmania",  "alien3",     "bramstker",  "outworld",
    "paperboy2",  "clayfigtr",  "prangesmv",  "timetrax",   "sf2tb",      "xenon2",     "earthjim",
    "earthjim2",  "espbball",   "hockeyngt",  "espspwold",  "espsnnfl",   "aacrbat",    "aacrbat2",
    "batmanrv",   "punisher",   "dbldrag5",   "harimanda",  "tecmosbb",   "tcmspbow2",  "tcmspbow3",
    "tcmsphoky",  "lionking",   "newmanhas",  "chuckrok2",  "spball2",    "dreamtus",   "f117",
    "prhockey",   "roadrash",   "roadrsh2",   "zouzou",     "nbaploff",   "lhxatchop",  "pgagolf2",
    "jamespd2",   "nbapbkbl",   "jordanvs",   "robinson",   "awspossm",   "dynabros",   "dynabro2",
    "robovstm",   "pyakyu91",   "ransei",     "poplus",     "truelies",   "tomjerry",   "vrracing",
    "olympcgl",   "wtolympc",   "mntnftb2",   "nbabbl94",   "shdwbest",   "foreman",    "spidking",
    "rampart",    "kikboxg",    "slammast",   "bubblesq",   "dazexmas",   "piratedw",   "kamikaze",
    "deathret",   "joemac",     "tetrismn",   "starmobil",  "splocomo",   "sanrinsc",   "action52",
    "pokemon2",   "kof99",      "sanguoz5",   "tstd3",      "madstker",   "ultrcore",
};
// Pins the number of records, so a subtype dropped or added by accident stops the build until this
// figure is changed too.
static_assert(std::size(kRecordSubtypes) == 251);

// Game titles the records show; the rest show the subtype in capitals.
constexpr MegaDriveRecordTitle kRecordTitles[] = {
    {"aburner", "AFTER BURNER (Genesis)"},
    {"ps2", "PHANTASY STAR 2 [J] (Genesis)"},
    {"ps2e", "PHANTASY STAR 2 [UE] (Genesis)"},
    {"ps4", "PHANTASY STAR  - The end of the millennium - (Genesis)"},
    {"tetrismn", "TETRIS(MEGA DRIVE MINI) (Genesis)"},
    {"god", "GODS (Genesis)"},
    {"davidbaske", "DAVID ROBINSON BASKETBALL (Genesis)"},
};

// ---- Open settings ---------------------------------------------------------

struct TitleTimer {
  int title;
  // Seconds between ticks; 1.0 / 241.0 is about 4.15 ms. OnTimer answers a tick with 68000 level
  // 4.
  double period;
};
// heavynova and caesar2 are also in kFrameNone, so this timer takes the place of their frame
// interrupt. starcruiser and ransei are not, and receive level 6 on each frame besides level 4
// from here.
constexpr TitleTimer kTitleTimers[] = {
    {T("starcruiser"), 1.0 / 241.0},
    {T("heavynova"), 1.0 / 360.0},
    {T("caesar2"), 1.0 / 360.0},
    {T("ransei"), 1.0 / 120.0},
};
// These titles get no pacing timer in Open.
constexpr int kNoPacing[] = {T("ed1"), T("ed2")};
// The frame interrupt comes 72 times a second for these instead of 60.
constexpr int kRate72[] = {T("sf2tb")};
// The version register reads 0x80 for these: export set, PAL clear. Clock and frame rate stay as
// they are.
constexpr int kExportOnly[] = {
    T("pofprsia"), T("clayfigtr"), T("prangesmv"), T("earthjim"), T("earthjim2"), T("espbball"),
    T("hockeyngt"), T("espspwold"), T("espsnnfl"), T("aacrbat"),  T("aacrbat2"),  T("batmanrv"),
    T("punisher"), T("dbldrag5"),  T("tecmosbb"),  T("tcmsphoky"), T("slammast"), T("bubblesq"),
    T("piratedw"), T("kamikaze"),  T("deathret"),
};
// The version register reads 0xC0 for these, and Open also switches to the PAL master clock and 50
// frames a second.
constexpr int kExportPal[] = {T("timetrax"), T("xenon2"), T("newmanhas"), T("dazexmas")};
// Open leaves out the boot run for these titles, so their 68000 gets its first cycles from Update,
// when the frame timer already exists.
constexpr int kNoBoot[] = {
    T("gloc"),      T("jchampscer"), T("megamania"), T("mtlkombat"),  T("mtlkombat2"), T("t2arcade"),
    T("comixzone"), T("funkybob"),   T("coolspot"),  T("007"),        T("drgnreveng"), T("vectorman"),
    T("vectorman2"), T("toejam"),    T("jurapark"),  T("shadowrun"),  T("sonicpball"), T("powmonger"),
    T("batmanret"), T("theooze"),    T("nflfb94"),   T("tazmania"),   T("aladdin"),    T("etnlchmp"),
    T("chamkid"),   T("hevywight"),  T("nbabasket"), T("wwfroyal"),   T("nbajam"),     T("wcsoccer"),
    T("nbajamte"),  T("nflquarter"), T("justiceleg"), T("wwfraw"),    T("zool"),       T("holyboxing"),
    T("flashback"), T("pofprsia"),   T("mickmania"), T("alien3"),     T("bramstker"),  T("outworld"),
    T("paperboy2"), T("clayfigtr"),  T("earthjim"),  T("earthjim2"),  T("espbball"),   T("hockeyngt"),
    T("espspwold"), T("espsnnfl"),   T("aacrbat"),   T("aacrbat2"),   T("batmanrv"),   T("punisher"),
    T("dbldrag5"),  T("tecmosbb"),   T("tcmsphoky"), T("lionking"),   T("chuckrok2"),  T("spball2"),
    T("robinson"),  T("awspossm"),   T("robovstm"),  T("bubblesq"),   T("dazexmas"),   T("piratedw"),
    T("kamikaze"),  T("deathret"),   T("joemac"),    T("action52"),
};

// ---- Frame interrupt and timer B -------------------------------------------

enum class FrameKind : uint8_t { kLevel6, kLevel4, kLevel6Z80, kLevel6Z80Long, kNone };
// The frame tick arrives as level 4 for these, so their handler is reached through the level 4
// vector and not through kFrameVector.
constexpr int kFrameLevel4[] = {T("aburner"), T("moonwalker")};
// After level 6 these titles also get a Z80 interrupt on each frame, provided the Z80 enables
// interrupts within the short wait of kZ80WaitSteps.
constexpr int kFrameLevel6Z80[] = {
    T("goldenaxe3"), T("monacogp2"), T("gods"),       T("fatman"),     T("comixzone"),  T("funkybob"),
    T("coolspot"),   T("drgnreveng"), T("vectorman"), T("vectorman2"), T("mturrican"),  T("toejam"),
    T("jurapark"),   T("shadowrun"), T("sonicpball"), T("powmonger"),  T("batmanret"),  T("theooze"),
    T("nflfb94"),    T("tazmania"),  T("aladdin"),    T("etnlchmp"),   T("chamkid"),    T("hevywight"),
    T("nbabasket"),  T("wwfroyal"),  T("nbajam"),     T("wcsoccer"),   T("nbajamte"),   T("nflquarter"),
    T("justiceleg"), T("btforever"), T("judgedredd"), T("virtualbrt"), T("wwfraw"),     T("holyboxing"),
    T("sonickukls"), T("pacmania"),  T("flashback"),  T("pofprsia"),   T("outworld"),   T("paperboy2"),
    T("clayfigtr"),  T("timetrax"),  T("earthjim"),   T("earthjim2"),  T("espbball"),   T("hockeyngt"),
    T("espspwold"),  T("espsnnfl"),  T("aacrbat"),    T("aacrbat2"),   T("batmanrv"),   T("punisher"),
    T("dbldrag5"),   T("tecmosbb"),  T("tcmsphoky"),  T("robinson"),   T("awspossm"),   T("dynabros"),
    T("dynabro2"),   T("robovstm"),  T("poplus"),     T("truelies"),   T("tomjerry"),   T("vrracing"),
    T("rampart"),    T("dazexmas"),  T("piratedw"),   T("kamikaze"),   T("deathret"),   T("action52"),
};
// The same pair of interrupts with a wait a hundred times longer for the Z80 to enable its
// interrupts.
constexpr int kFrameLevel6Z80Long[] = {T("spidking")};
// The frame timer still runs for these titles but raises nothing. Some are driven from elsewhere:
// those in kTimerB by the YM2612's timer B, heavynova and caesar2 by their title timer.
constexpr int kFrameNone[] = {
    T("chelnov"), T("sidepocket"), T("heavynova"), T("caesar2"), T("tboutrun"), T("mig29"),    T("arcus"),
    T("dashindes"), T("minnesota"), T("pyakyu91"), T("shdwbest"), T("foreman"), T("kikboxg"), T("splocomo"),
    T("sanrinsc"),
};
// The YM2612's timer B raises level 4 for these. All four are in kFrameNone as well, so the chip's
// timer sets their tempo with no frame interrupt in between.
constexpr int kTimerB[] = {T("chelnov"), T("sidepocket"), T("dashindes"), T("minnesota")};
// Steps are kZ80WaitCycles long, so this limit allows 10 * 10 = 100 Z80 cycles of waiting, and the
// long one 1000 * 10 = 10,000.
constexpr int kZ80WaitSteps = 10;
constexpr int kZ80LongWaitSteps = 1000;
constexpr int kZ80WaitCycles = 10;

// A linear search, so the order within a list does not matter. It also works at run time, where
// the title is known only from the driver.
template <size_t N>
constexpr bool In(const int (&list)[N], int title) {
  return std::find(std::begin(list), std::end(list), title) != std::end(list);
}

// The first list that holds the title decides, and a title in none of them takes the ordinary
// vertical blank at level 6. A new title therefore needs an entry only if it differs from that.
FrameKind FrameKindOf(int title) {
  if (In(kFrameLevel4, title)) return FrameKind::kLevel4;
  if (In(kFrameLevel6Z80, title)) return FrameKind::kLevel6Z80;
  if (In(kFrameLevel6Z80Long, title)) return FrameKind::kLevel6Z80Long;
  if (In(kFrameNone, title)) return FrameKind::kNone;
  return FrameKind::kLevel6;
}

// ---- Play deliveries -------------------------------------------------------

// One write of a delivery. Addresses from 0xFF0000 are work RAM, lower ones
// stub operands in main memory.
enum class Put : uint8_t {
  // The default of PutOp, so the unused places of a three-entry delivery do nothing.
  kNone,
  kByte,        // the code's low byte
  kWord,        // high byte at the address, low byte at the next
  kZero,        // 0
  kOne,         // 1
  kFF,          // 0xFF
  kComplement,  // the low byte inverted
  kBkPair,      // high byte + 1, low byte; code 0xFFFF writes 0 to both
  kTetris,      // 1 if the code is not 0 (else 0), then the low byte
};
// One step of a delivery: what to write and where. Deliver performs the steps in array order, so a
// later write may overlap an earlier one and win.
struct PutOp {
  Put put = Put::kNone;
  uint32_t address = 0;
};
// Single bits that combine: artalive has kLine1 | kRestart, which is 5. Deliver tests each one
// separately, and the position of its tests fixes when an action happens relative to the writes.
enum : uint8_t {
  kLine1 = 1,       // 68000 line 1 afterwards
  kFantasia = 2,    // key-off below low byte 0x0E before the interrupt
  kRestart = 4,     // Stop first, the boot run after the interrupt (artalive)
  kDynabros = 8,    // the boot run after the interrupt, then the bank window
  kFillFour = 16,   // the first write fills four bytes (wrestleb)
};
// How a play code reaches one title's program: up to three writes, then the actions in `flags`.
// With no writes, as for starcruiser, the program takes the code from the request ports that Play
// fills.
struct Delivery {
  int title;
  std::array<PutOp, 3> puts;
  uint8_t flags;
};

constexpr Delivery B(int t, uint32_t a) { return {t, {{{Put::kByte, a}}}, 0}; }
constexpr Delivery W(int t, uint32_t a) { return {t, {{{Put::kWord, a}}}, 0}; }
constexpr Delivery BL(int t, uint32_t a) { return {t, {{{Put::kByte, a}}}, kLine1}; }
constexpr Delivery WL(int t, uint32_t a) { return {t, {{{Put::kWord, a}}}, kLine1}; }
// Clears the first byte and puts the code in the second, so code 0x25 reads as the big-endian word
// 0x0025. Any high byte of the code is dropped.
constexpr Delivery ZB(int t, uint32_t a) { return {t, {{{Put::kZero, a}, {Put::kByte, a + 1}}}, 0}; }

constexpr Delivery kDeliveries[] = {
    WL(T("aburner"), 0x080004),
    B(T("aliensol"), 0xFFF809), B(T("shinobi2"), 0xFFF809), B(T("yuyuhakusyo"), 0xFFF809),
    B(T("bk1"), 0xFFF009), B(T("sonic1"), 0xFFF009), B(T("ptquzmgq"), 0xFFF009), B(T("sailormoon"), 0xFFF009),
    B(T("garou1"), 0xFFF009), B(T("garou2"), 0xFFF009), B(T("taruruuto"), 0xFFF009), B(T("harimanda"), 0xFFF009),
    {T("bk2"), {{{Put::kBkPair, 0x1FC006}}}, kLine1}, {T("bk3"), {{{Put::kBkPair, 0x1FC006}}}, kLine1},
    B(T("gunstar"), 0xFFF80A), B(T("litcrsader"), 0xFFF80A), B(T("dynheaddy"), 0xFFF80A),
    B(T("treasrelnd"), 0xFFF80A),
    B(T("moonwalker"), 0xFFD30A), B(T("juju"), 0xFFD30A),
    B(T("ninjaburai"), 0xFFF404), B(T("rentahero"), 0xFFF404), B(T("vermilion"), 0xFFF404),
    B(T("janteimono"), 0xFFF404), B(T("metalfangs"), 0xFFF404), B(T("wrestlewar"), 0xFFF404),
    B(T("sf2tb"), 0xFFF404),
    B(T("ps2"), 0xFFD003), B(T("ps2e"), 0xFFD003), B(T("mjcopryuu"), 0xFFD003), B(T("wcpusoccer"), 0xFFD003),
    B(T("ps4"), 0xFF5009),
    B(T("shinobi"), 0xFFF708),
    WL(T("slapfight"), 0x0FFF06), WL(T("kuuga"), 0x0FFF06), WL(T("grandslam"), 0x0FFF06),
    B(T("spdaisen"), 0xFF6003),
    {T("starcruiser"), {}, 0},
    {T("thor"), {{{Put::kBkPair, 0x2FF808}}}, kLine1},
    {T("wrestleb"), {{{Put::kFF, 0xFFF43A}, {Put::kWord, 0xFFF43E}}}, kFillFour},
    {T("gauntlet"), {{{Put::kOne, 0xFFE82A}, {Put::kZero, 0xFFE820}, {Put::kWord, 0x0FFF06}}}, kLine1},
    {T("panocotton"), {{{Put::kByte, 0xFF8000}, {Put::kWord, 0x28000A}}}, kLine1},
    BL(T("chelnov"), 0xFFC22A),
    WL(T("ed1"), 0x1FFF06), WL(T("ed2"), 0x1FFF06), WL(T("btmania2"), 0x1FFF06), WL(T("twtail"), 0x1FFF06),
    WL(T("dbz"), 0x1FFF06), WL(T("btmania"), 0x1FFF06), WL(T("dominator"), 0x1FFF06),
    WL(T("jasindrxos"), 0x1FFF06), WL(T("psyoblade"), 0x1FFF06), WL(T("fatman"), 0x1FFF06),
    WL(T("jchampscer"), 0x1FFF06), WL(T("tmnttf"), 0x1FFF06), WL(T("lethenforc"), 0x1FFF06),
    WL(T("hyperdunk"), 0x1FFF06), WL(T("lthenforc2"), 0x1FFF06), WL(T("caesar2"), 0x1FFF06),
    WL(T("paperboy"), 0x1FFF06), WL(T("tboutrun"), 0x1FFF06), WL(T("mig29"), 0x1FFF06), WL(T("pengo"), 0x1FFF06),
    WL(T("megamania"), 0x1FFF06), WL(T("avengers"), 0x1FFF06), WL(T("newmanhas"), 0x1FFF06),
    WL(T("splocomo"), 0x1FFF06), WL(T("sanrinsc"), 0x1FFF06),
    B(T("bgyui"), 0xFFE00A),
    B(T("strider"), 0xFF9C09),
    B(T("goldenaxe2"), 0xFF0009), B(T("shadwdancr"), 0xFF0009), B(T("samsho"), 0xFF0009),
    B(T("pwrathlete"), 0xFF0009),
    B(T("goldenaxe3"), 0xFFC009), B(T("aressha"), 0xFFC009),
    B(T("monacogp2"), 0xFF0209),
    B(T("neketuscer"), 0xFFA009),
    B(T("shinchan"), 0xFF2209),
    B(T("doraemon"), 0xFFFC09), B(T("prangesmv"), 0xFFFC09),
    B(T("shanghai3"), 0xFFD309),
    B(T("hokuto"), 0xFFF303),
    BL(T("valis"), 0x0FFF0D), BL(T("traysia"), 0x0FFF0D), BL(T("exile"), 0x0FFF0D), BL(T("beastwar"), 0x0FFF0D),
    WL(T("sf2plus"), 0x2FFF16),
    ZB(T("phelios"), 0xFFFAB0), ZB(T("megatrax"), 0xFFFAB0),
    WL(T("kuunyan"), 0x1FFF10),
    ZB(T("nadia"), 0xFFA3C8),
    ZB(T("rthunder2"), 0xFFF306),
    ZB(T("kykaiduchk"), 0xFF3E00),
    ZB(T("chibimaruko"), 0xFF0000),
    B(T("splatter2"), 0xFFE630), B(T("splatter3"), 0xFFE630),
    ZB(T("balljacks"), 0xFFF000), ZB(T("klax"), 0xFFF000),
    ZB(T("megapanel"), 0xFFFC00),
    BL(T("sidepocket"), 0xFF1FFA),
    {T("gloc"), {{{Put::kWord, 0xFFF00E}, {Put::kZero, 0xFFF00A}, {Put::kZero, 0xFFF02E}}}, 0},
    {T("chuckrok2"), {{{Put::kWord, 0xFFF00E}, {Put::kZero, 0xFFF00A}, {Put::kZero, 0xFFF02E}}}, 0},
    {T("spball2"), {{{Put::kWord, 0xFFF00E}, {Put::kZero, 0xFFF00A}, {Put::kZero, 0xFFF02E}}}, 0},
    W(T("gods"), 0xFFFDEA),
    WL(T("hyoutanjima"), 0x1FFF0C), WL(T("kukyktiger"), 0x1FFF0C), WL(T("f22intrcep"), 0x1FFF0C),
    WL(T("genchos"), 0x1FFF0C), WL(T("swordsodan"), 0x1FFF0C), WL(T("mntnaftbll"), 0x1FFF0C),
    WL(T("fastest1"), 0x1FFF0C), WL(T("ultraman"), 0x1FFF0C), WL(T("arcus"), 0x1FFF0C),
    WL(T("marbmad"), 0x1FFF0C), WL(T("blockout"), 0x1FFF0C), WL(T("wizimm"), 0x1FFF0C),
    WL(T("crudebster"), 0x1FFF0C), WL(T("timetrax"), 0x1FFF0C),
    {T("pulseman"), {{{Put::kZero, 0xFFF007}, {Put::kWord, 0xFFF008}}}, 0},
    {T("crying"), {{{Put::kComplement, 0xFFF26E}}}, 0},
    {T("kingclosus"), {{{Put::kComplement, 0xFF6000}}}, 0},
    B(T("spleague"), 0xFFDD03),
    B(T("tcmspbowl"), 0xFFD840), B(T("tcmspbow2"), 0xFFD840), B(T("tcmspbow3"), 0xFFD840),
    WL(T("heavynova"), 0xFFDFF4),
    WL(T("mtlkombat"), 0x3FFF06), WL(T("mtlkombat2"), 0x3FFF06), WL(T("t2arcade"), 0x3FFF06),
    WL(T("batrobin"), 0x3FFF06), WL(T("sonickukls"), 0x3FFF06), WL(T("dreamtus"), 0x3FFF06),
    WL(T("f117"), 0x3FFF06), WL(T("prhockey"), 0x3FFF06), WL(T("roadrash"), 0x3FFF06),
    WL(T("roadrsh2"), 0x3FFF06), WL(T("zouzou"), 0x3FFF06), WL(T("nbaploff"), 0x3FFF06),
    WL(T("lhxatchop"), 0x3FFF06), WL(T("pgagolf2"), 0x3FFF06), WL(T("jamespd2"), 0x3FFF06),
    WL(T("nbapbkbl"), 0x3FFF06), WL(T("jordanvs"), 0x3FFF06), WL(T("dynabro2"), 0x3FFF06),
    WL(T("pyakyu91"), 0x3FFF06), WL(T("truelies"), 0x3FFF06), WL(T("tomjerry"), 0x3FFF06),
    WL(T("vrracing"), 0x3FFF06), WL(T("olympcgl"), 0x3FFF06), WL(T("wtolympc"), 0x3FFF06),
    WL(T("nbabbl94"), 0x3FFF06), WL(T("shdwbest"), 0x3FFF06), WL(T("foreman"), 0x3FFF06),
    WL(T("rampart"), 0x3FFF06), WL(T("kikboxg"), 0x3FFF06),
    WL(T("comixzone"), 0x3FFF10), WL(T("funkybob"), 0x3FFF10), WL(T("coolspot"), 0x3FFF10),
    WL(T("drgnreveng"), 0x3FFF10), WL(T("vectorman2"), 0x3FFF10), WL(T("earthjim"), 0x3FFF10),
    WL(T("earthjim2"), 0x3FFF10), WL(T("espbball"), 0x3FFF10), WL(T("hockeyngt"), 0x3FFF10),
    WL(T("espspwold"), 0x3FFF10), WL(T("espsnnfl"), 0x3FFF10), WL(T("aacrbat"), 0x3FFF10),
    WL(T("aacrbat2"), 0x3FFF10), WL(T("batmanrv"), 0x3FFF10), WL(T("punisher"), 0x3FFF10),
    WL(T("dbldrag5"), 0x3FFF10), WL(T("tecmosbb"), 0x3FFF10), WL(T("tcmsphoky"), 0x3FFF10),
    WL(T("robinson"), 0x3FFF10), WL(T("awspossm"), 0x3FFF10), WL(T("robovstm"), 0x3FFF10),
    WL(T("dazexmas"), 0x3FFF10), WL(T("piratedw"), 0x3FFF10), WL(T("kamikaze"), 0x3FFF10),
    WL(T("deathret"), 0x3FFF10),
    WL(T("toejam"), 0x3FFF12), WL(T("jurapark"), 0x3FFF12), WL(T("shadowrun"), 0x3FFF12),
    WL(T("sonicpball"), 0x3FFF12), WL(T("powmonger"), 0x3FFF12), WL(T("batmanret"), 0x3FFF12),
    WL(T("theooze"), 0x3FFF12), WL(T("nflfb94"), 0x3FFF12), WL(T("tazmania"), 0x3FFF12),
    WL(T("aladdin"), 0x3FFF12), WL(T("etnlchmp"), 0x3FFF12), WL(T("chamkid"), 0x3FFF12),
    WL(T("hevywight"), 0x3FFF12), WL(T("nbabasket"), 0x3FFF12), WL(T("wwfroyal"), 0x3FFF12),
    WL(T("nbajam"), 0x3FFF12), WL(T("wcsoccer"), 0x3FFF12), WL(T("nbajamte"), 0x3FFF12),
    WL(T("nflquarter"), 0x3FFF12), WL(T("justiceleg"), 0x3FFF12), WL(T("btforever"), 0x3FFF12),
    WL(T("judgedredd"), 0x3FFF12), WL(T("virtualbrt"), 0x3FFF12), WL(T("wwfraw"), 0x3FFF12),
    WL(T("holyboxing"), 0x3FFF12), WL(T("flashback"), 0x3FFF12), WL(T("pofprsia"), 0x3FFF12),
    WL(T("outworld"), 0x3FFF12), WL(T("paperboy2"), 0x3FFF12), WL(T("clayfigtr"), 0x3FFF12),
    WL(T("action52"), 0x3FFF12),
    B(T("007"), 0xFFFF0F),
    BL(T("vectorman"), 0xFF001B),
    WL(T("supersf2"), 0x5FFF06), WL(T("slammast"), 0x5FFF06),
    B(T("ristar"), 0xFFE009),
    BL(T("captlang"), 0xFFA001),
    BL(T("mturrican"), 0xFF0866),
    BL(T("dashindes"), 0xFF1800),
    BL(T("minnesota"), 0xFFED01),
    W(T("zool"), 0xFFF9C6),
    {T("artalive"), {}, kLine1 | kRestart},
    ZB(T("pacattack"), 0xFF5000),
    ZB(T("pacman2"), 0xFFC000),
    B(T("rthunder3"), 0xFF0A30),
    WL(T("strider2"), 0x100006),
    WL(T("redzone"), 0x300006), WL(T("sbterania"), 0x300006), WL(T("pacmania"), 0x300006),
    WL(T("xenon2"), 0x300006), WL(T("ransei"), 0x300006), WL(T("starmobil"), 0x300006),
    WL(T("pokemon2"), 0x300006), WL(T("kof99"), 0x300006), WL(T("sanguoz5"), 0x300006),
    WL(T("tstd3"), 0x300006),
    WL(T("backtfut3"), 0x10000C),
    {T("fantasia"), {{{Put::kWord, 0x300006}, {Put::kWord, 0x300014}}}, kLine1 | kFantasia},
    B(T("mickmania"), 0xFFF99B),
    B(T("alien3"), 0xFFE80F),
    B(T("bramstker"), 0xFFFF5F),
    B(T("lionking"), 0xFF000F),
    {T("dynabros"), {{{Put::kWord, 0x3FFF06}}}, kLine1 | kDynabros},
    {T("poplus"), {}, kLine1}, {T("mntnftb2"), {}, kLine1},
    WL(T("spidking"), 0x3FFF0C),
    W(T("bubblesq"), 0xFFAC80),
    W(T("joemac"), 0xFF000E),
    {T("tetrismn"), {{{Put::kTetris, 0x300006}}}, kLine1},
    WL(T("madstker"), 0xFFF5C4),
    W(T("ultrcore"), 0xFF0030),
};

// Gives the title's entry, or null for one that is not listed; Deliver then writes nothing, and
// the program can see the request only through the ports at 0xB00000 and 0xB00002.
const Delivery* DeliveryOf(int title) {
  for (const Delivery& d : kDeliveries)
    if (d.title == title) return &d;
  return nullptr;
}

// ---- Stop actions ----------------------------------------------------------

enum class StopKind : uint8_t {
  kPlay,        // Play(value)
  kPoke,        // the byte `value` at `address`
  kPlayKeyOff,  // Play(value), FM key-off
  kPokeKeyOff,  // the byte, FM key-off
  kReset,       // 68000 reset, FM key-off
  kVermilion,   // Play(0), FM register 0xB6 of part 2 set to 0xC0
};
// `value` is a play code or a byte to store, depending on `kind`; `address` counts only for the
// two poke kinds and is 0 otherwise.
struct StopAction {
  int title;
  StopKind kind;
  int value;
  uint32_t address;
};
// Shorthands for the table rows: P plays a code, K stores a byte, an added O also keys off the FM
// channels, and R resets the 68000. K and KO take the address before the value.
constexpr StopAction P(int t, int code) { return {t, StopKind::kPlay, code, 0}; }
constexpr StopAction K(int t, uint32_t a, int v) { return {t, StopKind::kPoke, v, a}; }
constexpr StopAction KO(int t, uint32_t a, int v) { return {t, StopKind::kPokeKeyOff, v, a}; }
constexpr StopAction PO(int t, int code) { return {t, StopKind::kPlayKeyOff, code, 0}; }
constexpr StopAction R(int t) { return {t, StopKind::kReset, 0, 0}; }

// Titles whose program is stopped by code 0xFF. StopOf looks here first, so a title in this list
// would never reach an entry of its own in kStops.
constexpr int kStopFF[] = {
    T("valis"),      T("traysia"),    T("exile"),      T("beastwar"),   T("sf2plus"),    T("kuunyan"),
    T("rthunder2"),  T("kukyktiger"), T("f22intrcep"), T("swordsodan"), T("mntnaftbll"), T("fatman"),
    T("tcmspbowl"),  T("tmnttf"),     T("lethenforc"), T("hyperdunk"),  T("lthenforc2"), T("fastest1"),
    T("ultraman"),   T("arcus"),      T("comixzone"),  T("funkybob"),   T("coolspot"),   T("marbmad"),
    T("drgnreveng"), T("vectorman2"), T("blockout"),   T("ristar"),     T("mturrican"),  T("wizimm"),
    T("toejam"),     T("jurapark"),   T("shadowrun"),  T("sonicpball"), T("powmonger"),  T("batmanret"),
    T("theooze"),    T("nflfb94"),    T("tazmania"),   T("aladdin"),    T("etnlchmp"),   T("hevywight"),
    T("nbabasket"),  T("wwfroyal"),   T("nbajam"),     T("wcsoccer"),   T("nbajamte"),   T("nflquarter"),
    T("justiceleg"), T("btforever"),  T("judgedredd"), T("virtualbrt"), T("wwfraw"),     T("holyboxing"),
    T("crudebster"), T("backtfut3"),  T("pacmania"),   T("flashback"),  T("pofprsia"),   T("outworld"),
    T("paperboy2"),  T("clayfigtr"),  T("timetrax"),   T("earthjim"),   T("earthjim2"),  T("espbball"),
    T("hockeyngt"),  T("espspwold"),  T("espsnnfl"),   T("aacrbat"),    T("aacrbat2"),   T("batmanrv"),
    T("punisher"),   T("dbldrag5"),   T("tecmosbb"),   T("tcmspbow2"),  T("tcmspbow3"),  T("tcmsphoky"),
    T("newmanhas"),  T("dreamtus"),   T("f117"),       T("prhockey"),   T("roadrash"),   T("roadrsh2"),
    T("nbaploff"),   T("pgagolf2"),   T("jamespd2"),   T("nbapbkbl"),   T("jordanvs"),   T("robinson"),
    T("awspossm"),   T("dynabros"),   T("dynabro2"),   T("robovstm"),   T("vrracing"),   T("foreman"),
    T("spidking"),   T("rampart"),    T("kikboxg"),    T("dazexmas"),   T("piratedw"),   T("kamikaze"),
    T("deathret"),   T("action52"),   T("kof99"),      T("sanguoz5"),   T("tstd3"),
};

// Stops that need something other than code 0 or 0xFF. The poke entries write a byte the program
// reads for itself; they leave the request ports alone and raise no line, unlike the entries that
// go through Play.
constexpr StopAction kStops[] = {
    P(T("bk2"), 0xFFFF), P(T("bk3"), 0xFFFF), P(T("thor"), 0xFFFF),
    K(T("gunstar"), 0xFFF809, 1), K(T("litcrsader"), 0xFFF809, 1), K(T("dynheaddy"), 0xFFF809, 1),
    K(T("treasrelnd"), 0xFFF809, 1),
    K(T("moonwalker"), 0xFFD309, 0),
    P(T("starcruiser"), 0x200), P(T("twtail"), 0x200),
    {T("vermilion"), StopKind::kVermilion, 0, 0},
    P(T("wrestleb"), 0x23),
    P(T("gauntlet"), 0x13),
    P(T("ed1"), 0xFFF), P(T("ed2"), 0xFFF),
    P(T("dbz"), 0x80),
    KO(T("phelios"), 0xFFFAB1, 0xFE), KO(T("megatrax"), 0xFFFAB1, 0xFE),
    KO(T("nadia"), 0xFFA3C9, 0xFE),
    KO(T("kykaiduchk"), 0xFF3E01, 0xFE),
    K(T("chibimaruko"), 0xFF0001, 0xFE),
    K(T("balljacks"), 0xFFF001, 0xFE), K(T("klax"), 0xFFF001, 0xFE),
    K(T("megapanel"), 0xFFFC01, 0xFE),
    K(T("gloc"), 0xFFF02E, 1),
    K(T("gods"), 0xFFFDFB, 0),
    PO(T("hyoutanjima"), 0xFF), PO(T("chamkid"), 0xFF), PO(T("zouzou"), 0xFF), PO(T("lhxatchop"), 0xFF),
    K(T("pulseman"), 0xFFF007, 0x0F),
    P(T("paperboy"), 0x0C),
    P(T("pengo"), 0xC0),
    P(T("007"), 1), P(T("alien3"), 1), P(T("lionking"), 1), P(T("chuckrok2"), 1), P(T("spball2"), 1),
    P(T("joemac"), 1),
    P(T("vectorman"), 0xFE),
    P(T("supersf2"), 0xF3), P(T("slammast"), 0xF3),
    P(T("avengers"), 0x19),
    R(T("artalive")), R(T("poplus")), R(T("mntnftb2")), R(T("nbabbl94")),
    K(T("pacattack"), 0xFF5001, 0xFE),
    K(T("pacman2"), 0xFFC001, 0xFE),
    P(T("sonickukls"), 2), P(T("mickmania"), 2), P(T("bramstker"), 2), P(T("bubblesq"), 2),
    P(T("redzone"), 0x10),
    KO(T("fantasia"), 0xFF077E, 0),  // and 0xFF078E (below)
    P(T("pyakyu91"), 0x11),
    K(T("ransei"), 0xFF00F2, 0xFF),
    P(T("starmobil"), 0x0F),
    P(T("madstker"), 0x0B),
    P(T("ultrcore"), 0x16),
};

// Looks in kStopFF, then in kStops, and falls back to playing code 0. Every title thus has a stop
// action, including one with no entry in either table.
StopAction StopOf(int title) {
  if (In(kStopFF, title)) return P(title, 0xFF);
  for (const StopAction& s : kStops)
    if (s.title == title) return s;
  return P(title, 0);
}

// ---- Patch sets ------------------------------------------------------------

using Op = MegaDrivePatchOp;
// Stores `count` words from `address` upwards. The array is referenced and not copied, so it has
// to outlive the operation; the ones used here are constants of this namespace.
constexpr Op Words(uint32_t address, const uint16_t* words, size_t count) {
  return {Op::kWords, address, 0, words, count, nullptr, nullptr, nullptr};
}
// Takes the count from the array type, so an edited word list cannot disagree with its length.
template <size_t N>
constexpr Op Words(uint32_t address, const uint16_t (&words)[N]) {
  return Words(address, words, N);
}
// Writes the 32-bit `target` into the exception table at `vector`, which is the byte address of
// the entry and not its number.
constexpr Op Vector(uint32_t vector, uint32_t target) {
  return {Op::kVector, vector, target, nullptr, 0, nullptr, nullptr, nullptr};
}
// Presets one byte of work RAM. The buffer is separate from the main image, so this cannot be done
// with Words.
constexpr Op WorkByte(uint32_t address, uint8_t value) {
  return {Op::kWorkByte, address, value, nullptr, 0, nullptr, nullptr, nullptr};
}
// Compares `count` characters at `address` and runs one of two lists, for games whose revisions
// keep the same routine at different places. Both lists need their own kEnd.
constexpr Op IfHeader(uint32_t address, const char* text, size_t count, const Op* then, const Op* otherwise) {
  return {Op::kIfHeader, address, 0, nullptr, count, text, then, otherwise};
}
// Terminates a list. ApplyOps has no other length to go by, so a list without it would be read
// past its end.
constexpr Op kEnd{};

// Autovector n sits at (24 + n) * 4: level 1 gives 25 * 4 = 0x64 and level 6 gives 30 * 4 = 0x78.
constexpr uint32_t kLevel1Vector = 0x000064;
constexpr uint32_t kFrameVector = 0x000078;  // level 6: the vertical blank

// The idle loop: MOVE.W #$2000,SR / CLR.B $F01000 / BRA.S to the MOVE.
constexpr uint16_t kIdleLoop[] = {0x46FC, 0x2000, 0x4239, 0x00F0, 0x1000, 0x60F4};
// The loop that ends on the frame clear port and runs to the end of a slice.
constexpr uint16_t kIdleLoopF0[] = {0x46FC, 0x2000, 0x4239, 0x00F0, 0x0000, 0x60F6};

// aburner: the TRAP #0 request stub at 0x080000 and the main loop's idle loop.
constexpr uint16_t kAburnerStub[] = {0x2F00, 0x303C, 0x0000, 0x4E40, 0x201F, 0x4239, 0x00F0, 0x0004, 0x4E73};
constexpr Op kAburner[] = {
    Vector(kLevel1Vector, 0x080000),
    Words(0x080000, kAburnerStub),
    Words(0x005CC2, kIdleLoop),
    kEnd,
};

// sonic1: the frame handler's tail calls the sound update and returns.
constexpr uint16_t kSonic1Cut[] = {0x4EB9, 0x0007, 0x1B4C, 0x4CDF, 0x7FFF, 0x4239, 0x00F0, 0x0000, 0x4E73};
// The inserted tail clears $F00000 after restoring the registers and before RTE, which releases
// level 6; otherwise the frame handler would be entered again at once.
constexpr Op kSonic1[] = {Words(0x000B14, kSonic1Cut), kEnd};

// rentahero and vermilion: the same 16 bytes in their sound programs.
constexpr uint16_t kVolumeFix[] = {0x6504, 0x0041, 0xFF00, 0x7600, 0x162B, 0x0016, 0x6702, 0xC2C3};
// The two games hold this routine at different addresses, so they share the words but need
// separate lists.
constexpr Op kRentahero[] = {Words(0x0EE30A, kVolumeFix), kEnd};
constexpr Op kVermilion[] = {Words(0x092C0A, kVolumeFix), kEnd};

// ps2 and ps2e: a work-RAM preset.
constexpr Op kPs2[] = {WorkByte(0xFFD012, 0xFF), kEnd};

// moonwalker: the idle loop of its revision.
constexpr Op kMoonwalkerA[] = {Words(0x01478A, kIdleLoopF0), kEnd};
constexpr Op kMoonwalkerB[] = {Words(0x014956, kIdleLoopF0), kEnd};
// 0x000180 is the serial number field of the cartridge header, and 14 characters of it are
// compared. An image with another serial gets the second address.
constexpr Op kMoonwalker[] = {IfHeader(0x000180, "GM 00004028-00", 14, kMoonwalkerA, kMoonwalkerB), kEnd};

// gunstar: the frame handler's tail of its revision (restore, MOVE.W
// #$2500,SR, clear, return).
constexpr uint16_t kGunstarCut[] = {0x4CDF, 0x7FFF, 0x46FC, 0x2500, 0x4239, 0x00F0, 0x0000, 0x4E73};
constexpr Op kGunstarA[] = {Words(0x000BEC, kGunstarCut), kEnd};
constexpr Op kGunstarB[] = {Words(0x000BBA, kGunstarCut), kEnd};
// The field at 0x000100 names the console. An image that does not begin with these 15 characters
// there, such as one marked for the Genesis, gets the second address.
constexpr Op kGunstar[] = {IfHeader(0x000100, "SEGA MEGA DRIVE", 15, kGunstarA, kGunstarB), kEnd};

// hyperdunk: the idle loop of its revision.
constexpr Op kHyperdunkA[] = {Words(0x000418, kIdleLoop), kEnd};
constexpr Op kHyperdunkB[] = {Words(0x000430, kIdleLoop), kEnd};
// Anything but this serial is treated as the other revision. ApplySettings makes the same
// comparison and gives that revision the PAL settings.
constexpr Op kHyperdunk[] = {IfHeader(0x000180, "GM T-95083", 10, kHyperdunkA, kHyperdunkB), kEnd};

// starcruiser: the request polling loop in place of the main loop at 0x001ACA.
constexpr uint16_t kStarcruiserLoop[] = {
    0x46FC, 0x2000,                  // 1ACA MOVE.W #$2000,SR
    0x4239, 0x00F0, 0x0000,          // 1ACE CLR.B $F00000
    0x41F9, 0x00B0, 0x0000,          // 1AD4 LEA $B00000,A0
    0x4A50,                          // 1ADA TST.W (A0)
    0x6604,                          // 1ADC BNE.S 1AE2
    0x4250,                          // 1ADE CLR.W (A0)
    0x60F8,                          // 1AE0 BRA.S 1ADA
    0x3028, 0x0002,                  // 1AE2 MOVE.W 2(A0),D0
    0x3200,                          // 1AE6 MOVE.W D0,D1
    0xE049,                          // 1AE8 LSR.W #8,D1
    0x0240, 0x00FF,                  // 1AEA ANDI.W #$00FF,D0
    0x40E7,                          // 1AEE MOVE.W SR,-(SP)
    0x48E7, 0xFFFE,                  // 1AF0 MOVEM.L D0-D7/A0-A6,-(SP)
    0x4A01,                          // 1AF4 TST.B D1
    0x660E,                          // 1AF6 BNE.S 1B06
    0x4EB9, 0x0000, 0xA500,          // 1AF8 JSR $00A500
    0x4EB9, 0x0000, 0xA5E0,          // 1AFE JSR $00A5E0
    0x6012,                          // 1B04 BRA.S 1B18
    0x0C01, 0x0001,                  // 1B06 CMPI.B #1,D1
    0x6608,                          // 1B0A BNE.S 1B14
    0x4EB9, 0x0000, 0x963C,          // 1B0C JSR $00963C
    0x6004,                          // 1B12 BRA.S 1B18
    0x4EB9, 0x0000, 0xA500,          // 1B14 JSR $00A500 (ends at 1B1A)
    0x4CDF, 0x7FFF,                  // 1B1A MOVEM.L (SP)+,D0-D7/A0-A6
    0x46DF,                          // 1B1E MOVE.W (SP)+,SR
    0x4279, 0x00B0, 0x0000,          // 1B20 CLR.W $B00000
    0x60B2,                          // 1B26 BRA.S 1ADA
};
// The code's high byte selects the game routine: with 0x0012 it is 0, so 0x00A500 and then
// 0x00A5E0 are called, with 0x12 in D0 on entry. The stop code 0x200 matches neither 0 nor 1 and
// takes the last branch, which calls 0x00A500. While no request is waiting, CLR.W (A0) writes the
// flag port, and that ends the slice.
constexpr Op kStarcruiser[] = {Words(0x001ACA, kStarcruiserLoop), kEnd};

// The frame vector pointed at another of the game's own routines.
constexpr Op kPs4[] = {Vector(kFrameVector, 0x00050A), kEnd};
constexpr Op kVectorman[] = {Vector(kFrameVector, 0x00080A), kEnd};  // vectorman2 alike
constexpr Op kCoolspot[] = {Vector(kFrameVector, 0x0D30BA), kEnd};
constexpr Op kBatrobin[] = {Vector(kFrameVector, 0x007734), kEnd};
constexpr Op kSonickukls[] = {Vector(kFrameVector, 0x0005E4), kEnd};
constexpr Op kCrudebster[] = {Vector(kFrameVector, 0x000AD6), kEnd};
constexpr Op kMickmania[] = {Vector(kFrameVector, 0x005C80), kEnd};
constexpr Op kAlien3[] = {Vector(kFrameVector, 0x011100), kEnd};

// Used for titles without patches, so each row of the patch table has a list that can be walked
// and callers need no null test.
constexpr Op kNothing[] = {kEnd};

// Pairs a title with its list. Titles missing from kKnownPatches are filled in by MakePatchTable.
struct KnownPatch {
  int title;
  const Op* ops;
};
constexpr KnownPatch kKnownPatches[] = {
    {T("aburner"), kAburner},       {T("sonic1"), kSonic1},   {T("rentahero"), kRentahero},
    {T("vermilion"), kVermilion},   {T("ps2"), kPs2},         {T("ps2e"), kPs2},
    {T("moonwalker"), kMoonwalker}, {T("gunstar"), kGunstar}, {T("hyperdunk"), kHyperdunk},
    {T("starcruiser"), kStarcruiser},
    {T("ps4"), kPs4},               {T("vectorman"), kVectorman}, {T("vectorman2"), kVectorman},
    {T("coolspot"), kCoolspot},     {T("batrobin"), kBatrobin},   {T("sonickukls"), kSonickukls},
    {T("crudebster"), kCrudebster}, {T("mickmania"), kMickmania}, {T("alien3"), kAlien3},
};

// Builds one row per title at compile time, with title n at index n - 1. A row starts with the
// empty list and is then overwritten if kKnownPatches names the title, so the last entry for a
// title would win.
constexpr std::array<MegaDrivePatchEntry, MegaDriveM68kAndZ80Driver::kTitles> MakePatchTable() {
  std::array<MegaDrivePatchEntry, MegaDriveM68kAndZ80Driver::kTitles> table{};
  for (int i = 0; i < MegaDriveM68kAndZ80Driver::kTitles; ++i) {
    table[static_cast<size_t>(i)] = {i + 1, kNothing};
    for (const KnownPatch& k : kKnownPatches)
      if (k.title == i + 1) table[static_cast<size_t>(i)].ops = k.ops;
  }
  return table;
}
constexpr std::array<MegaDrivePatchEntry, MegaDriveM68kAndZ80Driver::kTitles> kPatchTable = MakePatchTable();

// Walks a list up to its kEnd and changes the two buffers in place. It calls itself for a header
// test, and a null list does nothing.
void ApplyOps(const Op* ops, uint8_t* main, uint8_t* work) {
  constexpr size_t kMain = MegaDriveM68kAndZ80Driver::kMainSize;
  for (const Op* op = ops; op && op->kind != Op::kEnd; ++op) {
    switch (op->kind) {
      case Op::kWords:
        for (size_t i = 0; i < op->count; ++i) {
          const size_t at = op->address + 2 * i;
          // Words that would run past the image are dropped. This break leaves the inner loop
          // alone, and the following operations are still applied.
          if (at + 1 >= kMain) break;
          main[at] = static_cast<uint8_t>(op->words[i] >> 8);
          main[at + 1] = static_cast<uint8_t>(op->words[i]);
        }
        break;
      case Op::kVector:
        // The 68000 reads vectors in big-endian order: target 0x00080A becomes the bytes 00 00 08
        // 0A. The address is not checked, so it must lie within the image.
        for (int i = 0; i < 4; ++i) main[op->address + i] = static_cast<uint8_t>(op->value >> (24 - 8 * i));
        break;
      case Op::kWorkByte:
        // The low 16 bits index the buffer: 0xFFD012 sets work[0xD012].
        work[op->address & 0xFFFF] = static_cast<uint8_t>(op->value);
        break;
      case Op::kIfHeader:
        // Exactly one of the two lists runs, and afterwards the outer list continues with its next
        // operation. The header is read as it stands now, so words written earlier in the same
        // list could change the result.
        ApplyOps(std::memcmp(main + op->address, op->text, op->count) == 0 ? op->then : op->otherwise, main, work);
        break;
      case Op::kEnd:
        break;
    }
  }
}

// A prefix comparison: the text's terminator is left out, and whatever follows in the header does
// not matter. The caller has to keep the address and length inside the image.
bool HeaderIs(const uint8_t* main, uint32_t address, const char* text) {
  return std::memcmp(main + address, text, std::strlen(text)) == 0;
}

// 125 microseconds, or 8000 ticks a second.
constexpr double kPacingPeriod = 0.000125;
// Z80 cycles run at once when the 68000 gives the bus back; see the 0xA11100 case of WriteIoAt.
constexpr int kBusReleaseCycles = 200;

// Every record's options: the shared ones with the Z80's clock divider
// before the filter's.
std::vector<ssDriverOptionSlot> RecordOptions(const char*) {
  // The record name is ignored, so all titles offer the same options.
  std::vector<ssDriverOptionSlot> o(std::begin(kMegaDriveMixOptions), std::end(kMegaDriveMixOptions));
  o.push_back({"sub_divs", MegaDriveM68kAndZ80Driver::kDefaultSubDivs, "SUB CPU clock division", {}});
  o.insert(o.end(), std::begin(kMegaDriveFilterOptions), std::end(kMegaDriveFilterOptions));
  return o;
}

}  // namespace

// ---- Registration and factory ----------------------------------------------

void MegaDriveM68kAndZ80Driver::Register(ssDriverRegistry& registry) {
  // Both vectors are static so that the pointer given to the registry stays valid for the life of
  // the program. `titles` is filled while `records` is being built, so it has to be declared
  // first.
  static std::vector<std::string> titles;
  static const std::vector<ssDriverTypeRecord> records = ssMegaDriveRecords(
      kRecordSubtypes, std::size(kRecordSubtypes), kRecordTitles, std::size(kRecordTitles), &RecordOptions, titles);
  registry.Register(kTag, &MegaDriveM68kAndZ80Driver::Create, records.data());
}

// The comparison is exact and case-sensitive. Null and unknown names give 0, and so do the record
// subtypes that have no title number, such as "god".
int MegaDriveM68kAndZ80Driver::FindTitle(const char* subtype) {
  if (!subtype) return 0;
  for (size_t i = 0; i < kTitleNames.size(); ++i)
    if (std::strcmp(subtype, kTitleNames[i]) == 0) return static_cast<int>(i + 1);
  return 0;
}

// The reverse of FindTitle; a number outside 1 to kTitles gives an empty string and not null.
const char* MegaDriveM68kAndZ80Driver::TitleName(int title) {
  return title >= 1 && title <= kTitles ? kTitleNames[static_cast<size_t>(title - 1)] : "";
}

const MegaDrivePatchEntry* MegaDriveM68kAndZ80Driver::PatchTable(size_t& count) {
  count = kPatchTable.size();
  return kPatchTable.data();
}

// Changes nothing for a title outside the table. It has to run after the image is loaded, since
// header tests read it, and before the 68000 is reset, since vectors may change.
void MegaDriveM68kAndZ80Driver::ApplyPatches(int title, uint8_t* main, uint8_t* work) {
  for (const MegaDrivePatchEntry& e : kPatchTable)
    if (e.title == title) ApplyOps(e.ops, main, work);
}

ssSoundDriver* MegaDriveM68kAndZ80Driver::Create(ssIfDriverConfig* config) {
  // The match is an index from 0 and title numbers start at 1, hence the + 1 below. A negative
  // index means the request is not for this driver.
  const int index = ssBoardMatchSubtype(config, kTag, kTitleNames.data(), kTitleNames.size());
  if (index < 0) return nullptr;
  // The player's one-driver rule: a second request while one lives gets none.
  return ssCreateDriverOnce(instance_, [&] { return new MegaDriveM68kAndZ80Driver(index + 1); });
}

// `title` counts only when no driver exists yet: a living instance is returned whatever its title
// is.
MegaDriveM68kAndZ80Driver* MegaDriveM68kAndZ80Driver::GetInstance(int title) {
  if (instance_) return instance_;
  return ssCreateDriverOnce(instance_, [&] { return new MegaDriveM68kAndZ80Driver(title); });
}

// The three buffers start zeroed and are not replaced during the driver's life. That matters
// because the memory maps and the Z80 bank window keep addressing them directly.
MegaDriveM68kAndZ80Driver::MegaDriveM68kAndZ80Driver(int title)
    : MegaDriveBoard(0, 1),
      title_(title),
      main_(new uint8_t[kMainSize]()),
      z80_ram_(new uint8_t[kZ80RamSize]()),
      work_(new uint8_t[kWorkSize]()) {
  SetBankImage(main_.get(), kMainSize);
}

// The Z80 leaves first, then the frame's processor, the 68000.
MegaDriveM68kAndZ80Driver::~MegaDriveM68kAndZ80Driver() {
  // Z80 set-up happens in Open, so a driver whose Open failed or never ran has nothing to exit.
  // Clearing instance_ makes the static bus handlers answer with their defaults.
  if (opened_) z80_.Exit();
  instance_ = nullptr;
}

// ---- Open ------------------------------------------------------------------

void MegaDriveM68kAndZ80Driver::PlaceImage(const uint8_t* buffer, size_t size, uint8_t* main) {
  ssMegaDrivePlaceImage(buffer, size, main, kMainSize);
}

// Reads the image header as well as the title lists, so Open calls it after loading. The flags are
// reset first, so a second call cannot inherit export or PAL from an earlier image.
void MegaDriveM68kAndZ80Driver::ApplySettings() {
  export_ = 0;
  pal_ = 0;
  frame_rate_ = In(kRate72, title_) ? 72 : 60;
  pacing_ = !In(kNoPacing, title_);
  if (In(kExportOnly, title_)) export_ = 1;
  if (In(kExportPal, title_)) export_ = pal_ = 1;
  const uint8_t* m = main_.get();
  // Three revisions are told apart: no "SEGA MEGA DRIVE" at 0x100 means export at 60 Hz; that text
  // with serial GM MK-1090 means export and PAL; that text with another serial leaves both flags
  // at 0.
  if (title_ == T("sf2plus")) {
    if (!HeaderIs(m, 0x100, "SEGA MEGA DRIVE"))
      export_ = 1;
    else if (HeaderIs(m, 0x180, "GM MK-1090"))
      export_ = pal_ = 1;
  }
  // The revision that kHyperdunk patches at its second address is also the one that gets export
  // and PAL.
  if (title_ == T("hyperdunk") && !HeaderIs(m, 0x180, "GM T-95083")) export_ = pal_ = 1;
  for (const TitleTimer& t : kTitleTimers) {
    if (t.title != title_) continue;
    title_timer_ = OwnTimer(kTitleTimerId, t.period);
  }
}

// Lays out the 68000's 24-bit bus for whichever CPU is selected, so slot 0 must be selected before
// the call.
void MegaDriveM68kAndZ80Driver::MapM68k() {
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, kMainSize - 1, main_.get());
  // Z80 RAM shares its 64 KiB page with the I/O range: data access only.
  cpumem_install_read(0xA00000, 0xA01FFF, z80_ram_.get());
  // The same buffer is the Z80's memory at 0x0000. Whatever the 68000 copies here is the program
  // the Z80 executes, with no transfer step between them.
  cpumem_install_write(0xA00000, 0xA01FFF, static_cast<void*>(z80_ram_.get()));
  // Byte and word accesses share one handler, which is not told the width. The range also takes in
  // addresses with no hardware behind them, 0xB00000 for requests and 0xF00000 and 0xF01000 for
  // the patched loops.
  cpumem_install_read8(0xA04000, 0xF0FFFF, &ReadIo);
  cpumem_install_read16(0xA04000, 0xF0FFFF, &ReadIo);
  cpumem_install_write8(0xA04000, 0xF0FFFF, &WriteIo);
  cpumem_install_write16(0xA04000, 0xF0FFFF, &WriteIo);
  // Work RAM is mapped for fetching too, so code that a game copies there can run.
  cpumem_map_code_ram(0xFF0000, 0xFFFFFF, work_.get());
  cpumem_finish_map();
}

// Lays out the Z80's 16-bit bus for the selected CPU, which must be slot 1. Reads and writes in
// 0x4000-0x7FFF take different handlers, because reading yields the YM2612 status while writing
// reaches the board's registers.
void MegaDriveM68kAndZ80Driver::MapZ80() {
  cpumem_set_bus16_le();
  cpumem_map_code_ram(0x0000, kZ80RamSize - 1, z80_ram_.get());
  cpumem_install_read(0x4000, 0x7FFF, &Z80ReadYm);
  cpumem_install_write(0x4000, 0x7FFF, &Z80WriteIo);
  // The window starts at the beginning of the image until the Z80 chooses another bank.
  MapBankWindow(0);
  cpumem_finish_map();
  cpumem_set_port_read(&Z80PortRead);
  cpumem_set_port_write(&Z80PortWrite);
}

bool MegaDriveM68kAndZ80Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MEGA DRIVE", driver_cpu::kM68000, driver_cpu::kZ80, "YM2612", "SEGA PSG");
  // A zero or negative divider gives the Z80 no clock: the board's own
  // divider is used then, and a larger one than kMaxSubDivs is held there.
  const int sub_divs = ssBoardOptionOr(config, "sub_divs", kDefaultSubDivs);
  // A divider of 0 or -3 becomes kDefaultSubDivs, values from 1 to kMaxSubDivs are kept, and
  // larger ones are cut to kMaxSubDivs. Update divides by the result, so it must never be 0. A
  // warning follows only when the value was changed.
  sub_divs_ = sub_divs <= 0 ? kDefaultSubDivs : std::min(sub_divs, kMaxSubDivs);
  if (sub_divs_ != sub_divs)
    AddWarning(kErrorText, ssOptionClampText("sub_divs", sub_divs, 1, kMaxSubDivs, sub_divs_));

  // The order is fixed: patches would be overwritten by a later load, and the settings and some
  // patches depend on the header. A failed load returns before either processor is set up, and
  // opened_ stays false.
  if (!ssMegaDriveLoadImage(*this, config, main_.get(), kMainSize)) return false;
  ApplyPatches(title_, main_.get(), work_.get());
  ApplySettings();

  // The 68000 owns memory slot 0 and the Z80 slot 1. Mapping calls act on the selected slot, so
  // each selection has to come before its Map call, and each Reset after it, because a reset 68000
  // fetches its stack pointer and start address from the map.
  cpu_.SetSlot(0);
  cpu_.InitWithAck(&m68000_info, nullptr);  // autovectored
  cpumem_select_cpu(0);
  MapM68k();
  cpu_.Reset();

  vector_ = 0xFF;
  z80_.SetSlot(1);
  z80_.Init(&z80_info, &Z80IrqAck);
  cpumem_select_cpu(1);
  MapZ80();
  z80_.Reset();
  // The boot run below executes the 68000, and the I/O handlers also assume slot 0 when they
  // reselect.
  cpumem_select_cpu(0);
  // From here on Update, OnTimer and Deliver take effect; before this they would touch processors
  // without a map.
  opened_ = true;

  // Has to come before StartSound, which is given the master clock, and before the frame timer,
  // which uses the rate. It replaces the rate set by ApplySettings.
  if (pal_) {
    master_ = kPalClock;
    frame_rate_ = 50;
  }

  StartSound(config, master_, false);

  // The program may write to the sound chips as it boots, so this follows StartSound. The frame
  // timer is created afterwards, which keeps its interrupts out of the boot run.
  if (!In(kNoBoot, title_)) cpu_.Execute(kBootCycles);

  frame_timer_ = OwnTimer(kFrameTimerId, 1.0 / frame_rate_);
  if (pacing_) {
    // OnTimer has no case for this id, so a tick changes no state of the driver.
    pacing_timer_ = OwnTimer(kPacingTimerId, kPacingPeriod);
  }
  return true;
}

// ---- Running ---------------------------------------------------------------

void MegaDriveM68kAndZ80Driver::RunBudgets(int m, int z, int* m_steps, int* z_steps) {
  // Each processor's budget is cut into quarters and the two take turns, so that neither runs far
  // ahead of the other while they exchange data. With m = 1000 there are four slices of 250; with
  // m = 1002 a fifth slice covers the remaining 2. The minimum of 1 keeps a budget below 4 from
  // producing empty slices and an endless loop.
  const int ms = std::max(m / 4, 1);
  const int zs = std::max(z / 4, 1);
  while (m > 0 || z > 0) {
    if (m > 0) {
      cpu_.Execute(ms);
      m -= ms;
      // The step counters are optional: Update passes null for both.
      if (m_steps) ++*m_steps;
    }
    if (z > 0) {
      // A Z80 held off the bus runs nothing, yet its budget is still reduced below; otherwise the
      // loop would never end.
      if (z80_running_) {
        z80_.Execute(zs);
        // Running the Z80 leaves its memory map selected, and the next 68000 slice needs slot 0.
        cpumem_select_cpu(0);
        if (z_steps) ++*z_steps;
      }
      z -= zs;
    }
  }
}

void MegaDriveM68kAndZ80Driver::Update(double step_seconds, double) {
  if (!opened_) return;
  // The 68000 runs at a seventh of the master clock: at 7,670,453 cycles a second, a step of 125
  // microseconds comes to 958. The cast drops the fraction, and a step too short for one cycle
  // runs nothing. The Z80 uses sub_divs_ in the same way.
  const int m = static_cast<int>(master_ / 7.0 * step_seconds);
  const int z = static_cast<int>(static_cast<double>(master_) / sub_divs_ * step_seconds);
  RunBudgets(m, z, nullptr, nullptr);
}

void MegaDriveM68kAndZ80Driver::RaiseM68k(int level) {
  // One pending level: a new one replaces whatever was asserted before.
  const int slot = cpumem_current_cpu();
  for (int line : {1, 4, 6})
    if (line != level) cpu_.SetLine(line, CPU_LINE_CLEAR);
  // The line stays asserted until the program writes one of the 0xF00000-0xF00004 ports or another
  // level is raised; nothing here takes it back by itself.
  cpu_.SetLine(level, CPU_LINE_ASSERT);
  // A timer or a play request can arrive with either CPU selected, so the earlier selection is put
  // back.
  cpumem_select_cpu(slot);
}

// Drops all levels without asking which one was served, which is enough because RaiseM68k leaves
// at most one asserted.
void MegaDriveM68kAndZ80Driver::ClearM68kLevel() {
  for (int line : {1, 4, 6}) cpu_.SetLine(line, CPU_LINE_CLEAR);
}

void MegaDriveM68kAndZ80Driver::Z80FrameInterrupt(int limit) {
  const int slot = cpumem_current_cpu();
  bool enabled = false;
  // A pulse sent while the Z80 has interrupts disabled would be lost, so the Z80 is run in small
  // steps until IFF1 is set. If `limit` steps pass without that, this frame's interrupt is left
  // out.
  for (int step = 0; step < limit && !enabled; ++step) {
    z80_.Execute(kZ80WaitCycles);
    enabled = z80_.GetRegister(Z80_IFF1) != 0;
  }
  if (enabled) {
    // Z80IrqAck hands this value over during the acknowledge, so it has to be set before the
    // pulse.
    vector_ = 0xFF;
    z80_.PulseLine(0);
  }
  cpumem_select_cpu(slot);
}

void MegaDriveM68kAndZ80Driver::OnTimer(int id) {
  if (!opened_) return;
  switch (id) {
    case kBoardFmTimerB:
      // The chip's timer B may run in any game, but only the titles in kTimerB take an interrupt
      // from it.
      if (In(kTimerB, title_)) RaiseM68k(4);
      break;
    case kFrameTimerId:
      switch (FrameKindOf(title_)) {
        case FrameKind::kLevel6: RaiseM68k(6); break;
        case FrameKind::kLevel4: RaiseM68k(4); break;
        case FrameKind::kLevel6Z80:
          // The 68000's line is raised before the wait, but its handler runs in a later slice,
          // since only the Z80 executes inside Z80FrameInterrupt.
          RaiseM68k(6);
          Z80FrameInterrupt(kZ80WaitSteps);
          break;
        case FrameKind::kLevel6Z80Long:
          RaiseM68k(6);
          Z80FrameInterrupt(kZ80LongWaitSteps);
          break;
        case FrameKind::kNone: break;
      }
      break;
    case kTitleTimerId:
      // Created only for the titles in kTitleTimers, so no list is checked here.
      RaiseM68k(4);
      break;
    default:
      break;
  }
}

// Writes key register 0x28 once per channel code with the operator bits at 0, which releases all
// four operators. Codes 0-2 and 4-6 are the six channels; 3 names none of them and has no use.
// Nothing happens before the chip exists.
void MegaDriveM68kAndZ80Driver::FmKeyOff() {
  if (!fm_) return;
  for (int c = 0; c <= 6; ++c) {
    // The register number is written again for each channel, so the result does not depend on what
    // was selected before.
    fm_->Write(0, 0x28);
    fm_->Write(1, c);
  }
}

// Restarts the program from its reset vector. Main memory and work RAM are left as they are, so
// patches and delivered bytes survive.
void MegaDriveM68kAndZ80Driver::ResetM68k() {
  const int slot = cpumem_current_cpu();
  cpu_.Reset();
  cpumem_select_cpu(slot);
}

// Writes past the image are dropped, which keeps an address between the image and work RAM from
// landing in other memory.
void MegaDriveM68kAndZ80Driver::PutMain(uint32_t address, uint8_t value) {
  if (address < kMainSize) main_[address] = value;
}

// Sends one byte to the right buffer by address: 0xFFF809 sets work_[0xF809], while 0x1FFF06 goes
// into the program image, where it alters an instruction's operand.
void MegaDriveM68kAndZ80Driver::PutByte(uint32_t address, uint8_t value) {
  if (address >= 0xFF0000)
    work_[address & 0xFFFF] = value;
  else
    PutMain(address, value);
}

// High byte first, as the 68000 stores words. The two bytes are placed separately, so an odd
// address works as well: code 0x0102 leaves 01 and then 02.
void MegaDriveM68kAndZ80Driver::PutWord(uint32_t address, uint16_t value) {
  PutByte(address, static_cast<uint8_t>(value >> 8));
  PutByte(address + 1, static_cast<uint8_t>(value));
}

// Applies the title's delivery in a fixed order: an optional stop, the writes, key-off, the
// interrupt, then an optional boot run. The program must not see the interrupt before the bytes it
// will read are in place.
void MegaDriveM68kAndZ80Driver::Deliver(int code) {
  const Delivery* d = DeliveryOf(title_);
  if (!d) return;
  const uint16_t c = static_cast<uint16_t>(code);
  const uint8_t low = static_cast<uint8_t>(c);
  // A title with this flag must not have a stop that goes through Play: Play would come back here
  // and the two would call each other without end. artalive uses the reset stop, which does not.
  if (d->flags & kRestart) Stop();  // its stop resets the 68000
  for (size_t i = 0; i < d->puts.size(); ++i) {
    const PutOp& p = d->puts[i];
    switch (p.put) {
      case Put::kNone: break;
      case Put::kByte: PutByte(p.address, low); break;
      case Put::kWord: PutWord(p.address, c); break;
      case Put::kZero: PutByte(p.address, 0); break;
      case Put::kOne: PutByte(p.address, 1); break;
      case Put::kFF:
        // With kFillFour the first entry covers four bytes, so wrestleb gets 0xFF at 0xFFF43A to
        // 0xFFF43D and then the code word at 0xFFF43E.
        for (uint32_t k = 0; k < ((d->flags & kFillFour) && i == 0 ? 4u : 1u); ++k) PutByte(p.address + k, 0xFF);
        break;
      case Put::kComplement: PutByte(p.address, static_cast<uint8_t>(~low)); break;
      case Put::kBkPair:
        // Code 0x0123 gives the bytes 02 23. The added 1 keeps the first byte apart from the 0
        // that code 0xFFFF, the stop of these titles, writes.
        PutByte(p.address, c == 0xFFFF ? 0 : static_cast<uint8_t>((c >> 8) + 1));
        PutByte(p.address + 1, c == 0xFFFF ? 0 : low);
        break;
      case Put::kTetris:
        // Code 0x0105 gives 01 05 and code 0 gives 00 00. A code such as 0x0200 gives 01 00,
        // because the first byte tests the whole code.
        PutByte(p.address, c != 0 ? 1 : 0);
        PutByte(p.address + 1, low);
        break;
    }
  }
  // Codes whose low byte is 0x00 to 0x0D silence the FM channels first; from 0x0E on, sounding
  // notes are left alone.
  if ((d->flags & kFantasia) && low < 0x0E) FmKeyOff();
  if (d->flags & kLine1) RaiseM68k(1);
  if (d->flags & (kRestart | kDynabros)) {
    const int slot = cpumem_current_cpu();
    cpu_.Execute(kBootCycles);
    cpumem_select_cpu(slot);
  }
  // Reads two bytes that lie in Z80 RAM after the run above, so it has to come last. The values
  // 0x12 and 0x34 would put the window at 0x123400.
  if (d->flags & kDynabros) MapBankWindow(uint64_t{z80_ram_[0x1C00]} * 0x10000 + uint64_t{z80_ram_[0x1C01]} * 0x100);
}

bool MegaDriveM68kAndZ80Driver::Play(int code) {
  // The request ports are filled whatever the title, even before Open; the program reads them at
  // 0xB00002 and 0xB00000. Codes keep 16 bits, so 0x10005 becomes 5.
  request_code_ = static_cast<uint16_t>(code);
  request_flag_ = 1;
  if (opened_ && title_ >= 1 && title_ <= kTitles) Deliver(code);
  return true;
}

// Carries out the title's stop action. The kinds that go through Play leave their stop code in the
// request ports, as any other request does.
bool MegaDriveM68kAndZ80Driver::Stop() {
  const StopAction s = StopOf(title_);
  switch (s.kind) {
    case StopKind::kPlay: Play(s.value); break;
    // Takes effect when the program next reads this byte; no interrupt announces it.
    case StopKind::kPoke: PutByte(s.address, static_cast<uint8_t>(s.value)); break;
    case StopKind::kPlayKeyOff:
      Play(s.value);
      FmKeyOff();
      break;
    case StopKind::kPokeKeyOff:
      PutByte(s.address, static_cast<uint8_t>(s.value));
      // This title has a second byte to clear, which the table row has no room for.
      if (title_ == T("fantasia")) PutByte(0xFF078E, 0);
      FmKeyOff();
      break;
    case StopKind::kReset:
      // A 68000 that Open has not set up cannot be reset, while the key-off below has its own test
      // for a chip.
      if (opened_) ResetM68k();
      FmKeyOff();
      break;
    case StopKind::kVermilion:
      Play(0);
      // Goes through the Z80's register path: address port, then data port of the chip's second
      // half. Register 0xB6 there holds channel 6's panning, and 0xC0 turns both its left and
      // right outputs on.
      Z80Write(0x4002, 0xB6);
      Z80Write(0x4003, 0xC0);
      break;
  }
  return true;
}

// ---- 68000 I/O -------------------------------------------------------------

uint32_t MegaDriveM68kAndZ80Driver::ReadIo(uint32_t address) {
  return instance_ ? instance_->ReadIoAt(address & 0xFFFFFF) : 0;
}

void MegaDriveM68kAndZ80Driver::WriteIo(uint32_t address, uint32_t value) {
  if (instance_) instance_->WriteIoAt(address & 0xFFFFFF, value);
}

uint32_t MegaDriveM68kAndZ80Driver::ReadIoAt(uint32_t address) {
  // The four YM2612 ports are the only addresses passed on by range; the others are matched
  // exactly, so a neighbour such as 0xA10000 reads 0.
  if (address >= 0xA04000 && address <= 0xA04003) return fm_ ? fm_->Read(static_cast<int>(address & 3)) : 0;
  switch (address) {
    // The console's version register: bit 7 marks an export machine and bit 6 PAL. Export with PAL
    // gives 128 + 64 = 0xC0, a domestic 60 Hz machine gives 0.
    case 0xA10001: return static_cast<uint32_t>(export_ * 128 + pal_ * 64);
    // Reads 0 once the Z80 is stopped, which is what a program waits for after requesting the bus.
    // The stop takes effect with the write itself, so the first read already shows it.
    case 0xA11100: return static_cast<uint32_t>(z80_running_);
    case 0xA11200: return 0xFF;
    case 0xB00000: return request_flag_;
    case 0xB00002: return request_code_;
    case 0xC00005:
      // Bit 3 of the video status is the vertical blank flag. It flips on each read, so a loop
      // waiting for either state ends after two reads at most.
      video_status_ ^= 0x08;
      return video_status_;
    default: return 0;
  }
}

void MegaDriveM68kAndZ80Driver::WriteIoAt(uint32_t address, uint32_t value) {
  if (address >= 0xA04000 && address <= 0xA04003) {
    // The chip takes bytes, so the upper half of a word is dropped.
    if (fm_) fm_->Write(static_cast<int>(address & 3), static_cast<int>(value & 0xFF));
    return;
  }
  switch (address) {
    case 0xA11100:
      // Any nonzero value requests the bus, which accepts both a byte write of 0x01 and a word
      // write of 0x0100.
      if ((value & 0xFFFF) != 0) {
        z80_running_ = 0;
      } else {
        z80_running_ = 1;
        // The Z80 runs a little at once, so it can pick up what was just put in its RAM even if
        // the 68000 takes the bus back within the same slice. This happens in the middle of a
        // 68000 slice, hence the reselection of slot 0.
        z80_.Execute(kBusReleaseCycles);
        cpumem_select_cpu(0);
      }
      break;
    case 0xA11200:
      // Writing 0 asserts the Z80's reset, which is carried out immediately together with clearing
      // the bank latch. Releasing it with a nonzero value needs no action.
      if ((value & 0xFFFF) == 0) {
        z80_.Reset();
        bank_latch_.Clear();
        cpumem_select_cpu(0);
      }
      break;
    case 0xB00000:
      request_flag_ = static_cast<uint16_t>(value);
      // A loop polling for requests writes 0 here on each idle pass, so ending the slice stops it
      // from spinning through the rest of its cycles. A new request can only come from outside the
      // slice.
      cpu_.EndSlice();
      break;
    case 0xC00011: psg_->Write(static_cast<int>(value & 0xFF)); break;
    case 0xF00000:
    case 0xF00002:
    // A byte clear of any of these acknowledges the interrupt. The patched handlers write here
    // just before they return.
    case 0xF00004: ClearM68kLevel(); break;
    // The patched idle loop writes here on each pass and thus gives up the remaining cycles of the
    // slice.
    case 0xF01000: cpu_.EndSlice(); break;
    default: break;
  }
}

// ---- Z80 side --------------------------------------------------------------

uint32_t MegaDriveM68kAndZ80Driver::Z80ReadYm(uint32_t address) {
  // Only 0x4000 returns the chip's status; the rest of 0x4000-0x7FFF reads 0, as it does without a
  // driver or chip.
  if (!instance_ || !instance_->fm_ || (address & 0xFFFF) != 0x4000) return 0;
  return instance_->fm_->Read(0);
}

// Forwards to the board's Z80Write, which Stop also calls directly for vermilion.
void MegaDriveM68kAndZ80Driver::Z80WriteIo(uint32_t address, uint32_t value) {
  if (instance_) instance_->Z80Write(address & 0xFFFF, static_cast<uint8_t>(value));
}

uint8_t MegaDriveM68kAndZ80Driver::Z80PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0; }

// The Z80's I/O ports are plain storage: a byte written here comes back from Z80PortRead, and
// nothing else in this driver uses it.
void MegaDriveM68kAndZ80Driver::Z80PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}

int MegaDriveM68kAndZ80Driver::Z80IrqAck(int line) {
  // Answers with vector_, which OnTimer's Z80 path sets just before its pulse. 0xFF is also the
  // answer when no driver exists; in interrupt mode 0 it is RST 38h.
  return instance_ ? instance_->z80_.AcknowledgeHold(line, instance_->vector_) : 0xFF;
}
