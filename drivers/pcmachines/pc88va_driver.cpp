/*
 * Builds the PC-88VA player for host-port programs: it publishes the two board records, picks the
 * board from a title's subtype and loads the title's items. Open hands the shared opening sequence
 * a callback, LoadItems, which sets up the ports, opens the archive and then places each item in
 * memory or in the song banks.
 */
#include "drivers/pcmachines/pc88va_driver.h"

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
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "pc88va";
// The index of the matched word goes straight to OnBoard as the board number, so the order must
// stay.
constexpr const char* kWords[] = {"opn", "opna"};  // boards 0 and 1

#define VA_SSG(chip) {"ssg_mix", -4, chip "(SSG) mixing level"}
const ssDriverTypeRecord kRecords[] = {
    {kTag, "opn", {"NEC PC-88VA"}, PC98_FILES(),
     {{"clockmul", 2, "x86 clock multiple"}, {"opn_mix", 384, "YM2203(TOTAL) mixing level"},
      {"fm_mix", 0, "YM2203(FM) mixing level"}, VA_SSG("YM2203"), FM3EX, HOST_PORT_TAIL, PC98_WSTIMER}},
    {kTag, "opna", {"NEC PC-88VA2"}, PC98_FILES(),
     {{"clockmul", 2, "x86 clock multiple"}, {"opna_mix", 384, "YM2608(TOTAL) mixing level"},
      {"fm_mix", 0, "YM2608(FM) mixing level"}, VA_SSG("YM2608"), {"rhy_mix", 0, "YM2608(Rhythm) mixing level"},
      {"adpcm_mix", 0, "YM2608(ADPCM) mixing level"}, FM3EX, HOST_PORT_TAIL, PC98_WSTIMER}},
    {},
};
#undef VA_SSG

}  // namespace

void PC88VA::Register(ssDriverRegistry& registry) { registry.Register(kTag, &PC88VA::Create, kRecords); }

ssSoundDriver* PC88VA::Create(ssIfDriverConfig* config) {
  return OnBoard(ssBoardMatchSubtype(config, kTag, kWords, std::size(kWords)));
}

PC88VA::PC88VA(int board) {
  Initialize(kModel);
  CreateSoundBoard(board);
}

bool PC88VA::Open(ssIfDriverConfig* config) {
  return OpenProgram(config, "PC-88VA", driver_cpu::kHostUPD9002, [&](bool&) { return LoadItems(config); });
}

bool PC88VA::LoadItems(ssIfDriverConfig* config) {
  // The ports come first: loading the items below needs both their addressing form and the slots
  // and strings they allocate.
  if (!ConfigurePorts(config)) return false;
  // A title of texts alone needs no archive; one that lists files does.
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  ssUnZip zip;
  const bool opened = entry && !entry->archive.empty() && zip.Open(entry->archive);
  // An archive that did not open is an error as soon as one item is a file; otherwise loading goes
  // on with the archive closed.
  if (entry && !opened)
    for (const ssRomEntry& item : entry->roms)
      if (pcitems::IsFileItem(item)) {
        SetError(kErrorArchiveOpen, entry->archive);
        return false;
      }
  // Each item is offered to the memory loader first, and what it does not take goes to the song
  // loader.
  if (entry)
    for (const ssRomEntry& item : entry->roms)
      if (!pcitems::LoadMemoryItem(*this, zip, item, ports_.Addressing(), this))
        pcitems::LoadSongItem(ports_, zip, item, this);
  zip.Close();
  return true;
}
