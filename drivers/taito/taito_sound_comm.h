// The Taito sound-communication chip as the sound processor sees it: a
// mailbox of two slots that the main processor (the player) fills with whole
// values and the sound program reads back as two nibbles, low first,
// through a data address, after choosing a slot or the status through a
// control address. Every write by the main side raises a pending flag from
// which the drivers raise the sound processor's NMI, unless the sound
// program has blocked it through the control address.
//
// Nothing travels back: what the sound program writes to the data address
// is not kept. The mailbox has no lock; its owner calls it under the
// driver's lock or from Open.
#pragma once
#include <cstdint>

class TaitoSoundComm {
 public:
  // What the data address returns.
  enum Index : int32_t { kSlot0 = 0, kSlot1 = 1, kStatus = 2 };

  // statusEcho nonzero: a status read that finds slot 0 full reports slot 1
  // full as well.
  explicit TaitoSoundComm(int32_t statusEcho);

  // Main side: value to slot 0 or 1 (stored whole; the sound program sees
  // bits 0-7). Marks the slot full and raises the pending flag; the read
  // latch keeps the old value until the slot is selected again.
  void MasterWrite(int32_t value, int32_t slot);

  // Sound side, control address: bit 2 selects the status (with bit 0 the
  // arrival NMI is blocked, else with bit 1 it is allowed); else bit 1
  // selects slot 1, and otherwise slot 0, latching the slot's value.
  void SlaveSelect(uint8_t data);
  // Sound side, data address: the status, or the next nibble of the
  // selected slot (0 after both were read). The high nibble empties the slot.
  uint8_t SlaveRead();

  bool IsPending() const { return pending_ != 0; }
  void ClearPending() { pending_ = 0; }
  bool IsNmiDisabled() const { return nmi_disabled_ != 0; }

  // The arrival NMI of an Update: true (and the pending flag cleared) when a
  // write is pending and the sound program allows the NMI. Any number of
  // writes between two calls give one true.
  bool TakeArrival();

 private:
  int32_t status_echo_;
  int32_t index_ = kStatus;
  int32_t status_ = 0;        // bit n: slot n holds a value not read in full
  int32_t slot_[2] = {};      // last value the main side wrote
  int32_t nibbles_[2] = {};   // nibbles read from each latch since its select
  int32_t latch_[2] = {};     // slot value taken at the select
  uint8_t pending_ = 0;
  uint8_t nmi_disabled_ = 0;
};
