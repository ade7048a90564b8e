/*
 * Drives PC-9801 titles whose player program is loaded from an archive and then runs on the
 * emulated machine. Two family tags are registered with one Create, which finds the entry's type
 * word, turns it into a board number and gets the single instance through Once. The constructor
 * sets up the machine model and the sound board. Open comes later and passes the title loading to
 * the base's OpenProgram as a callback, while Play, Stop and the timing stay with the base.
 */
#include "drivers/pcmachines/pc98vx_driver.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/pcmachines/pc98_record_parts.h"
#include "drivers/pcmachines/pc_items.h"
#include "drivers/pcmachines/pc_views.h"
#include "machines/cpu286/i286.h"
#include "sound/chips/memory_dump.h"
#include "sound/fm/y8950.h"
#include "sound/fm/ym2608.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kPc98Tag = "pc98";
constexpr const char* kPc98vxTag = "pc98vx";

struct TypeWord {
  const char* word;
  int board;
};
// BoardOf searches by word, so the order is free, but each word in Create's kWords must be here as
// well. Board numbers need not be unique: "amd" and "amd98" both give 4.
constexpr TypeWord kTypeWords[] = {
    {"beep", 0},           {"opn", 1},         {"opna", 2},       {"86chibioto", 3},      {"amd", 4},
    {"amd98", 4},
    {"soundorchestra", 6}, {"soundorchestrav", 7}, {"otomichan", 8}, {"otomix2", 9},     {"86+otomix2", 10},
    {"soundblaster16", 11}, {"86", 12},        {"asb", 13},       {"opn3l", 14},
};

// Expands to a comma-separated run of options, so one name in a row adds them all.
#define PC98_TAIL PC98_MIDI, HOST_PORT_TAIL
#define PC98_PCMX8 {"use_pcmx8", 0, "use ADPCM x8bit mode"}
// The leading comma is part of the argument: a row passes this to PC98_FILES to append an ADPCM
// entry after the usual ones, and leaves the parentheses empty to append nothing.
#define ADPCM_REGION(text) , {"adpcm", text}
#define TITLE(suffix) {"NEC PC-9801VX21" suffix}

// Create does not read these rows, so a new one also needs its word in kWords and kTypeWords
// before an entry can select it. The rows differ by what the board has: "beep", "amd" and
// "soundblaster16" leave out SND_ROM, and the x8 ADPCM option appears just for "opna", "86" and
// "86chibioto".
const ssDriverTypeRecord kRecords[] = {
    {kPc98vxTag, "beep", TITLE(""), PC98_FILES(),
     {PC98_HEAD, {"beep_mix", 256, "BEEP mixing level"}, {"beep_type", 1, "BEEP type 0:~M 1:VM"}, PC98_TAIL,
      PC98_WSTIMER}},
    {kPc98vxTag, "opn", TITLE(" with PC-9801-26K"), PC98_FILES(),
     {PC98_HEAD, SND_ROM, {"opn_mix", 384, "YM2203(TOTAL) mixing level"}, {"fm_mix", 0, "YM2203(FM) mixing level"},
      {"ssg_mix", -13, "YM2203(SSG) mixing level"}, FM3EX, PC98_TAIL, PC98_WSTIMER}},
    {kPc98vxTag, "opna", TITLE(" with Speak Board"), PC98_FILES(ADPCM_REGION("YM2608 ADPCM data")),
     {PC98_HEAD, SND_ROM, OPNA_LEVELS(""), FM3EX, PC98_TAIL, PC98_PCMX8, PC98_WSTIMER}},
    {kPc98vxTag, "opn3l", TITLE(" with SXM-F"), PC98_FILES(),
     {PC98_HEAD, SND_ROM, {"opn3l_mix", 384, "YMF288 mixing level"}, FM3EX, PC98_TAIL, PC98_WSTIMER}},
    {kPc98vxTag, "asb", TITLE(" with ASB-01"), PC98_FILES(),
     {PC98_HEAD, SND_ROM, {"opna_mix", 384, "YM2608(TOTAL) mixing level"}, {"fm_mix", 0, "YM2608(FM) mixing level"},
      {"ssg_mix", -13, "YM2608(SSG) mixing level"}, {"rhy_mix", 0, "YM2608(Rhythm) mixing level"}, FM3EX, PC98_TAIL,
      PC98_WSTIMER}},
    {kPc98vxTag, "86", TITLE(" with PC-9801-86"), PC98_FILES(),
     {PC98_HEAD, SND_ROM, {"opna_mix", 384, "YM2608(TOTAL) mixing level"}, {"fm_mix", 0, "YM2608(FM) mixing level"},
      {"ssg_mix", -18, "YM2608(SSG) mixing level"}, {"rhy_mix", 0, "YM2608(Rhythm) mixing level"},
      {"pcm_mix", 256, "86PCM mixing level"}, FM3EX, PC98_TAIL, PC98_PCMX8, PC98_WSTIMER}},
    {kPc98vxTag, "86chibioto", TITLE(" with PC-9801-86/Chibioto"), PC98_FILES(ADPCM_REGION("YM2608 ADPCM data")),
     {PC98_HEAD, SND_ROM, {"opna_mix", 384, "YM2608(TOTAL) mixing level"}, {"fm_mix", 0, "YM2608(FM) mixing level"},
      {"ssg_mix", -18, "YM2608(SSG) mixing level"}, {"rhy_mix", 0, "YM2608(Rhythm) mixing level"},
      {"pcm_mix", 256, "86PCM mixing level"}, FM3EX, PC98_TAIL, PC98_PCMX8, PC98_WSTIMER}},
    {kPc98vxTag, "amd", TITLE(" with AMD-98"), PC98_FILES(),
     {PC98_HEAD, {"amd_mix", 256, "AMD-98 mixing level"}, PC98_TAIL, PC98_WSTIMER}},
    {kPc98vxTag, "soundorchestra", TITLE(" with SOUND ORCHESTRA"), PC98_FILES(),
     {PC98_HEAD, SND_ROM, {"opn_mix", 384, "YM2203 mixing level"}, {"opl_mix", 384, "YM3812 mixing level"},
      PC98_TAIL, PC98_WSTIMER}},
    {kPc98vxTag, "soundorchestrav", TITLE(" with SOUND ORCHESTRA V"), PC98_FILES(ADPCM_REGION("Y8950 ADPCM data")),
     {PC98_HEAD, SND_ROM, {"opn_mix", 384, "YM2203 mixing level"}, {"opl_mix", 384, "Y8950 mixing level"}, PC98_TAIL,
      PC98_WSTIMER}},
    {kPc98vxTag, "otomichan", TITLE(" with OTOMICHAN"), PC98_FILES(),
     {PC98_HEAD, SND_ROM, OPNA_LEVELS(""), {"opn2c_mix", 384, "YM3438 mixing level"}, FM3EX, PC98_TAIL,
      PC98_WSTIMER}},
    {kPc98vxTag, "otomix2", TITLE(" with OTOMICHAN x2"), PC98_FILES(),
     {PC98_HEAD, SND_ROM, OPNA_LEVELS(" "), {"opn2c_mix", 384, "YM3438 mixing level"}, FM3EX, PC98_TAIL,
      PC98_WSTIMER}},
    {kPc98vxTag, "86+otomix2", TITLE(" with PC-9801-86/Chibioto + OTOMICHAN x2"), PC98_FILES(),
     {PC98_HEAD, SND_ROM, OPNA_LEVELS(" "), {"opn2c_mix", 384, "YM3438 mixing level"},
      {"pcm_mix", 256, "86PCM mixing level"}, FM3EX, PC98_TAIL, PC98_WSTIMER}},
    {kPc98vxTag, "soundblaster16", TITLE(" with SoundBlaster16"), PC98_FILES(),
     {PC98_HEAD, {"opl3_mix", 384, "YMF262 mixing level"}, PC98_TAIL, PC98_WSTIMER}},
    {},
};

#undef PC98_TAIL
#undef PC98_PCMX8
#undef ADPCM_REGION
#undef TITLE

}  // namespace

void PC98VX::Register(ssDriverRegistry& registry) {
  // The plain tag is accepted but brings no rows of its own. Both tags lead to the same Create,
  // which tells them apart by the one that matches.
  registry.Register(kPc98Tag, &PC98VX::Create, nullptr);
  registry.Register(kPc98vxTag, &PC98VX::Create, kRecords);
}

const ssDriverTypeRecord* PC98VX::Records() { return kRecords; }

// The comparison is exact and case-sensitive.
int PC98VX::BoardOf(const std::string& type) {
  for (const TypeWord& t : kTypeWords)
    if (type == t.word) return t.board;
  return -1;
}

ssSoundDriver* PC98VX::Create(ssIfDriverConfig* config) {
  // "amd" is the AMD-98 row's name; "amd98" the word older title lists use.
  static const char* const kWords[] = {"beep",       "opn",       "opna",       "86chibioto",     "amd",  "amd98",
                                       "soundorchestra", "soundorchestrav", "otomichan", "otomix2", "86+otomix2",
                                       "soundblaster16", "86",    "asb",        "opn3l"};
  // The model follows the tag that matched, with the plain family tried first. A "pc98vx" entry of
  // type "86" fails the first match, so the model becomes 110, and index 12 from the second match
  // gives board 12.
  int model = kModelPlain;
  int index = ssBoardMatchSubtype(config, kPc98Tag, kWords, std::size(kWords));
  if (index < 0) {
    model = kModelVX;
    index = ssBoardMatchSubtype(config, kPc98vxTag, kWords, std::size(kWords));
  }
  // An entry of neither family ends here, before an instance is made.
  if (index < 0) return nullptr;
  // The index cannot stand in for the board: "amd98" is index 5 but board 4. Once, unlike OnBoard,
  // does not test for -1, so BoardOf has to know each word that can match.
  return Once(model, BoardOf(kWords[index]));
}

// Runs inside Once, which can reach this private constructor because the base is a friend. The
// model is 100 or 110, as chosen by Create.
PC98VX::PC98VX(int model, int board) : model_(model) {
  Initialize(model);
  CreateSoundBoard(board);
}

bool PC98VX::Open(ssIfDriverConfig* config) {
  // The callback runs after the host's options, which reset the core, and before the core's
  // callbacks are installed. If it returns false, Open stops there with the driver's error already
  // set. The true argument has "adpcm" items loaded too, and adpcm_loaded carries the result on to
  // the sound set-up. Both models show the same machine name.
  return OpenProgram(config, "PC-9801VX", driver_cpu::kI80286,
                     [&](bool& adpcm_loaded) { return LoadHostPortTitle(config, true, adpcm_loaded); });
}
