// IBM PC/AT titles whose music is a DOS program: the PC-9801 DOS player's
// design (the title's programs, data files and console texts in the
// emulated DOS, Play as a select whose console text becomes standard
// input) on the PC/AT with its DOS (`CPCHDosAT`) and sound cards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/pcmachines/pc_host_driver.h"
#include "machines/dos/cpchdos_at.h"

class PCATDOS : public PcDosDriver<PCATDOS, CPCHDosAT> {
 public:
  static const PcDosSpec kSpec;
  // The "pcatdos" rows, ending with an empty row.
  static const ssDriverTypeRecord* Records();

 private:
  friend PcHostDriver;
  using PcDosDriver::PcDosDriver;
};
