/*
 * Works out the register values a real chip gets under mutes and gain, and carries register writes
 * to that chip. The functions in opn_real keep no state: they judge a write from the mirror and
 * mute bits in FmView. ssOPNRealChip applies none of them, so values must be transformed before
 * Send. Its constructor opens the stream module, Bind settles which targets stay in use, and the
 * send methods skip a target that is not bound.
 */
#include "sound/fm/opn_real_chip.h"

#include <bit>

#include "hwout/direct_device.h"
#include "hwout/scheduled_stream.h"

namespace opn_real {

int CarrierCount(int algorithm) { return std::popcount(unsigned(Carriers(algorithm))); }

int CarrierLevel(int tl, int gain, bool muted) {
  if (muted) return 127;
  const int v = (tl & 0x7F) + gain;
  // Clamps by the gain's sign: level 120 with gain 10 makes 130 and gives 127, level 5 with gain
  // -8 makes -3 and gives 0.
  if (v < 0 || v >= 128) return gain > 0 ? 127 : 0;
  return v;
}

int SsgMuteValue(int reg, int data, unsigned ssg_mute) {
  const int t = int(ssg_mute & 7);
  // Tone bits are 0-2 and noise bits 3-5, so muting only B (t = 2) sets 0x12.
  if (reg == 7) return (data | t | (t << 3)) & 0xFF;
  if (reg >= 8 && reg <= 10 && (t & (1 << (reg - 8)))) return 0;
  return data;
}

int TotalLevelValue(const FmView& v, int reg, int tl, int algorithm) {
  const int c = reg & 3, p = (reg >> 2) & 3;
  if (v.slot_view && v.part == 0 && c == 2 && Ch3Special(v.mode))
    return CarrierLevel(tl, v.gain, (v.slot_muted >> kSlotOfPosition[p]) & 1);
  if (!(Carriers(algorithm) & (1 << p))) return tl;
  return CarrierLevel(tl, v.gain, (v.fm_muted >> (c + 3 * v.part)) & 1);
}

int KeyRegisterValue(const FmView& v, int data) {
  const int low = data & 3;
  // Low bits 3 select no channel, so the write passes unchanged.
  if (low == 3) return data;
  // Here channel 3 follows its slot mutes alone; its bit in fm_muted is not consulted.
  if (v.slot_view && low == 2 && !(v.six_channels && (data & 4))) {
    for (int k = 1; k <= 4; ++k)
      if ((v.slot_muted >> k) & 1) data &= ~(1 << (3 + k));
    return data;
  }
  const int c = low + (v.six_channels && (data & 4) ? 3 : 0);
  return KeyValue(data, (v.fm_muted >> c) & 1);
}

int FmValue(const FmView& v, int reg, int data, LevelResends* resends) {
  if (reg == 0x28 && v.part == 0) return KeyRegisterValue(v, data);
  if (reg >= 0x40 && reg < 0x50) {
    if ((reg & 3) == 3) return data;
    return TotalLevelValue(v, reg, data, v.bank[0xB0 + (reg & 3)] & 7);
  }
  if (reg >= 0xB0 && reg < 0xB3 && resends) {
    const int c = reg & 3;
    const int after = data & 7;
    // The bank must still hold the old algorithm, or no difference shows. Going from 3 to 4 gives
    // 0x08 ^ 0x0C = 0x04, so only position 2 (0x48 + c) is sent again, computed under the new
    // algorithm.
    const uint8_t changed = Carriers(v.bank[reg] & 7) ^ Carriers(after);
    resends->count = 0;
    for (int p = 0; p < 4; ++p) {
      if (!(changed & (1 << p))) continue;
      const int tl_reg = 0x40 + 4 * p + c;
      resends->reg[resends->count] = tl_reg;
      resends->value[resends->count] = TotalLevelValue(v, tl_reg, v.bank[tl_reg], after);
      ++resends->count;
    }
  }
  return data;
}

int RhythmValue(int reg, int value, unsigned rhythm_muted, int gain) {
  if (reg == 0x10) return value & ~int(rhythm_muted & 0x3F);
  if (reg == 0x11) {
    // The byte wraps below zero, so one test of bits 6-7 catches both ends: 2 - 5 becomes 0xFD and
    // gives 0, 60 + 8 becomes 0x44 and gives 63.
    const uint8_t v = uint8_t(value - gain);
    if (v & 0xC0) return gain > 0 ? 0 : 63;
    return v;
  }
  if (reg >= 0x18 && reg <= 0x1D && ((rhythm_muted >> (reg - 0x18)) & 1)) return 0;
  return value;
}

}  // namespace opn_real

ssOPNRealChip::ssOPNRealChip(int real_chip) : stream_(ssRomeoStream::GetInstance()) {
  if (real_chip <= 0) return;
  module_ = real_chip - 1;
  stream_->OpenChip(SS_REAL_OPN3L, module_);
  romeo_ = stream_->IsChipPresent(SS_REAL_OPN3L, module_) != 0;
  full_opna_ = stream_->IsChipPresent(SS_REAL_OPNA, module_) != 0;
  // Kept apart from romeo_, which Bind may clear while the module still has to be closed.
  opened_ = romeo_;
}

ssOPNRealChip::~ssOPNRealChip() {
  if (direct_) ssReleaseDirectDevice(direct_);
  // A module that was present is given back even when its clock did not fit.
  if (opened_) stream_->CloseChip(SS_REAL_OPN3L, module_);
}

void ssOPNRealChip::Bind(std::initializer_list<DeviceChoice> devices, uint32_t stream_clock,
                         int clock_kind) {
  if (!direct_) {
    for (const DeviceChoice& d : devices) {
      if (!ssHasDirectDevice(d.kind, d.clock)) continue;
      direct_ = ssAcquireDirectDevice(d.kind, d.clock);
      if (direct_) break;
    }
  }
  // With a direct device the clock is not checked and romeo_ keeps its value, so both targets can
  // be bound together.
  if (!direct_ && romeo_) {
    if (stream_->SupportsClock(clock_kind, stream_clock, module_))
      stream_->SelectClock(clock_kind, stream_clock, module_);
    else
      romeo_ = false;
  }
  if (romeo_) stream_->Reset(SS_REAL_OPN3L);
}

void ssOPNRealChip::Send(int reg, int value) {
  SendDevice(reg, value);
  SendStream(reg, value);
}

void ssOPNRealChip::SendDevice(int reg, int value) {
  if (direct_) direct_->SetRegister(reg, value);
}

void ssOPNRealChip::SendStream(int reg, int value) {
  if (!romeo_) return;
  const bool high = reg >= 0x100;
  // The address must go first, since the data port writes to the register latched last.
  stream_->Write(ssRealPortCode(high ? SS_PORT_OPNA_ADDRESS2 : SS_PORT_OPNA_ADDRESS1, module_), reg & 0xFF);
  stream_->Write(ssRealPortCode(high ? SS_PORT_OPNA_DATA2 : SS_PORT_OPNA_DATA1, module_), value & 0xFF);
}

void ssOPNRealChip::WriteNow(int reg, int value) {
  if (romeo_) stream_->WriteNow(reg, value, module_);
}

void ssOPNRealChip::SendAddress(int reg) {
  if (romeo_) stream_->Write(ssRealPortCode(SS_PORT_OPNA_ADDRESS1, module_), reg & 0xFF);
}

void ssOPNRealChip::SetSsgVolume(int half_db) { stream_->SetSsgVolume(half_db, module_); }

uint8_t ssOPNRealChip::StatusWithBusy(uint8_t status) const {
  if (!direct_) return status;
  // Timer flags (bits 0-1) come from the caller's status, busy (bit 7) from the device.
  return uint8_t((status & 3) | (direct_->GetRegister(0) & 0x80));
}
