// fmx YM2151 (OPM): the FM engine over the OPM register map behind the
// chip's address and data ports, with the output mask and the DAC.
#pragma once

#include <cstdint>

#include "sound/fm/engines/fmx/fmx_engine.h"

namespace fmx {

class ym2151 {
 public:
  static constexpr uint32_t OUTPUTS = 2;
  using output_data = fm_frame<OUTPUTS>;

  // Variants (stored only).
  enum variant : uint8_t { VARIANT_YM2151 = 0, VARIANT_YM2164 = 1 };

  explicit ym2151(fmx_interface& intf, uint8_t variant = VARIANT_YM2151);

  void Reset();
  void WriteAddress(uint8_t data) { address_ = data; }
  // Register write through the map (0x14 through the host's mode write);
  // 0x1B also sends bits 6-7 to I/O port 0; then the write's busy time.
  void WriteData(uint8_t data);
  // Status: timer flags (busy from the host).
  uint8_t ReadStatus();
  // Frames of (left, right), each side through the DAC.
  void Generate(output_data* frames, uint32_t count);

  // Input clocks per output frame (prescale x 32 operators).
  uint32_t RenderPeriod() const { return engine_.ClockPrescale() * opm_registers::OPERATORS; }
  // Busy time of a data write in input clocks.
  uint32_t WriteBusyClocks() const { return 32 * engine_.ClockPrescale(); }

  // Bit n enables channel n in the output sum.
  void SetOutputMask(uint32_t mask) { output_mask_ = uint8_t(mask); }
  uint32_t OutputMask() const { return output_mask_; }
  uint8_t Address() const { return address_; }
  uint8_t Variant() const { return variant_; }
  opm_engine& Engine() { return engine_; }

 private:
  uint8_t variant_;
  uint8_t address_ = 0;
  opm_engine engine_;
  uint8_t output_mask_ = 0xFF;
};

}  // namespace fmx
