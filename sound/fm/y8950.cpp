#include "sound/fm/y8950.h"

#include <iterator>
#include <thread>

#include "classic/sound/opl.h"
#include "hwout/direct_device.h"

namespace {

constexpr ssOPLChip::Model kY8950 = {"Y8950", OPL_TYPE_Y8950, ssY8950::kChannels, false};

enum Reg : int {
  kAdpcmControl = 0x07,  // start 0x80, record 0x40, memory 0x20, repeat 0x10, reset 0x01
  kMode = 0x08,
  kStartLow = 0x09,
  kStartHigh = 0x0A,
  kStopLow = 0x0B,
  kStopHigh = 0x0C,
  kAdpcmData = 0x0F,
  kAdpcmLevel = 0x12,
  kIrqControl = 0x04,
};

// What an OPL-family stream module receives: the FM part only; of the mode
// register the CSM and note-select bits.
int stream_mask(int reg) {
  if (reg >= 0x1A || reg <= 0x01 || reg == 0x05 || reg == 0x06 || reg == 0x13 || reg == 0x14) return 0xFF;
  return reg == kMode ? 0xC0 : 0;
}

// What a direct Y8950 receives unchanged; the start and stop addresses go
// converted (see WriteDevice).
int device_mask(int reg) {
  if (reg == kMode) return 0xFC;
  return (reg >= kStartLow && reg <= kStopHigh) ? 0 : 0xFF;
}

// What the core receives while a direct device plays: timers and status,
// and the ADPCM unit at level 0 (mask 1: the value 0), which keeps its end
// and ready flags.
int core_mask_with_device(int reg) {
  if (reg >= 0x02 && reg <= 0x04) return 0xFF;
  if (reg >= kAdpcmControl && reg <= 0x11) return 0xFF;
  return reg == kAdpcmLevel ? 1 : 0;
}

}  // namespace

ssY8950::ssY8950(int timer_a_id, int timer_b_id, int side)
    : ssOPLChip(kY8950, timer_a_id, timer_b_id, NormaliseSide(side)) {}

bool ssY8950::Init(uint32_t clock, int output_rate, uint8_t* adpcm_memory, uint32_t adpcm_size) {
  static constexpr DeviceChoice kDevices[] = {{SS_DEV_Y8950, 1}};
  return InitChip(clock, output_rate, 0, kDevices, int(std::size(kDevices)), adpcm_memory, adpcm_size);
}

// The device takes addresses in other units than the chip's registers: the
// start address a goes as (a & 0x1F) x 8 and a >> 5, the stop address as
// (a & 0x1F) x 8 + 7 and a >> 5.
void ssY8950::WriteDevice(int port, int reg, int data) {
  if (const int m = device_mask(reg)) SendDevice(reg, MaskForRealChip(reg, data) & m);
  if (reg == kStartLow || reg == kStartHigh) {
    const int a = mirror_[kStartLow] + 256 * mirror_[kStartHigh];
    SendDevice(kStartLow, (a & 0x1F) * 8);
    SendDevice(kStartHigh, (a >> 5) & 0xFF);
  } else if (reg == kStopLow || reg == kStopHigh) {
    const int a = mirror_[kStopLow] + 256 * mirror_[kStopHigh];
    SendDevice(kStopLow, (a & 0x1F) * 8 + 7);
    SendDevice(kStopHigh, (a >> 5) & 0xFF);
  }
  const int c = core_mask_with_device(reg);
  if (c == 1) WriteCore(port, 0);
  else if (c) WriteCore(port, data & c);
}

void ssY8950::WriteStream(int port, int reg, int data) {
  if (const int m = stream_mask(reg)) SendStream(reg, MaskForRealChip(reg, data) & m);
  if (const int c = CoreMaskWithRealChip(reg)) WriteCore(port, data & c);
}

// With both a device and a stream module bound both paths run, the
// device's first, so the core can receive two writes.
void ssY8950::Write(int port, int data) {
  data &= 0xFF;
  if (!LatchWrite(port, data)) return;
  const int reg = latch_;
  if (device_) WriteDevice(port, reg, data);
  if (stream_bound_) WriteStream(port, reg, data);
  if (!device_ && !stream_bound_) WriteCore(port, data);
  UpdateView(reg, data);
  UpdateAdpcmView(reg, data);
}

void ssY8950::UpdateAdpcmView(int reg, int data) {
  ssChannelInfo& info = channels_[kADPCM];
  if (reg == kAdpcmControl) {
    if (data & 0x80) info.KeyOn();
    else if (data & 0x01) info.KeyOff();
  } else if (reg == kAdpcmLevel) {
    info.SetLevel(data >> 1);
  }
}

void ssY8950::SetMuteMask(uint64_t mask) {
  const uint64_t old = GetMuteMask();
  ssOPLChip::SetMuteMask(mask);
  if (device_ && (((old ^ mask) >> kADPCM) & 1)) SendDevice(kAdpcmLevel, MaskForRealChip(kAdpcmLevel, mirror_[kAdpcmLevel]));
}

void ssY8950::UploadAdpcmToRealChip(const uint8_t* data, uint32_t length, ssUploadProgress& progress) {
  if (!device_) return;
  progress.BeginProgress("ADPCM", int(length));
  // Reset the unit, clear the flags, memory write from address 0 to the
  // last stop address.
  static constexpr uint8_t kSetup[][2] = {
      {kAdpcmControl, 0x01}, {kIrqControl, 0x00}, {kIrqControl, 0x80}, {kAdpcmControl, 0x60}, {kMode, 0x00},
      {kStartLow, 0x00},     {kStartHigh, 0x00},  {kStopLow, 0xFF},    {kStopHigh, 0xFF},
  };
  for (const auto& w : kSetup) SendDevice(w[0], w[1]);
  for (uint32_t i = 0; i < length; ++i) {
    if (progress.IsQuitRequested()) return;
    progress.SetProgress(int(i));
    SendDevice(kAdpcmData, data[i]);
    ssYieldDuringUpload(i);
  }
  SendDevice(kIrqControl, 0x80);
  SendDevice(kAdpcmControl, 0x00);
  while (device_->IsBusy()) {
    if (progress.IsQuitRequested()) return;
    std::this_thread::yield();
  }
}
