// NEC PC-9801 titles whose music is a player program: the program, its
// texts and data go into the emulated machine (`PCH`) and the host-port
// song banks; the processor starts at "bootcs":"bootip"; afterwards the
// driver only runs the machine and hands Play and Stop to the program as
// host requests.
#pragma once

#include <cstdint>
#include <memory>

#include "drivers/pcmachines/pc_host_driver.h"
#include "machines/hosts/pch.h"

class ssDriverRegistry;
struct ssDriverTypeRecord;

class PC98VX : public PcHostDriver<PC98VX, PCH, PcProgram::kHostPort> {
 public:
  static constexpr int kModelPlain = 100, kModelVX = 110;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  // The board of a type word, -1 for none.
  static int BoardOf(const std::string& type);
  // The driver-list rows of "pc98vx", ending with an empty row.
  static const ssDriverTypeRecord* Records();

  bool Open(ssIfDriverConfig* config) override;

  int Model() const { return model_; }

 private:
  friend PcHostDriver;
  PC98VX(int model, int board);

  int model_;
};
