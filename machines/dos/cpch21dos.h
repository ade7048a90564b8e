// The PC-9821 with the small DOS (`CPCH21Dos`): the DOS of the PC-98 on
// the PC-9821 machine and its IA-32 core, whose registers the DOS sees as
// their sixteen-bit halves.
#pragma once

#include <cstdint>

#include "machines/dos/dos_layer.h"
#include "machines/dos/ia32_dos_machine.h"
#include "machines/hosts/pch21.h"

class CPCH21Dos : public PCH21 {
 public:
  CPCH21Dos();
  ~CPCH21Dos() override;

  void InitDos(int console_mode, int32_t files, int32_t dos_memory) { dos_.InitDos(console_mode, files, dos_memory); }
  bool OnBiosHook(uint32_t linear) { return dos_.OnBiosHook(linear); }
  void OpenPresetFiles() { dos_.OpenPresetFiles(); }
  void SetConsoleInput(uint32_t n) { dos_.SetConsoleInput(n); }
  DosLayer& Dos() { return dos_; }

 private:
  Ia32DosMachine machine_;
  DosLayer dos_;
};
