#include "sound/fm/opn_real_chip.h"

#include <bit>

#include "hwout/direct_device.h"
#include "hwout/scheduled_stream.h"

namespace opn_real {

int CarrierCount(int algorithm) { return std::popcount(unsigned(Carriers(algorithm))); }

int CarrierLevel(int tl, int gain, bool muted) {
  if (muted) return 127;
  const int v = (tl & 0x7F) + gain;
  if (v < 0 || v >= 128) return gain > 0 ? 127 : 0;
  return v;
}

int SsgMuteValue(int reg, int data, unsigned ssg_mute) {
  const int t = int(ssg_mute & 7);
  if (reg == 7) return (data | t | (t << 3)) & 0xFF;
  if (reg >= 8 && reg <= 10 && (t & (1 << (reg - 8)))) return 0;
  return data;
}

}  // namespace opn_real

ssOPNRealChip::ssOPNRealChip(int real_chip) : stream_(ssRomeoStream::GetInstance()) {
  if (real_chip <= 0) return;
  module_ = real_chip - 1;
  stream_->OpenChip(SS_REAL_OPN3L, module_);
  romeo_ = stream_->IsChipPresent(SS_REAL_OPN3L, module_) != 0;
  full_opna_ = stream_->IsChipPresent(SS_REAL_OPNA, module_) != 0;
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
  if (!direct_ && romeo_) {
    if (stream_->SupportsClock(clock_kind, stream_clock, module_))
      stream_->SelectClock(clock_kind, stream_clock, module_);
    else
      romeo_ = false;
  }
  if (romeo_) stream_->Reset(SS_REAL_OPN3L);
}

void ssOPNRealChip::Send(int reg, int value) {
  if (direct_) direct_->SetRegister(reg, value);
  if (romeo_) {
    const bool high = reg >= 0x100;
    stream_->Write(ssRealPortCode(high ? SS_PORT_OPNA_ADDRESS2 : SS_PORT_OPNA_ADDRESS1, module_), reg & 0xFF);
    stream_->Write(ssRealPortCode(high ? SS_PORT_OPNA_DATA2 : SS_PORT_OPNA_DATA1, module_), value & 0xFF);
  }
}

void ssOPNRealChip::SendAddress(int reg) {
  if (romeo_) stream_->Write(ssRealPortCode(SS_PORT_OPNA_ADDRESS1, module_), reg & 0xFF);
}

void ssOPNRealChip::SetSsgVolume(int half_db) { stream_->SetSsgVolume(half_db, module_); }
