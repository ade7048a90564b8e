// The PC-98's I/O space: the controllers and counters, the beeper, the
// display controller's status, the EMS registers, the MIDI interfaces and
// the request mailbox (ports 0x7E0-0x7E8); the sound board's ports are in
// pch_sound.cpp. Ports without a function read 0xFF and ignore writes.
#include "machines/hosts/pch.h"

#include "sound/chips/beep98.h"
#include "sound/chips/midiout.h"
#include "sound/chips/mpu98ii.h"

namespace {

constexpr uint32_t kLowClockFamily = 1996800;
constexpr int kWaitClocks = 20;  // port 0x5F

}  // namespace

uint8_t PCH::ReadPort(uint32_t port) {
  switch (port) {
    case 0x00:
    case 0x02:
    case 0x08:
    case 0x0A: return ReadPic(port);
    case 0x32: return 0x83;
    case 0x42: return base_clock_ == kLowClockFamily ? 0xA4 : 0x84;
    case 0x60:
    case 0xA0:
      if (!gdc_) return 0xFF;
      gdc_->status ^= 0x40;
      return gdc_->status;
    case 0x71:
    case 0x73:
    case 0x75:
    case 0x3FD9:
    case 0x3FDB:
    case 0x3FDD: return ReadTimerCounter(port);
    case 0xF0: return amd98_ ? 0x18 : 0x00;
    case 0x8E9: return (ems_bank_ != 0 && (extended_size_ >> 20) >= ems_bank_) ? 0x00 : 0xFF;
    case 0xE0D0: return mpu_ ? mpu_->Read(0) : 0xFF;
    case 0xE0D2: return mpu_ ? mpu_->Read(1) : 0xFF;
    default:
      if (port >= 0x7E0 && port <= 0x7E8) return ReadMailboxPort(port);
      if (uint8_t v; ReadSoundPort(port, v)) return v;
      return 0xFF;
  }
}

void PCH::WritePort(uint32_t port, uint8_t v) {
  switch (port) {
    case 0x00:
    case 0x02:
    case 0x08:
    case 0x0A: WritePic(port, v); return;
    case 0x30:
      if (serial_midi_) serial_midi_->WriteByte(v);
      return;
    case 0x35:
      if (beep_) beep_->SetBeepOff(v & 0x08);
      return;
    case 0x37:
      // Bit set/reset of port C: bit 3 is the beep-off bit.
      if (beep_ && (v & 0xFE) == 0x06) beep_->SetBeepOff(v & 1);
      return;
    case 0x5F: core_->charge(kWaitClocks); return;
    case 0x64:
      if (gdc_) gdc_->irq = 1;
      return;
    case 0x71:
    case 0x75:
    case 0x3FD9:
    case 0x3FDD: WriteTimerCounter(port, v); return;
    case 0x73:
    case 0x3FDB:
      if (beep_type_ == 1 || pc9821_sound_) WriteTimerCounter(port, v);
      return;
    case 0x77:
    case 0x3FDF: WriteTimerControl(v); return;
    case 0xDC:
      if (amd98_) WriteAmdTimerCount(v);
      return;
    case 0xDE:
      if (amd98_) WriteAmdTimerControl(v);
      return;
    case 0x7E1: PollPort(); return;
    case 0x7E8: WriteMailboxStatus(v); return;
    case 0x8E1:
    case 0x8E3:
    case 0x8E5:
    case 0x8E7: WriteEmsPage(port, v); return;
    case 0x8E9: ems_bank_ = v & 0x0F; return;
    case 0xE0D0:
      if (mpu_) mpu_->Write(0, v);
      return;
    case 0xE0D2:
      if (mpu_) mpu_->Write(1, v);
      return;
    default: WriteSoundPort(port, v); return;
  }
}

// ---- The request mailbox ---------------------------------------------------------------

uint8_t PCH::ReadMailboxPort(uint32_t port) const {
  switch (port) {
    case 0x7E0: return static_cast<uint8_t>(mailbox_.command);
    case 0x7E2:
    case 0x7E3:
    case 0x7E4:
    case 0x7E5: return static_cast<uint8_t>(mailbox_.parameter >> (8 * (port - 0x7E2)));
    case 0x7E8: return mailbox_.status;
    default: return 0xFF;
  }
}

// 0x8n: status bit n >> 1 takes bit 0 of the value (0x8E clears busy).
void PCH::WriteMailboxStatus(uint8_t v) {
  if ((v & 0xF0) != 0x80) return;
  const uint8_t bit = static_cast<uint8_t>(1u << ((v >> 1) & 7));
  if (v & 1) mailbox_.status |= bit;
  else mailbox_.status = static_cast<uint8_t>(mailbox_.status & ~bit);
}

// The polling loop's port: the next request, or the rest of the slice given up.
void PCH::PollPort() {
  if ((mailbox_.status & kStatusRunLoop) || !DeliverRequest()) core_->end_slice();
}
