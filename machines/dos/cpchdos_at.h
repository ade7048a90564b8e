// The PC/AT with the small DOS (`CPCHDosAT`): the DOS of the PC-98 on the
// PC/AT machine and its IA-32 core, with the PC/AT's differences: an open
// writes the path it resolved to the trace, and hook addresses the DOS
// does not handle are answered by the PC/AT firmware's own hook.
#pragma once

#include <cstdint>

#include "machines/dos/dos_layer.h"
#include "machines/dos/ia32_dos_machine.h"
#include "machines/hosts/pchat.h"

class CPCHDosAT : public PCHAT {
 public:
  CPCHDosAT();
  ~CPCHDosAT() override;

  void InitDos(int console_mode, int32_t files, int32_t dos_memory) { dos_.InitDos(console_mode, files, dos_memory); }
  // The DOS's hooks; any other address as PCHAT::OnBiosHook (the DOS's
  // addresses all answer false there).
  bool OnBiosHook(uint32_t linear) { return dos_.OnBiosHook(linear) || PCHAT::OnBiosHook(linear); }
  void OpenPresetFiles() { dos_.OpenPresetFiles(); }
  void SetConsoleInput(uint32_t n) { dos_.SetConsoleInput(n); }
  DosLayer& Dos() { return dos_; }

 private:
  Ia32DosMachine machine_;
  DosLayer dos_;
};
