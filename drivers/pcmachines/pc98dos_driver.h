// NEC PC-9801 titles whose music is a DOS program: the title's programs,
// data files and console-input texts go into the emulated DOS (`CPCHDos`),
// whose start-up runs the title's "device" and "shell" lines. The program
// typically stays resident on its function vector; Play makes the song's
// "conin" text standard input and raises that vector, Stop raises it with
// the stop request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/pcmachines/pc_host_driver.h"
#include "machines/dos/cpchdos.h"

class PC98DOS : public PcDosDriver<PC98DOS, CPCHDos> {
 public:
  static const PcDosSpec kSpec;
  // The board of a type word, -1 for none.
  static int BoardOf(const std::string& type);
  // The driver-list rows of "pc98dos", ending with an empty row.
  static const ssDriverTypeRecord* Records();

 private:
  friend PcHostDriver;
  using PcDosDriver::PcDosDriver;
};
