/*
 * Describes the PC-88VA DOS player to the shared DOS player template instead of implementing it.
 * The specification ties together the tag, the processor, the optional archive, the record table
 * and the function that turns a title's subtype into a board number.
 */
#include "drivers/pcmachines/pc88vados_driver.h"

#include <iterator>
#include <vector>

#include "drivers/base/board_driver.h"
#include "drivers/base/driver_registry.h"
#include "drivers/pcmachines/pc98_record_parts.h"

namespace {

constexpr const char* kTag = "pc88vados";
// The position of a word is the board number that match_board returns, so reordering the words
// would select the wrong board.
constexpr const char* kWords[] = {"opn", "opna"};  // boards 0 and 1

#define VA_SSG(chip) {"ssg_mix", -4, chip "(SSG) mixing level"}
const ssDriverTypeRecord kRecords[] = {
    {kTag, "opn", {"NEC PC-88VA + PC-Engine + MSE"}, DOS_FILES,
     {{"clockmul", 2, "x86 clock multiple"}, {"opn_mix", 384, "YM2203(TOTAL) mixing level"},
      {"fm_mix", 0, "YM2203(FM) mixing level"}, VA_SSG("YM2203"), FM3EX, DOS_TAIL}},
    {kTag, "opna", {"NEC PC-88VA2 + PC-Engine + MSE"}, DOS_FILES,
     {{"clockmul", 2, "x86 clock multiple"}, {"opna_mix", 384, "YM2608(TOTAL) mixing level"},
      {"fm_mix", 0, "YM2608(FM) mixing level"}, VA_SSG("YM2608"), {"rhy_mix", 0, "YM2608(Rhythm) mixing level"},
      {"adpcm_mix", 0, "YM2608(ADPCM) mixing level"}, FM3EX, DOS_TAIL}},
    {},
};
#undef VA_SSG

int match_board(ssIfDriverConfig* config, const char* tag) {
  return ssBoardMatchSubtype(config, tag, kWords, std::size(kWords));
}

}  // namespace

// No archive is no error for a title of texts alone.
const PcDosSpec PC88VADOS::kSpec = {kTag, "PC-88VA(DOS)", driver_cpu::kHostUPD9002, true, &match_board, &Records};

const ssDriverTypeRecord* PC88VADOS::Records() { return kRecords; }
