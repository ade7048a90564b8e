// NEC PC-9821 titles whose music is a player program: the PC-9801 player's
// design (the program, its texts and data in memory and the host-port song
// banks; Play and Stop as host requests) on the PC-9821 machine (`PCH21`)
// with its IA-32 processor and its sound boards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/pcmachines/pc_host_driver.h"
#include "machines/hosts/pch21.h"

class ssDriverRegistry;
struct ssDriverTypeRecord;

class PC9821 : public PcHostDriver<PC9821, PCH21, PcProgram::kHostPort> {
 public:
  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  // The board of a type word, -1 for none.
  static int BoardOf(const std::string& type);
  // The board of an entry of the family `tag` whose type word is one of
  // the PC-9821's boards; -1 for any other entry.
  static int MatchBoard(ssIfDriverConfig* config, const char* tag);
  // The PC-9801VX's rows without its AMD-98 and SOUND ORCHESTRA boards, each
  // titled "NEC PC-9821…", the beep row without "beep_type".
  static const ssDriverTypeRecord* Records();

  bool Open(ssIfDriverConfig* config) override;

  bool AdpcmLoaded() const { return adpcm_loaded_; }

 private:
  friend PcHostDriver;
  explicit PC9821(int board);

  bool adpcm_loaded_ = false;
};
