/*
 * Prepares an emulated DOS machine from a title's options and item list. SetUpDos is the main
 * path: it checks the options, initialises the DOS layer, installs a default interrupt handler,
 * then hands the items to LoadItems, which offers them to the memory loader first and to
 * AddDosItem second. Files are built inside the DOS layer, so that layer must be initialised
 * before items load, and preset files are opened only after loading. StartAtInitCode is a separate
 * step that redirects a machine whose CS:IP is already set.
 */
#include "drivers/pcmachines/dos_items.h"

#include "archive/unzip.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/option_defaults.h"
#include "drivers/base/sound_driver.h"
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

// Copies one archive member into a new file on drive A. A member whose size comes back negative
// creates no file; the failure is reported only when a driver is given, so a null `driver` means
// silent loading.
void AddFile(DosLayer& dos, ssUnZip& zip, const ssRomEntry& item, ssSoundDriver* driver) {
  const int32_t size = zip.GetFileSize(item.file, item.crc32);
  if (driver && size < 0) ssBoardWarnMember(*driver, item, size, 1);
  if (size < 0) return;
  // An empty member is made as an empty file, and said.
  if (driver && size == 0) driver->AddWarning(ssSoundDriver::kErrorFileRead, item.file + " (0 bytes)");
  CPCHDosPath path;
  path.Assign(kDriveA, item.file.c_str());
  CPCHDosFile* file = dos.Files().CreateFile(path);
  if (!file) return;
  // Only recorded here; SetUpDos calls OpenPresetFiles once the whole list is in.
  file->preset = static_cast<uint32_t>(item.offset);
  const uint32_t length = static_cast<uint32_t>(size);
  // BeginWrite refuses what is past the largest file; the entry stays empty.
  if (uint8_t* data = file->BeginWrite(0, length)) {
    const int32_t got = zip.ReadFile(item.file, data, length, size, item.crc32);
    if (driver && got < 0) ssBoardWarnMember(*driver, item, got, length);
    // A short read trims the file to what arrived: with 100 bytes expected and 60 read, length
    // becomes 60, so the unfilled tail does not count as content.
    if (got >= 0 && static_cast<uint32_t>(got) < length) file->length = static_cast<uint32_t>(got);
  }
  file->EndWrite();
}

// Here the item's `file` string is itself the content, not the name of an archive member; its
// characters become the bytes of a driveless file, with no terminator added.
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

// Returns false only for a type it does not know. A true result does not mean the file was
// created, since AddFile and AddConsoleInput return nothing.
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

// Items load in list order. One that neither loader takes is passed over, as AddDosItem's result
// is not used.
void LoadItems(PCH& machine, DosLayer& dos, ssUnZip& zip, const std::vector<ssRomEntry>& items, int32_t addressing,
               ssSoundDriver* driver) {
  for (const ssRomEntry& item : items)
    if (!pcitems::LoadMemoryItem(machine, zip, item, addressing, driver)) AddDosItem(dos, zip, item, driver);
}

void InstallDefaultHandler(PCH& machine, int32_t vector) {
  // A real-mode vector takes four bytes, offset word first and then segment: vector 0x60 sits at
  // 0x180. The two words below form FFFF:000C, linear 0xFFFFC.
  const uint32_t at = static_cast<uint32_t>(vector & 0xFF) * 4;
  // 0xCF is IRET, so an interrupt that reaches this byte returns at once.
  machine.Write8(kDefaultHandler, 0xCF);
  machine.Write16(at, 0x000C);
  machine.Write16(at + 2, 0xFFFF);
}

namespace {

// Option `name` held to lo..hi: refused below `lo` (no smaller value can
// stand in), brought down to `hi` with a line in the warnings above it.
bool FloorOption(ssSoundDriver& driver, ssIfDriverConfig* config, const char* name, int32_t def, int32_t lo,
                 int32_t hi, int32_t* value) {
  if (ssBoardOptionOr(config, name, def) < lo) return ssBoardOptionInRange(driver, config, name, def, lo, hi, value);
  *value = ssBoardOption(driver, config, name, def, lo, hi);
  return true;
}

// An option whose every value has a meaning, said when it lies outside
// lo..hi: `used` stands for what the value means.
void SayOption(ssSoundDriver& driver, const char* name, int32_t value, int32_t lo, int32_t hi, int32_t used) {
  if (value < lo || value > hi)
    driver.AddWarning(ssSoundDriver::kErrorText, ssOptionClampText(name, value, lo, hi, used));
}

bool ReadDosOptions(ssSoundDriver& driver, ssIfDriverConfig* config, DosOptions& o) {
  if (!FloorOption(driver, config, "dosmemory", kDefaultDosMemory, kLeastDosMemory,
                   static_cast<int32_t>(DosLayer::kArenaTop), &o.dos_memory) ||
      !FloorOption(driver, config, "files", kDefaultFiles, kLeastFiles, static_cast<int32_t>(DosLayer::kMaxFiles),
                   &o.files))
    return false;
  // The interrupt raised is the low 8 bits of "funcvect"; one below
  // kLowestFunctionVector belongs to the processor, the firmware or the DOS.
  const int32_t vector = ssBoardOptionOr(config, "funcvect", kDefaultFunctionVector);
  // The test uses the masked byte, while the message carries the value as configured.
  if ((vector & 0xFF) < kLowestFunctionVector) {
    driver.SetError(ssSoundDriver::kErrorText, ssOptionRangeText("funcvect", vector, kLowestFunctionVector, 0xFF));
    return false;
  }
  // A value such as 0x160 passes when 0x60 is allowed: it is used as 0x60, with a warning naming
  // both.
  SayOption(driver, "funcvect", vector, kLowestFunctionVector, 0xFF, vector & 0xFF);
  o.function_vector = vector & 0xFF;
  if (!ssBoardOptionInRange(driver, config, "initseg", 0, 0, 0xFFFF, &o.init_segment) ||
      !ssBoardOptionInRange(driver, config, "initoff", 0, 0, 0xFFFF, &o.init_offset))
    return false;
  // Any "addressing" but 0 is the segment form.
  o.addressing = ssBoardOptionOr(config, "addressing", 0);
  SayOption(driver, "addressing", o.addressing, 0, 1, o.addressing != 0 ? 1 : 0);
  return true;
}

}  // namespace

bool SetUpDos(PCH& machine, DosLayer& dos, HostPortProtocol& ports, ssIfDriverConfig* config, bool archive_optional,
              DosOptions& options, ssSoundDriver& driver) {
  if (!ReadDosOptions(driver, config, options)) return false;
  dos.InitDos(ssSoundTask::GetInstance().GetSettings().pc98dos_debug, options.files, options.dos_memory);
  ports.SetFunctionVector(options.function_vector);
  InstallDefaultHandler(machine, ports.FunctionVector());

  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  const std::string archives = entry ? entry->archive : std::string();
  ssUnZip zip;
  const bool opened = !archives.empty() && zip.Open(archives);
  // An optional archive excuses a failed open only while no listed item needs a file from it; a
  // single such item makes the archive required again.
  bool missing = !opened && !archive_optional;
  if (!opened && entry)
    for (const ssRomEntry& item : entry->roms) missing = missing || pcitems::IsFileItem(item);
  if (missing) {
    driver.SetError(ssSoundDriver::kErrorArchiveOpen, archives);
    return false;
  }
  if (entry) LoadItems(machine, dos, zip, entry->roms, options.addressing, &driver);
  zip.Close();
  // A program with no byte to run would leave the title silent.
  if (const std::string empty = dos.EmptyProgram(); !empty.empty()) {
    driver.SetError(ssSoundDriver::kErrorFileRead, empty + " (0 bytes)");
    return false;
  }
  dos.OpenPresetFiles();
  return true;
}

// Zero for both segment and offset means there is no init code, and execution stays at the current
// CS:IP.
void StartAtInitCode(PCH& machine, int32_t segment, int32_t offset) {
  const PcCore& core = machine.Core();
  if (segment != 0 || offset != 0) {
    // CS is pushed before IP, the layout of a far call, so a RETF in the init code continues at
    // the address that was current before.
    machine.Push16(core.segment(PcCore::CS));
    machine.Push16(core.ip());
    core.load_segment(PcCore::CS, static_cast<uint16_t>(segment));
    core.set_ip(static_cast<uint16_t>(offset));
  }
  core.reload_bases();
}

}  // namespace dositems
