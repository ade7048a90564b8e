// IBM PC/AT titles whose music is a player program: the PC-9801 player's
// design (the program, its texts and data in memory and the host-port song
// banks; Play and Stop as host requests) on the PC/AT machine (`PCHAT`)
// with one of its sound cards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/pcmachines/pc_host_driver.h"
#include "machines/hosts/pchat.h"

class ssDriverRegistry;

class PCAT : public PcHostDriver<PCAT, PCHAT, PcProgram::kHostPort> {
 public:
  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  // The board of an entry of the family `tag` whose type word is one of
  // the PC/AT's cards; -1 for any other entry.
  static int MatchBoard(ssIfDriverConfig* config, const char* tag);

  bool Open(ssIfDriverConfig* config) override;

 private:
  friend PcHostDriver;
  explicit PCAT(int board);
};
