/*
 * Registers the "pcat" rows and makes the player for the sound card that an entry's type word
 * names. The word's place in kWords is the board number, which goes from MatchBoard through Create
 * to the constructor.
 */
#include "drivers/pcmachines/pcat_driver.h"

#include <iterator>
#include <string>

#include "drivers/base/board_driver.h"
#include "drivers/base/driver_registry.h"
#include "drivers/pcmachines/pc98_record_parts.h"

namespace {

constexpr const char* kTag = "pcat";
// Boards 0-6 in order.
constexpr const char* kWords[] = {"beep", "adlib", "soundblasterpro", "soundblaster16", "tandy", "ps1", "gameblaster"};

// PCAT_BOARDS expands this once per board; the {} after it in kRecords is the empty row that ends
// the table.
#define ROW(subtype, title, ...) \
  {kTag, subtype, {title}, PC98_FILES(), {PCAT_HEAD, __VA_ARGS__, HOST_PORT_TAIL, PC98_WSTIMER}},
const ssDriverTypeRecord kRecords[] = {PCAT_BOARDS(ROW){}};
#undef ROW

}  // namespace

void PCAT::Register(ssDriverRegistry& registry) { registry.Register(kTag, &PCAT::Create, kRecords); }

int PCAT::MatchBoard(ssIfDriverConfig* config, const char* tag) {
  return ssBoardMatchSubtype(config, tag, kWords, std::size(kWords));
}

ssSoundDriver* PCAT::Create(ssIfDriverConfig* config) {
  return OnBoard(MatchBoard(config, kTag));
}

PCAT::PCAT(int board) {
  Initialize();
  CreateSoundBoard(board);
}

bool PCAT::Open(ssIfDriverConfig* config) {
  // The title loader is passed as a callback that reports through `no_adpcm`.
  return OpenProgram(config, "PC/AT", driver_cpu::kI80386,
                     [&](bool& no_adpcm) { return LoadHostPortTitle(config, false, no_adpcm); });
}
