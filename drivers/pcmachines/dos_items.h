// What the DOS players of every PC machine share: the title items
// ("code", "binary" and "string" into memory; "file", "conin", "device" and
// "shell" into the emulated DOS), the default request handler and the
// start at the title's init code, and the DOS set-up of their Open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ssRomEntry;
class DosLayer;
class HostPortProtocol;
class PCH;
class ssIfDriverConfig;
class ssSoundDriver;
class ssUnZip;

namespace dositems {

// True when the item was one of the four (taken or skipped); false for any
// other region, which the caller handles. A "file" whose member is not in
// the archives, or an entry the file system cannot make, is skipped (and a
// missing or empty member named in the warnings of `driver` when given).
bool AddDosItem(DosLayer& dos, ssUnZip& zip, const ssRomEntry& item, ssSoundDriver* driver = nullptr);

// Every item in order: memory items at their address in the address-option
// form, DOS items as AddDosItem; other regions are ignored.
void LoadItems(PCH& machine, DosLayer& dos, ssUnZip& zip, const std::vector<ssRomEntry>& items, int32_t addressing,
               ssSoundDriver* driver = nullptr);

// An IRET at FFFF:000C and the function vector pointing at it, so that a
// request delivered before the program hooks its vector returns at once.
inline constexpr uint32_t kDefaultHandler = 0xFFFFC;
void InstallDefaultHandler(PCH& machine, int32_t vector);

// The steps of every DOS player's Open between its machine's options and
// its callbacks: "dosmemory" and "files", the DOS set up in the console
// mode of the player settings, "funcvect" and the default handler,
// "addressing", the title's items and the preset handles. False, with the
// archive names in `archives`, when they cannot be opened; with
// `archive_optional` a missing archive is no error for a title of texts
// alone (one that lists files fails all the same). Members missing or empty
// are named in the warnings of `driver` when given.
bool SetUpDos(PCH& machine, DosLayer& dos, HostPortProtocol& ports, ssIfDriverConfig* config, bool archive_optional,
              int32_t& addressing, std::string& archives, ssSoundDriver* driver = nullptr);

// With a segment or offset not 0, the current CS:IP (the DOS start-up) is
// pushed as a far return and CS:IP = segment:offset; in every case the
// segment bases follow the segment registers.
void StartAtInitCode(PCH& machine, int32_t segment, int32_t offset);

}  // namespace dositems
