#include "drivers/pcmachines/pc_items.h"

#include <vector>

#include "archive/unzip.h"
#include "drivers/pcmachines/host_port_protocol.h"
#include "machines/cpu286/i286.h"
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

namespace {

// A real-mode segment load: the base is the segment times 16.
void load_segment(int n, uint16_t v) {
  i286_state.sregs[n] = v;
  i286_state.bases[n] = static_cast<uint32_t>(v) << 4;
}

}  // namespace

void SetBootRegisters(uint16_t cs, uint16_t ip) {
  constexpr uint16_t kStackSegment = 0x9000;
  load_segment(I286_CS, cs);
  load_segment(I286_SS, kStackSegment);
  i286_state.ip = ip;
  i286_state.sp = 0x0000;
  i286_state.ea_ss_base = i286_state.ss_base;
  i286_state.ea_ds_base = i286_state.ds_base;
}

}  // namespace pcitems
