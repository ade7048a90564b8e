// Y8950 chip class: an OPL with a delta-T ADPCM channel, keyboard and I/O
// ports (nothing is attached to the ports). It follows ssOPLChip and adds
// the ADPCM channel (mute bit and view record 14, sample memory handed to
// the core, an upload of that memory to a real Y8950) and a split of the
// writes between an OPL-family stream module, which plays only the FM part,
// and a direct Y8950 device, which plays everything.
//
// The ADPCM memory belongs to the driver, which keeps it alive while the
// chip lives.
#pragma once

#include <cstdint>

#include "core/chip_settings.h"
#include "sound/fm/opl_chip.h"

class ssY8950 : public ssOPLChip {
 public:
  static constexpr int kChannels = 15;

  // side: 4 or 0x200 left, 8 or 0x400 right, anything else both sides.
  ssY8950(int timer_a_id, int timer_b_id, int side);

  // Binds stream module 0 and a direct Y8950 device at the clock, makes the
  // core with the ADPCM memory and the channel view. False without a core.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, uint8_t* adpcm_memory, uint32_t adpcm_size);

  void Write(int port, int data) override;
  // Also re-sends the ADPCM level to a direct device when bit 14 changed.
  void SetMuteMask(uint64_t mask) override;

  // Copies ADPCM memory into a bound direct device, with the "ADPCM"
  // progress line on progress; stops where it stands when progress asks to
  // quit.
  void UploadAdpcmToRealChip(const uint8_t* data, uint32_t length, ssUploadProgress& progress);

 private:
  void WriteDevice(int port, int reg, int data);
  void WriteStream(int port, int reg, int data);
  void UpdateAdpcmView(int reg, int data);
};
