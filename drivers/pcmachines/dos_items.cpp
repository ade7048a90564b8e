#include "drivers/pcmachines/dos_items.h"

#include "archive/unzip.h"
#include "drivers/base/board_driver.h"
#include "core/settings.h"
#include "core/sound_task.h"
#include "drivers/pcmachines/host_port_protocol.h"
#include "drivers/pcmachines/pc_items.h"
#include "machines/dos/dos_layer.h"
#include "machines/hosts/pch.h"
#include "titles/driver_config.h"

namespace dositems {
namespace {

constexpr uint8_t kDriveA = 1, kNoDrive = 0;

void AddFile(DosLayer& dos, ssUnZip& zip, const ssRomEntry& item, ssSoundDriver* driver) {
  const int32_t size = zip.GetFileSize(item.file, item.crc32);
  if (driver && size < 0) ssBoardWarnMember(*driver, item, size, 1);
  if (size < 0) return;
  CPCHDosPath path;
  path.Assign(kDriveA, item.file.c_str());
  CPCHDosFile* file = dos.Files().CreateFile(path);
  if (!file) return;
  file->preset = static_cast<uint32_t>(item.offset);
  const uint32_t length = static_cast<uint32_t>(size);
  // BeginWrite refuses what is past the largest file; the entry stays empty.
  if (uint8_t* data = file->BeginWrite(0, length)) {
    const int32_t got = zip.ReadFile(item.file, data, length, size, item.crc32);
    if (driver && got < 0) ssBoardWarnMember(*driver, item, got, length);
    if (got >= 0 && static_cast<uint32_t>(got) < length) file->length = static_cast<uint32_t>(got);
  }
  file->EndWrite();
}

void AddConsoleInput(DosLayer& dos, const ssRomEntry& item) {
  CPCHDosPath path;
  path.Assign(kNoDrive, "$$CON");
  CPCHDosFile* file = dos.Files().CreateFile(path);
  if (!file) return;
  file->preset = static_cast<uint32_t>(item.offset);
  const uint32_t length = static_cast<uint32_t>(item.file.size());
  if (uint8_t* data = file->BeginWrite(0, length)) item.file.copy(reinterpret_cast<char*>(data), length);
  file->EndWrite();
}

}  // namespace

bool AddDosItem(DosLayer& dos, ssUnZip& zip, const ssRomEntry& item, ssSoundDriver* driver) {
  if (item.type == "file") {
    AddFile(dos, zip, item, driver);
  } else if (item.type == "conin") {
    AddConsoleInput(dos, item);
  } else if (item.type == "device") {
    dos.Devices().Add(item.file.c_str());
  } else if (item.type == "shell") {
    dos.Shell().Add(item.file.c_str());
  } else {
    return false;
  }
  return true;
}

void LoadItems(PCH& machine, DosLayer& dos, ssUnZip& zip, const std::vector<ssRomEntry>& items, int32_t addressing,
               ssSoundDriver* driver) {
  for (const ssRomEntry& item : items)
    if (!pcitems::LoadMemoryItem(machine, zip, item, addressing, driver)) AddDosItem(dos, zip, item, driver);
}

void InstallDefaultHandler(PCH& machine, int32_t vector) {
  const uint32_t at = static_cast<uint32_t>(vector & 0xFF) * 4;
  machine.Write8(kDefaultHandler, 0xCF);
  machine.Write16(at, 0x000C);
  machine.Write16(at + 2, 0xFFFF);
}

bool SetUpDos(PCH& machine, DosLayer& dos, HostPortProtocol& ports, ssIfDriverConfig* config, bool archive_optional,
              int32_t& addressing, std::string& archives, ssSoundDriver* driver) {
  const int32_t dos_memory = ssBoardOptionOr(config, "dosmemory", 40960), files = ssBoardOptionOr(config, "files", 128);
  dos.InitDos(ssSoundTask::GetInstance().GetSettings().pc98dos_debug, files, dos_memory);
  ports.SetFunctionVector(ssBoardOptionOr(config, "funcvect", 127));
  addressing = ssBoardOptionOr(config, "addressing", 0);
  InstallDefaultHandler(machine, ports.FunctionVector());

  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  archives = entry ? entry->archive : std::string();
  ssUnZip zip;
  const bool opened = !archives.empty() && zip.Open(archives);
  if (!opened && !archive_optional) return false;
  if (!opened && entry)
    for (const ssRomEntry& item : entry->roms)
      if (pcitems::IsFileItem(item)) return false;
  if (entry) LoadItems(machine, dos, zip, entry->roms, addressing, driver);
  zip.Close();
  dos.OpenPresetFiles();
  return true;
}

void StartAtInitCode(PCH& machine, int32_t segment, int32_t offset) {
  const PcCore& core = machine.Core();
  if (segment != 0 || offset != 0) {
    machine.Push16(core.segment(PcCore::CS));
    machine.Push16(core.ip());
    core.load_segment(PcCore::CS, static_cast<uint16_t>(segment));
    core.set_ip(static_cast<uint16_t>(offset));
  }
  core.reload_bases();
}

}  // namespace dositems
