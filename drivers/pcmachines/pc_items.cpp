#include "drivers/pcmachines/pc_items.h"

#include <vector>

#include "archive/unzip.h"
#include "drivers/pcmachines/host_port_protocol.h"
#include "machines/hosts/pch.h"
#include "titles/driver_config.h"

namespace pcitems {

bool LoadMemoryItem(PCH& machine, ssUnZip& zip, const ssRomEntry& item, int32_t addressing) {
  const uint32_t address = HostPortProtocol::LinearAddress(addressing, item.offset);
  if (item.type == "code") {
    const int32_t size = zip.GetFileSize(item.file, item.crc32);
    if (size <= 0) return true;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    const int32_t got = zip.ReadFile(item.file, data.data(), data.size(), size, item.crc32);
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

bool LoadSongItem(HostPortProtocol& ports, ssUnZip& zip, const ssRomEntry& item) {
  const uint32_t offset = static_cast<uint32_t>(item.offset);
  if (item.type == "bgm" || item.type == "bgm2") {
    const int bank = item.type == "bgm" ? 0 : 1;
    uint8_t* slot = ports.MarkSlot(bank, offset);
    const uint32_t size = ports.GetBank(bank).slot_size;
    if (slot && size) zip.ReadFile(item.file, slot, size, static_cast<int32_t>(size), item.crc32);
  } else if (item.type == "strlist") {
    ports.SetString(offset, item.file);
  } else {
    return false;
  }
  return true;
}

}  // namespace pcitems
