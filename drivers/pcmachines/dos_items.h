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

// The title's DOS options. Refused where no value in range can stand in
// ("Option NAME=V is outside LO..HI"): "dosmemory" below kLeastDosMemory,
// "files" below kLeastFiles (the five standard handles), "funcvect" whose
// low 8 bits (the interrupt raised) lie below kLowestFunctionVector (the
// vectors of the processor, the firmware and the DOS), "initseg" and
// "initoff" outside 0..65535. Brought into range with a line in the warnings
// ("Option NAME=V is outside LO..HI; X is used"): "dosmemory" above the
// arena's top (segment 49152), "files" above 65535; said the same way, with
// the value they stand for: "funcvect" above 255 or negative (its low 8
// bits), "addressing" outside 0..1 (any value but 0 is the segment form).
inline constexpr int32_t kDefaultDosMemory = 40960, kDefaultFiles = 128, kDefaultFunctionVector = 127;
inline constexpr int32_t kLeastDosMemory = 0x0564 + 2;  // the first memory block and one paragraph
inline constexpr int32_t kLeastFiles = 5;
inline constexpr int32_t kLowestFunctionVector = 0x30;
struct DosOptions {
  int32_t dos_memory = kDefaultDosMemory;
  int32_t files = kDefaultFiles;
  int32_t function_vector = kDefaultFunctionVector;
  int32_t addressing = 0;
  int32_t init_segment = 0;
  int32_t init_offset = 0;
};

// The steps of every DOS player's Open between its machine's options and
// its callbacks: the DOS options, the DOS set up in the console mode of the
// player settings, the default handler on the function vector, the title's
// items and the preset handles. False, with the driver's error set, for an
// option refused, archives that cannot be opened (with `archive_optional` a
// missing archive is no error for a title of texts alone; one that lists
// files fails all the same) or a device or shell line whose program is an
// empty member. Members missing or empty are named in the warnings.
bool SetUpDos(PCH& machine, DosLayer& dos, HostPortProtocol& ports, ssIfDriverConfig* config, bool archive_optional,
              DosOptions& options, ssSoundDriver& driver);

// With a segment or offset not 0, the current CS:IP (the DOS start-up) is
// pushed as a far return and CS:IP = segment:offset; in every case the
// segment bases follow the segment registers.
void StartAtInitCode(PCH& machine, int32_t segment, int32_t offset);

}  // namespace dositems
