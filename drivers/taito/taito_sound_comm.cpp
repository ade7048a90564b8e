/*
 * Holds codes for a slower reader: MasterWrite fills a slot, SlaveSelect latches it, and SlaveRead
 * hands it out in nibbles.
 */
#include "drivers/taito/taito_sound_comm.h"

TaitoSoundComm::TaitoSoundComm(int32_t statusEcho) : status_echo_(statusEcho) {}

void TaitoSoundComm::MasterWrite(int32_t value, int32_t slot) {
  const int32_t s = slot & 1;
  status_ |= 1 << s;
  slot_[s] = value;
  pending_ = 1;
}

void TaitoSoundComm::SlaveSelect(uint8_t data) {
  if (data & 4) {
    index_ = kStatus;
    // Bit 0 wins when both are set, and with neither the NMI setting is left alone.
    if (data & 1)
      nmi_disabled_ = 1;
    else if (data & 2)
      nmi_disabled_ = 0;
    return;
  }
  const int32_t s = (data & 2) ? 1 : 0;
  index_ = s;
  latch_[s] = slot_[s];
  nibbles_[s] = 0;
}

uint8_t TaitoSoundComm::SlaveRead() {
  if (index_ == kStatus) {
    int32_t status = status_;
    if (status_echo_ && (status & 1)) status |= 2;
    return static_cast<uint8_t>(status);
  }
  const int32_t i = index_;
  // With 0xA5 latched, the reads give 5, then 0xA, then 0 until SlaveSelect resets the count.
  if (nibbles_[i] >= 2) return 0;
  const int32_t n = nibbles_[i]++;
  const uint8_t nibble = static_cast<uint8_t>((latch_[i] >> (4 * n)) & 0x0F);
  if (nibbles_[i] == 2) status_ &= 0xFF & ~(1 << i);
  return nibble;
}

bool TaitoSoundComm::TakeArrival() {
  if (!pending_ || nmi_disabled_) return false;
  pending_ = 0;
  return true;
}
