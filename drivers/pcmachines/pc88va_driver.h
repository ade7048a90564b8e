// NEC PC-88VA titles whose music is a player program: the PC-9801 player's
// design (the program, its texts and data in memory and the host-port song
// banks; Play and Stop as host requests) on the PC-88VA machine (`PCHVA`)
// with its YM2203, or the YM2608 of the PC-88VA2. A missing archive is no
// error: the items then find no files.
#pragma once

#include <cstdint>
#include <memory>

#include "drivers/pcmachines/pc_host_driver.h"
#include "machines/hosts/pchva.h"

class ssDriverRegistry;

class PC88VA : public PcHostDriver<PC88VA, PCHVA, PcProgram::kHostPort> {
 public:
  static constexpr int kModel = 110;
  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);

  bool Open(ssIfDriverConfig* config) override;

 private:
  friend PcHostDriver;
  explicit PC88VA(int board);
  // The host-port options and the title's items; false with the error set.
  bool LoadItems(ssIfDriverConfig* config);
};
