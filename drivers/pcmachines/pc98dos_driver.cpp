/*
 * Supplies the data that turns the shared DOS player base into the PC-9801 driver. The base's
 * Register hands the tag and the rows to the registry, and its Create calls match_board through
 * kSpec, making a driver only when the board is not -1. Open then takes the machine name, the
 * processor and the archive rule from the same spec, so no driver logic beyond the word lookup is
 * needed here.
 */
#include "drivers/pcmachines/pc98dos_driver.h"

#include <iterator>
#include <vector>

#include "drivers/base/board_driver.h"
#include "drivers/base/driver_registry.h"
#include "drivers/pcmachines/pc98_record_parts.h"

namespace {

constexpr const char* kTag = "pc98dos";

struct TypeWord {
  const char* word;
  int board;
};
// Matching reads this table and not the rows below, so a new row needs its word here too. Words
// may share a board: "amd98" gives 4 like "amd" and has no row of its own.
constexpr TypeWord kTypeWords[] = {
    {"beep", 0},        {"opn", 1},          {"opna", 2},        {"opn3l", 14},          {"asb", 13},
    {"86", 12},         {"86chibioto", 3},   {"amd", 4},         {"amd98", 4},           {"amd98opn", 5},
    {"soundorchestra", 6},
    {"soundorchestrav", 7}, {"otomichan", 8}, {"otomix2", 9},    {"86+otomix2", 10},     {"soundblaster16", 11},
};

#define TITLE(suffix) {"NEC PC-9801 series" suffix " + DOS3.30"}
// The commas inside the braced options split them into several macro arguments, and __VA_ARGS__
// joins them again unchanged. The suffix must be a string literal: " with ASB-01" gives "NEC
// PC-9801 series with ASB-01 + DOS3.30".
#define RECORD(subtype, suffix, ...) {kTag, subtype, TITLE(suffix), DOS_FILES, {PC98_HEAD, __VA_ARGS__, PC98_MIDI, DOS_TAIL}}

const ssDriverTypeRecord kRecords[] = {
    RECORD("beep", "", {"beep_mix", 256, "BEEP mixing level"}),
    RECORD("opn", " with PC-9801-26K", SND_ROM, OPN_LEVELS, FM3EX),
    RECORD("opna", " with Speak Board", SND_ROM, OPNA_LEVELS(""), FM3EX),
    RECORD("opn3l", " with SXM-F", SND_ROM, {"opn3l_mix", 384, "YMF288 mixing level"}, FM3EX),
    RECORD("asb", " with ASB-01", SND_ROM, OPNA_RHYTHM_LEVELS(-18), FM3EX),
    RECORD("86", " with PC-9801-86", SND_ROM, OPNA_RHYTHM_LEVELS(-18), PCM86_LEVEL, FM3EX),
    RECORD("86chibioto", " with PC-9801-86/Chibioto", SND_ROM, OPNA_RHYTHM_LEVELS(-18), PCM86_LEVEL, FM3EX),
    RECORD("amd", " with AMD-98", SND_ROM, {"amd_mix", 256, "AMD-98 mixing level"}),
    RECORD("soundorchestra", " with SOUND ORCHESTRA", SND_ROM, {"opn_mix", 384, "YM2203 mixing level"},
           {"opl_mix", 384, "YM3812 mixing level"}),
    RECORD("soundorchestrav", " with SOUND ORCHESTRA V", SND_ROM, {"opn_mix", 384, "YM2203 mixing level"},
           {"opl_mix", 384, "Y8950 mixing level"}),
    RECORD("otomichan", " with OTOMICHAN", SND_ROM, OPNA_LEVELS(""), OPN2C_LEVEL, FM3EX),
    RECORD("otomix2", " with OTOMICHAN x2", SND_ROM, OPNA_LEVELS(" "), OPN2C_LEVEL, PCM86_LEVEL, FM3EX),
    RECORD("86+otomix2", " with PC-9801-86/Chibioto + OTOMICHAN x2", SND_ROM, OPNA_LEVELS(" "), OPN2C_LEVEL, FM3EX),
    RECORD("soundblaster16", " with SoundBlaster16", {"opl3_mix", 384, "YMF262 mixing level"}),
    {},
};

#undef TITLE
#undef RECORD

int match_board(ssIfDriverConfig* config, const char* tag) {
  const char* words[std::size(kTypeWords)];
  // The words keep the table's order, so the index that comes back also selects the board: "opn3l"
  // is index 3 and gives board 14.
  for (size_t i = 0; i < std::size(kTypeWords); ++i) words[i] = kTypeWords[i].word;
  const int index = ssBoardMatchSubtype(config, tag, words, std::size(words));
  return index < 0 ? -1 : kTypeWords[index].board;
}

}  // namespace

const ssDriverTypeRecord* PC98DOS::Records() { return kRecords; }

int PC98DOS::BoardOf(const std::string& type) {
  for (const TypeWord& t : kTypeWords)
    if (type == t.word) return t.board;
  return -1;
}

const PcDosSpec PC98DOS::kSpec = {kTag, "PC-9801VX(DOS)", driver_cpu::kI80286, false, &match_board, &Records};
