// The interrupt controller of the System 32 and Multi 32 sound boards: three
// inputs (bit i = input i) and four control bytes. Control bytes 0-2 name the
// source that drives input i (source 0 is the first YM3438); control byte 3
// masks inputs. The lowest unmasked set input raises the Z80's interrupt
// with vector 2 x i.
#pragma once
#include <cstdint>

class Sega32Interrupts {
 public:
  static constexpr int kInputs = 3;
  static constexpr int kControls = 4;

  // Control byte n (0-3, taken modulo 4).
  void SetControl(int n, uint8_t value) { control_[n & 3] = value; }
  // The program's acknowledge: inputs &= value.
  void AndInputs(uint8_t value) { inputs_ &= value; }
  // The first YM3438 raised or released its interrupt: every input whose
  // control byte is 0 follows it.
  void SetChipInterrupt(bool raised);
  // True when an unmasked input is set; the vector is then 2 x its number.
  bool Evaluate();

  uint8_t GetVector() const { return vector_; }
  uint8_t GetInputs() const { return inputs_; }
  uint8_t GetControl(int n) const { return control_[n & 3]; }

 private:
  uint8_t control_[kControls] = {};
  uint8_t inputs_ = 0;
  uint8_t vector_ = 0;
};
