// The PC-98 with a small DOS: a PC-9801 (model 110) whose start-up stub
// runs a title's "device" and "shell" lines as DOS programs, with the
// in-memory files the driver put in. The DOS player derives from
// ssSoundDriver and this; it forwards every BIOS-hook address but its
// request hook (0xFD808) to OnBiosHook.
//
// Order: construct; InitDos(console mode, files, dosmemory); add the
// command lines and files; OpenPresetFiles; run from FFF0:0000.
// SetConsoleInput(n) when a song is selected.
#pragma once

#include <cstdint>

#include "machines/dos/dos_layer.h"
#include "machines/dos/pch_dos_machine.h"
#include "machines/hosts/pch.h"

class CPCHDos : public PCH {
 public:
  static constexpr int kModel = 110;

  CPCHDos();
  ~CPCHDos() override;

  void InitDos(int console_mode, int32_t files, int32_t dos_memory) { dos_.InitDos(console_mode, files, dos_memory); }
  bool OnBiosHook(uint32_t linear) { return dos_.OnBiosHook(linear); }
  void OpenPresetFiles() { dos_.OpenPresetFiles(); }
  void SetConsoleInput(uint32_t n) { dos_.SetConsoleInput(n); }

  CPCHDosCmdList& DeviceList() { return dos_.Devices(); }
  CPCHDosCmdList& ShellList() { return dos_.Shell(); }
  CPCHDosFileSystem& FileSystem() { return dos_.Files(); }
  DosLayer& Dos() { return dos_; }

 private:
  PchDosMachine machine_;
  DosLayer dos_;
};
