/*
 * Loads a host-port title's items from its archive and points the processor at the program.
 * LoadHostPortTitle offers each item in turn to the memory, song and ADPCM loaders until one
 * recognises its type. Their return value means that the type was theirs, not that the data
 * arrived: a failed read is at most a warning on the driver. The ports must be configured before
 * loading, because code and text addresses depend on their addressing form, and SetBootRegisters
 * follows once the title is in memory.
 */
#include "drivers/pcmachines/pc_items.h"

#include <vector>

#include "archive/unzip.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/sound_driver.h"
#include "drivers/pcmachines/host_port_protocol.h"
#include "machines/hosts/pch.h"
#include "titles/driver_config.h"

namespace pcitems {
namespace {

// `room` 0: the member was to be read whole, whatever its size.
void note(ssSoundDriver* driver, const ssRomEntry& item, int32_t got, size_t room) {
  if (!driver) return;
  // A successful read passes its own length as the expected one, so a member shorter than its slot
  // is not measured against the slot: 300 bytes read into 4096 are reported as 300 of 300. A
  // failed read passes the full room instead.
  if (got == 0 && room == 0)
    driver->AddWarning(ssSoundDriver::kErrorFileRead, item.file + " (0 bytes)");
  else
    ssBoardWarnMember(*driver, item, got, got > 0 ? static_cast<size_t>(got) : room);
}

}  // namespace

// These types name an archive member in their file field. For "binary", "string" and "strlist"
// that field is the text itself.
bool IsFileItem(const ssRomEntry& item) {
  return item.type == "code" || item.type == "bgm" || item.type == "bgm2" || item.type == "adpcm" ||
         item.type == "file";
}

bool LoadMemoryItem(PCH& machine, ssUnZip& zip, const ssRomEntry& item, int32_t addressing, ssSoundDriver* driver) {
  const uint32_t address = HostPortProtocol::LinearAddress(addressing, item.offset);
  if (item.type == "code") {
    // Code has no fixed slot to bound it, so the archive's own size for the member sets the
    // buffer.
    const int32_t size = zip.GetFileSize(item.file, item.crc32);
    if (size <= 0) {
      note(driver, item, size, 0);
      return true;
    }
    std::vector<uint8_t> data(static_cast<size_t>(size));
    const int32_t got = zip.ReadFile(item.file, data.data(), data.size(), size, item.crc32);
    note(driver, item, got, data.size());
    // Only the bytes really read are written, so a short read does not put the buffer's zero
    // filling over machine memory.
    if (got > 0) machine.WriteBlock(address, data.data(), static_cast<uint32_t>(got));
  } else if (item.type == "binary") {
    machine.StoreText(address, item.file.c_str(), 1);
  } else if (item.type == "string") {
    machine.StoreText(address, item.file.c_str(), 0);
  } else {
    return false;
  }
  return true;
}

bool LoadSongItem(HostPortProtocol& ports, ssUnZip& zip, const ssRomEntry& item, ssSoundDriver* driver) {
  const uint32_t offset = static_cast<uint32_t>(item.offset);
  if (item.type == "bgm" || item.type == "bgm2") {
    const int bank = item.type == "bgm" ? 0 : 1;
    // The offset is a song number here. A negative one became a huge unsigned value in the cast,
    // so this single test covers both ends.
    if (offset >= ports.SlotCount()) {
      // A song number past the slots (or a negative one) reads nothing.
      if (driver) ssBoardLoadReport(*driver).NoteOutside(item, item.type);
      return true;
    }
    uint8_t* slot = ports.MarkSlot(bank, offset);
    const uint32_t size = ports.GetBank(bank).slot_size;
    if (slot && size) note(driver, item, zip.ReadFile(item.file, slot, size, static_cast<int32_t>(size), item.crc32), size);
  } else if (item.type == "strlist") {
    ports.SetString(offset, item.file);
  } else {
    return false;
  }
  return true;
}

namespace {

bool read_into(ssUnZip& zip, const ssRomEntry& item, uint8_t* memory, uint32_t size, ssSoundDriver* driver) {
  const uint32_t offset = static_cast<uint32_t>(item.offset);
  if (!memory || offset >= size) return false;
  // The test above keeps this subtraction from wrapping. With a size of 0x40000 and an offset of
  // 0x3FF00, at most 0x100 bytes are read.
  const uint32_t room = size - offset;
  const int32_t got = zip.ReadFile(item.file, memory + offset, room, static_cast<int32_t>(room), item.crc32);
  note(driver, item, got, room);
  return got > 0;
}

}  // namespace

bool LoadAdpcmItem(PCH& machine, ssUnZip& zip, const ssRomEntry& item, bool& loaded, ssSoundDriver* driver) {
  if (item.type != "adpcm") return false;
  const bool read = machine.MainAdpcmMemory()
                        ? read_into(zip, item, machine.MainAdpcmMemory(), PCH::kAdpcmMemory, driver)
                        : read_into(zip, item, machine.Y8950AdpcmMemory(), PCH::kY8950Memory, driver);
  // Set but never cleared, so one good read is enough and a later failure does not undo it.
  if (read) loaded = true;
  return true;
}

bool LoadHostPortTitle(PCH& machine, HostPortProtocol& ports, ssIfDriverConfig* config, bool adpcm,
                       bool& adpcm_loaded, std::string& archives, ssSoundDriver* driver) {
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  archives = entry ? entry->archive : std::string();
  ssUnZip zip;
  // A config that is not an ssDriverConfig leaves archives empty and returns here, before entry is
  // dereferenced. The caller uses archives for its error text.
  if (archives.empty() || !zip.Open(archives)) return false;
  for (const ssRomEntry& item : entry->roms) {
    // Items load in list order, so where two overlap in memory the later one wins.
    if (LoadMemoryItem(machine, zip, item, ports.Addressing(), driver) || LoadSongItem(ports, zip, item, driver))
      continue;
    if (adpcm) LoadAdpcmItem(machine, zip, item, adpcm_loaded, driver);
  }
  zip.Close();
  return true;
}

void SetBootRegisters(PCH& machine, uint16_t cs, uint16_t ip) {
  constexpr uint16_t kStackSegment = 0x9000;
  const PcCore& core = machine.Core();
  core.load_segment(PcCore::CS, cs);
  core.load_segment(PcCore::SS, kStackSegment);
  core.set_ip(ip);
  // The first 16-bit push wraps SP from 0 to 0xFFFE, so the stack grows down from the top of
  // segment 0x9000.
  core.set_sp(0x0000);
  // Comes after both segment loads, since the bases derive from the new CS and SS.
  core.reload_bases();
}

}  // namespace pcitems
