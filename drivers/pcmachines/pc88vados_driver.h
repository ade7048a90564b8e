// NEC PC-88VA titles whose music is a DOS program: the PC-9801 DOS player's
// design (the title's programs, data files and console texts in the
// emulated DOS, Play as a select whose console text becomes standard
// input) on the PC-88VA with its DOS (`CPCHDosVA`). A missing archive is
// no error: the items then find no files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/pcmachines/pc_host_driver.h"
#include "machines/dos/cpchdos_va.h"

class PC88VADOS : public PcDosDriver<PC88VADOS, CPCHDosVA> {
 public:
  static const PcDosSpec kSpec;
  // The "pc88vados" rows, ending with an empty row.
  static const ssDriverTypeRecord* Records();

 private:
  friend PcHostDriver;
  using PcDosDriver::PcDosDriver;
};
