/*
 * Builds the PC-9821 player for host-port programs. Its records are derived from those of the
 * PC-9801VX, keeping the subtypes that BoardOf knows, so one word table decides both which rows
 * exist and which board a title gets. Open runs the shared opening sequence with a callback that
 * loads the title and records whether ADPCM data came with it.
 */
#include "drivers/pcmachines/pc9821_driver.h"

#include <iterator>
#include <string>
#include <vector>

#include "drivers/base/board_driver.h"
#include "drivers/base/driver_registry.h"
#include "drivers/pcmachines/pc98vx_driver.h"
#include "drivers/pcmachines/pc_records.h"

namespace {

constexpr const char* kTag = "pc9821";
constexpr const char* kPc98Title = "NEC PC-9801VX21";
constexpr const char* kTitle = "NEC PC-9821";

struct TypeWord {
  const char* word;
  int board;
};
constexpr TypeWord kTypeWords[] = {
    {"beep", 0},       {"opn", 1},           {"opna", 2}, {"86chibioto", 3}, {"otomichan", 4}, {"otomix2", 5},
    {"86+otomix2", 6}, {"soundblaster16", 7}, {"86", 8},   {"asb", 9},        {"opn3l", 10},
};

}  // namespace

// The rows are built once, on the first call, and stay in a static vector so that the returned
// pointer remains valid.
const ssDriverTypeRecord* PC9821::Records() {
  // No beep type on this machine: the option is left out of its row.
  static const std::vector<ssDriverTypeRecord> rows =
      pcrecords::DeriveRows(PC98VX::Records(), kTag, kPc98Title, kTitle,
                            [](const char* subtype) { return BoardOf(subtype) >= 0; }, "beep_type");
  return rows.data();
}

void PC9821::Register(ssDriverRegistry& registry) { registry.Register(kTag, &PC9821::Create, Records()); }

int PC9821::BoardOf(const std::string& type) {
  for (const TypeWord& t : kTypeWords)
    if (type == t.word) return t.board;
  return -1;
}

int PC9821::MatchBoard(ssIfDriverConfig* config, const char* tag) {
  const char* words[std::size(kTypeWords)];
  for (size_t i = 0; i < std::size(kTypeWords); ++i) words[i] = kTypeWords[i].word;
  const int index = ssBoardMatchSubtype(config, tag, words, std::size(words));
  // The matcher gives a position in the table, which is translated to the board number stored
  // beside the word.
  return index < 0 ? -1 : kTypeWords[index].board;
}

ssSoundDriver* PC9821::Create(ssIfDriverConfig* config) {
  return OnBoard(MatchBoard(config, kTag));
}

PC9821::PC9821(int board) {
  Initialize();
  CreateSoundBoard(board);
}

bool PC9821::Open(ssIfDriverConfig* config) {
  // Cleared first so that an Open failing before the callback runs does not keep the result of an
  // earlier title.
  adpcm_loaded_ = false;
  return OpenProgram(config, "PC-9821", driver_cpu::kI80386, [&](bool& adpcm_loaded) {
    const bool loaded = LoadHostPortTitle(config, true, adpcm_loaded);
    adpcm_loaded_ = adpcm_loaded;
    return loaded;
  });
}
