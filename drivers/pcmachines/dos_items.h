// The DOS players' title items that go into the emulated DOS rather than
// into memory: "file" (a data file, open as the DOS handle its offset
// names), "conin" (a console-input text, chosen by the song code of its
// offset), "device" and "shell" (command lines).
#pragma once

struct ssRomEntry;
class DosLayer;
class ssUnZip;

namespace dositems {

// True when the item was one of the four (taken or skipped); false for any
// other region, which the caller handles. A "file" whose member is not in
// the archives, or an entry the file system cannot make, is skipped.
bool AddDosItem(DosLayer& dos, ssUnZip& zip, const ssRomEntry& item);

}  // namespace dositems
