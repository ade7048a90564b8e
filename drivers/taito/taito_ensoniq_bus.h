// The device window of the Taito sound 68000 boards with an Ensoniq ES5505
// and ES5510 (the F3 sound system and its relatives): the ES5505's registers
// from 0x200000, the ES5510's host port at 0x260000-0x2601FF and the voice
// banks at 0x300000-0x30003F, reached by byte and word handlers that decode
// the whole address. Every other address reads all ones and ignores writes.
#pragma once
#include <cstddef>
#include <cstdint>

class ES5510;
class ssES5505;

struct TaitoEnsoniqBus {
  ssES5505* chip = nullptr;
  ES5510* esp = nullptr;
  uint32_t chip_end = 0x200FFF;  // the last address of the ES5505's window
  uint32_t bank_mask = 0;        // applied to every voice-bank value

  // A word read of the ES5505 gives its register; a byte read its high byte
  // at an even address and its low byte at an odd one. The host port's
  // byte is at the odd address.
  uint32_t Read16(uint32_t address) const;
  uint32_t Read8(uint32_t address) const;
  // A byte write reaches its half of the word; for the ES5505 the mask
  // names the half that keeps its value.
  void Write16(uint32_t address, uint32_t value) const;
  void Write8(uint32_t address, uint32_t value) const;

 private:
  bool InChip(uint32_t a) const { return a >= 0x200000 && a <= chip_end; }
  static bool InHost(uint32_t a) { return a >= 0x260000 && a <= 0x2601FF; }
  static bool InBanks(uint32_t a) { return a >= 0x300000 && a <= 0x30003F; }
  void SetBank(uint32_t a, uint32_t value) const;
};

// The main processor's program from its four byte-wide ROMs: byte i of lane
// K (held at lanes + K x lane_size) goes to byte 4i + K.
void TaitoSpreadMainLanes(uint8_t* main, const uint8_t* lanes, size_t lane_size);

// Bytes written over a loaded program at a main-processor address.
struct TaitoPatch {
  uint32_t address;
  const uint8_t* bytes;
  size_t size;
};
// Writes each patch that fits inside the `size` bytes of `program`.
void TaitoApplyPatches(uint8_t* program, size_t size, const TaitoPatch* patches, size_t count);
