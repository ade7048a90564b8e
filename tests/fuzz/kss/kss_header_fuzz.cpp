// Fuzz target for the KSS header: any bytes are parsed, and a file that
// parses has its load data placed in a 64 KB RAM and its banks in a block
// of the size the header asks for, exactly as the player does. The
// placements must stay inside the input and both buffers.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/msx/kss_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The player's buffer takes at most 512 KB.
  if (size > 0x80000) return 0;
  // A copy of exactly `size` bytes, so that any read past it is caught.
  std::unique_ptr<uint8_t[]> file(new uint8_t[size ? size : 1]);
  for (size_t i = 0; i < size; ++i) file[i] = data[i];
  KssHeader header;
  if (!KssHeader::Parse(file.get(), size, header)) return 0;
  std::unique_ptr<uint8_t[]> ram(new uint8_t[KssHeader::kRamSize]());
  header.PlaceLoadData(ram.get(), file.get(), size);
  if (header.bank_count) {
    std::unique_ptr<uint8_t[]> banks(new uint8_t[header.BankBytes()]());
    header.PlaceBanks(banks.get(), file.get(), size);
  }
  if (header.LoadLength(size) > KssHeader::kRamSize - header.load_address) __builtin_trap();
  if (header.BankLength(size) > header.BankBytes()) __builtin_trap();
  return 0;
}
