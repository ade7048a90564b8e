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

class ssDriverRegistry;

class PCATDOS : public PcHostDriver<PCATDOS, CPCHDosAT, PcProgram::kDos> {
 public:
  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);

  bool Open(ssIfDriverConfig* config) override;

 private:
  friend PcHostDriver;
  explicit PCATDOS(int board);
};
