// The title items every PC player reads the same way, on every machine:
// memory items ("code", "binary", "string") and, for the host-port
// players, song slots ("bgm", "bgm2") and the string list ("strlist").
#pragma once

#include <cstdint>
#include <string>

struct ssRomEntry;
class HostPortProtocol;
class PCH;
class ssIfDriverConfig;
class ssSoundDriver;
class ssUnZip;

namespace pcitems {

// Each loader below names, when given the driver, a member it finds missing,
// unreadable or empty in the driver's warnings (files have no fixed size: one
// that gave bytes is whole).
//
// "code" (the whole member), "binary" (hexadecimal pairs) and "string" (the
// text and its zero) at the item's address in the address-option form;
// false for any other region.
bool LoadMemoryItem(PCH& machine, ssUnZip& zip, const ssRomEntry& item, int32_t addressing,
                    ssSoundDriver* driver = nullptr);
// True for the items read from the archives (not texts of the entry).
bool IsFileItem(const ssRomEntry& item);
// "bgm" and "bgm2" fill their bank's slot (marked loaded even when the
// member is missing), "strlist" sets a string; false for any other region.
bool LoadSongItem(HostPortProtocol& ports, ssUnZip& zip, const ssRomEntry& item, ssSoundDriver* driver = nullptr);

// "adpcm" into the main YM2608's ADPCM memory, else the Y8950's, at the
// item's offset (none past the memory's end); `loaded` is set when bytes
// were read. False for any other region.
bool LoadAdpcmItem(PCH& machine, ssUnZip& zip, const ssRomEntry& item, bool& loaded, ssSoundDriver* driver = nullptr);

// A host-port player's title: every item of the entry from its archives
// (memory, song and, when `adpcm` is set, "adpcm" items). False, with the
// archive names in `archives`, when they cannot be opened.
bool LoadHostPortTitle(PCH& machine, HostPortProtocol& ports, ssIfDriverConfig* config, bool adpcm,
                       bool& adpcm_loaded, std::string& archives, ssSoundDriver* driver = nullptr);

// Points the processor at the title's boot address with the players' stack
// (SS = 0x9000, SP = 0) and the segment bases that go with it.
void SetBootRegisters(PCH& machine, uint16_t cs, uint16_t ip);

}  // namespace pcitems
