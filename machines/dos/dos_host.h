// A PC machine with the small DOS: the machine `Host`, the DOS's view of its
// core and memory (`Machine`) and the DOS layer on that view. The machines
// with DOS differ only in these, in the DOS's variant and in how the host
// is initialised. A DOS player derives from ssSoundDriver and one of them;
// it forwards every BIOS-hook address but its request hook to OnBiosHook.
//
// Order: construct; InitDos(console mode, files, dosmemory); add the
// command lines and files; OpenPresetFiles; run from FFF0:0000.
// SetConsoleInput(n) when a song is selected.
#pragma once

#include <cstdint>

#include "machines/dos/dos_layer.h"

template <class Host, class Machine>
class DosHost : public Host {
 public:
  void InitDos(int console_mode, int32_t files, int32_t dos_memory) { dos_.InitDos(console_mode, files, dos_memory); }
  bool OnBiosHook(uint32_t linear) { return dos_.OnBiosHook(linear); }
  void OpenPresetFiles() { dos_.OpenPresetFiles(); }
  void SetConsoleInput(uint32_t n) { dos_.SetConsoleInput(n); }

  CPCHDosCmdList& DeviceList() { return dos_.Devices(); }
  CPCHDosCmdList& ShellList() { return dos_.Shell(); }
  CPCHDosFileSystem& FileSystem() { return dos_.Files(); }
  DosLayer& Dos() { return dos_; }

 protected:
  explicit DosHost(const DosVariant& variant = {}) : machine_(*this), dos_(machine_) { dos_.SetVariant(variant); }

  Machine machine_;
  DosLayer dos_;
};
