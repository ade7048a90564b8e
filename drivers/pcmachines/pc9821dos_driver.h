// NEC PC-9821 titles whose music is a DOS program: the PC-9801 DOS player's
// design (the title's programs, data files and console texts in the
// emulated DOS, Play as a select whose console text becomes standard
// input) on the PC-9821 with its DOS (`CPCH21Dos`) and IA-32 core.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/pcmachines/pc_host_driver.h"
#include "machines/dos/cpch21dos.h"

class PC9821DOS : public PcDosDriver<PC9821DOS, CPCH21Dos> {
 public:
  static const PcDosSpec kSpec;
  // The "pc98dos" rows of the PC-9821's boards, titled "NEC PC-9821 series…".
  static const ssDriverTypeRecord* Records();

 private:
  friend PcHostDriver;
  using PcDosDriver::PcDosDriver;
};
