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

class ssDriverRegistry;

class PC88VADOS : public PcHostDriver<PC88VADOS, CPCHDosVA, PcProgram::kDos> {
 public:
  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);

  bool Open(ssIfDriverConfig* config) override;

 private:
  friend PcHostDriver;
  explicit PC88VADOS(int board);
};
