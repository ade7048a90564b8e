/*
 * Puts the FM engine behind the chip's ports: a data write goes to the register last latched by
 * WriteAddress, and each output frame is one engine clock, summed under the mask and rounded for
 * the DAC.
 */
#include "sound/fm/engines/fmx/fmx_ym2151.h"

#include "sound/fm/engines/fmx/fmx_dac.h"

namespace fmx {

ym2151::ym2151(fmx_interface& intf, uint8_t variant) : variant_(variant), engine_(intf) {}

void ym2151::Reset() { engine_.Reset(); }

void ym2151::WriteData(uint8_t data) {
  engine_.Write(address_, data);
  // CT1/CT2 output pins.
  if (address_ == opm_registers::REG_CT_WAVE) engine_.Interface().ExternalWrite(ACCESS_IO, 0, (data >> 6) & 3);
  // Last, because ssFMX renders frames inside this call, after the register has been written.
  engine_.Interface().OnWriteBusy(WriteBusyClocks());
}

uint8_t ym2151::ReadStatus() {
  uint8_t status = engine_.Status() & 0x7F;
  if (engine_.Interface().IsBusy()) status |= 0x80;
  return status;
}

void ym2151::Generate(output_data* frames, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    engine_.Clock(opm_registers::ALL_CHANNELS);
    fm_output out;
    out.Clear();
    engine_.Output(out, 0, 32767, output_mask_);
    frames[i].data[0] = round_dac(out.data[0]);
    frames[i].data[1] = round_dac(out.data[1]);
  }
}

}  // namespace fmx
