// The title items every PC player on the 80286/V30 machines reads the same
// way: memory items ("code", "binary", "string") and, for the host-port
// players, song slots ("bgm", "bgm2") and the string list ("strlist").
#pragma once

#include <cstdint>

struct ssRomEntry;
class HostPortProtocol;
class PCH;
class ssUnZip;

namespace pcitems {

// "code" (the whole member), "binary" (hexadecimal pairs) and "string" (the
// text and its zero) at the item's address in the address-option form;
// false for any other region.
bool LoadMemoryItem(PCH& machine, ssUnZip& zip, const ssRomEntry& item, int32_t addressing);
// "bgm" and "bgm2" fill their bank's slot (marked loaded even when the
// member is missing), "strlist" sets a string; false for any other region.
bool LoadSongItem(HostPortProtocol& ports, ssUnZip& zip, const ssRomEntry& item);

// Points the processor at the title's boot address with the players' stack
// (SS = 0x9000, SP = 0) and the effective-address bases that go with it.
void SetBootRegisters(uint16_t cs, uint16_t ip);

}  // namespace pcitems
