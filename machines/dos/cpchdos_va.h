// The PC-88VA with the small DOS (`CPCHDosVA`): the DOS of the PC-98 on
// the PC-88VA machine, with the machine's differences: INT 80h-8Fh stay
// the machine's, INT 21h 33h is not provided, every PSP holds the current
// CS at 2Eh, and an open writes the path it resolved to the trace.
#pragma once

#include <cstdint>

#include "machines/dos/dos_layer.h"
#include "machines/dos/pch_dos_machine.h"
#include "machines/hosts/pchva.h"

class CPCHDosVA : public PCHVA {
 public:
  static constexpr int kModel = 110;

  CPCHDosVA();
  ~CPCHDosVA() override;

  void InitDos(int console_mode, int32_t files, int32_t dos_memory) { dos_.InitDos(console_mode, files, dos_memory); }
  bool OnBiosHook(uint32_t linear) { return dos_.OnBiosHook(linear); }
  void OpenPresetFiles() { dos_.OpenPresetFiles(); }
  void SetConsoleInput(uint32_t n) { dos_.SetConsoleInput(n); }
  DosLayer& Dos() { return dos_; }

 private:
  PchDosMachine machine_;
  DosLayer dos_;
};
