/*
 * Cuts each bus address to 24 bits and routes the access to the ES5505, the ES5510's host port or
 * the voice banks. Either chip pointer may be null; its reads then give all ones and its writes
 * are dropped. Two free functions prepare a main program by spreading its ROM lanes and patching
 * it.
 */
#include "drivers/taito/taito_ensoniq_bus.h"

#include <cstring>

#include "dsp/es5510/es5510.h"
#include "sound/chips/es5505.h"

uint32_t TaitoEnsoniqBus::Read16(uint32_t address) const {
  const uint32_t a = address & 0xFFFFFF;
  if (InChip(a)) return chip ? chip->Read(a) : 0xFFFF;
  if (InHost(a) && esp) return esp->HostRead((a >> 1) & 0xFF);
  return 0xFFFF;
}

uint32_t TaitoEnsoniqBus::Read8(uint32_t address) const {
  const uint32_t a = address & 0xFFFFFF;
  const bool odd = (a & 1) != 0;
  if (InChip(a)) {
    const uint32_t w = Read16(a);
    return odd ? w & 0xFF : w >> 8;
  }
  if (InHost(a) && esp) return odd ? esp->HostRead((a >> 1) & 0xFF) : 0;
  return 0xFF;
}

void TaitoEnsoniqBus::Write16(uint32_t address, uint32_t value) const {
  const uint32_t a = address & 0xFFFFFF;
  if (InChip(a)) {
    if (chip) chip->Write(a, uint16_t(value), 0);
  } else if (InHost(a)) {
    if (esp) esp->HostWrite((a >> 1) & 0xFF, value & 0xFFFF);
  } else if (InBanks(a)) {
    SetBank(a, value & 0xFFFF);
  }
}

void TaitoEnsoniqBus::Write8(uint32_t address, uint32_t value) const {
  const uint32_t a = address & 0xFFFFFF;
  const bool odd = (a & 1) != 0;
  const uint32_t in_half = odd ? (value & 0xFF) : (value & 0xFF) << 8;
  if (InChip(a)) {
    // The byte 0x12 at 0x200000 goes out as 0x1200 with mask 0x00FF, so the register's low byte
    // stays.
    if (chip) chip->Write(a, uint16_t(in_half), odd ? 0xFF00 : 0x00FF);
  } else if (InHost(a)) {
    if (esp) esp->HostWrite((a >> 1) & 0xFF, odd ? value & 0xFF : 0);
  } else if (InBanks(a)) {
    SetBank(a, in_half);
  }
}

void TaitoEnsoniqBus::SetBank(uint32_t a, uint32_t value) const {
  // Each word is one voice and a bank is 1 MB: with a mask of 3, the value 5 at 0x300006 gives
  // voice 3 the offset 0x100000.
  if (chip) chip->SetVoiceBank(int((a >> 1) & 0x1F), (value & bank_mask) << 20);
}

void TaitoSpreadMainLanes(uint8_t* main, const uint8_t* lanes, size_t lane_size) {
  for (size_t k = 0; k < 4; ++k)
    for (size_t i = 0; i < lane_size; ++i) main[4 * i + k] = lanes[k * lane_size + i];
}

void TaitoApplyPatches(uint8_t* program, size_t size, const TaitoPatch* patches, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const TaitoPatch& p = patches[i];
    // The size is compared with the room left, because a sum of address and size could wrap.
    if (p.address <= size && p.size <= size - p.address) std::memcpy(program + p.address, p.bytes, p.size);
  }
}
