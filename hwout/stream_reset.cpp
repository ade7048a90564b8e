// Reset of the stream: the silencing sequences each chip kind gets, written
// straight to the hardware, then the hardware's own reset.
#include "hwout/hw_clock.h"
#include "hwout/romeo_access.h"
#include "hwout/scheduled_stream.h"

void ssRomeoStream::Pair(int address_port, int reg, int data_port, int value) {
  access_->Write(address_port, uint32_t(reg));
  access_->Write(data_port, uint32_t(value));
}

void ssRomeoStream::WriteSilence(int m) {
  if (m & SS_REAL_OPN3L) {
    // OPNA FM: release rates and levels at maximum, then key off, channel by
    // channel on each part; then the SSG tones quiet and off.
    for (int part = 0; part < 2; ++part) {
      const int a = part ? SS_PORT_OPNA_ADDRESS2 : SS_PORT_OPNA_ADDRESS1;
      const int d = part ? SS_PORT_OPNA_DATA2 : SS_PORT_OPNA_DATA1;
      for (int i = 0; i < 3; ++i) {
        for (int base : {0x80, 0x84, 0x88, 0x8C}) Pair(a, base + i, d, 0xFF);
        Pair(SS_PORT_OPNA_ADDRESS1, 0x28, SS_PORT_OPNA_DATA1, part * 4 + i);  // key off
      }
    }
    for (int r : {8, 9, 10}) Pair(SS_PORT_OPNA_ADDRESS1, r, SS_PORT_OPNA_DATA1, 0);
    Pair(SS_PORT_OPNA_ADDRESS1, 7, SS_PORT_OPNA_DATA1, 0x3F);
  }
  if (m & SS_REAL_OPM) {
    // OPM: D1L/RR of all four operators at maximum, then key off.
    for (int i = 0; i < 8; ++i) {
      for (int base : {0xE0, 0xE8, 0xF0, 0xF8}) Pair(SS_PORT_OPM_ADDRESS, base + i, SS_PORT_OPM_DATA, 0xFF);
      Pair(SS_PORT_OPM_ADDRESS, 0x08, SS_PORT_OPM_DATA, i);
    }
  }
  if (m & SS_REAL_OPL3) {
    // OPL3 mode on (second bank 0x05 = 1), then registers 6-31 of both banks
    // cleared.
    Pair(SS_PORT_OPL3_ADDRESS1, 0x05, SS_PORT_OPL3_DATA1, 1);
    for (int i = 6; i < 32; ++i) {
      Pair(SS_PORT_OPL_ADDRESS0, i, SS_PORT_OPL_DATA0, 0);
      Pair(SS_PORT_OPL3_ADDRESS1, i, SS_PORT_OPL3_DATA1, 0);
    }
  }
  if (m & SS_REAL_OPLL) {
    // OPLL: rhythm off, then every channel's key and F-number cleared and
    // instrument 15 at the lowest volume.
    Pair(SS_PORT_OPLL_ADDRESS, 0x0E, SS_PORT_OPLL_DATA, 0);
    for (int i = 0; i < 9; ++i) {
      Pair(SS_PORT_OPLL_ADDRESS, 0x20 + i, SS_PORT_OPLL_DATA, 0);
      Pair(SS_PORT_OPLL_ADDRESS, 0x30 + i, SS_PORT_OPLL_DATA, 0xFF);
    }
  }
  if (m & (SS_REAL_SSG | SS_REAL_PSG)) {
    for (int r : {8, 9, 10}) Pair(SS_PORT_SSG_ADDRESS, r, SS_PORT_SSG_DATA, 0);
    Pair(SS_PORT_SSG_ADDRESS, 7, SS_PORT_SSG_DATA, 0x3F);
  }
}

void ssRomeoStream::Reset(int kind_mask) {
  if (!IsOpen()) return;
  const int m = kind_mask ? kind_mask : kRealChipDefaultResetMask;
  base_time_.store(clock_->NowMs(), std::memory_order_relaxed);
  batch_start_.store(0, std::memory_order_relaxed);
  write_index_.store(0, std::memory_order_relaxed);
  std::lock_guard<plat::CriticalSection> guard(lock_);
  WriteSilence(m);
  // The chips need time to release before and after their reset.
  clock_->SleepMs(100);
  access_->Reset(m);
  clock_->SleepMs(100);
  queue_.clear();
  send_index_.store(0, std::memory_order_release);
  drop_reported_ = false;
}
