// A small DOS inside an emulated PC: the command loop that runs a title's
// "device" and "shell" lines, the program loader, process start and end,
// the master environment and the INT 21h services. It works on a
// DosMachine (memory accessors and sixteen-bit registers), so every PC host
// can carry it; `CPCHDos` is the PC-98 one.
//
// Emulated memory it uses: the vectors (INT 00h and 20h-FFh), the DOS data
// block at 04F40h (list of lists 04F4:0018h, InDOS 04F4:0058h), the device
// request header at 05040h and its argument line at 05058h, the DOS stack
// 0514:0500h, the arena from segment 0564h, and the stub at FFF0:0000,
// whose NOPs are the hooks:
//   FFF04h the command loop (next command)   FFF06h INT 21h
//   FFF08h INT 20h / PSP terminate            FFF09h Ctrl-Break exit
//   FFF0Ah critical-error exit                FFF18h a device's INIT returned
// FFF0:0010h halts for good, FFF0:0014h idles with interrupts enabled.
//
// Traces go to the debugger output (plat::debug_output) unless a sink is
// set. The halt of an unprovided INT 21h function shows its box through the
// window thread's queue without waiting for it: the sound thread goes on,
// the emulated program stays halted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "machines/dos/dos_files.h"
#include "machines/dos/dos_handles.h"
#include "machines/dos/dos_machine.h"
#include "machines/dos/dos_memory.h"

// A saved process: the twelve registers AX … DS, the IP to resume at, the
// PSP and the DTA (offset low, segment high). FLAGS are not kept.
struct tagDosProcess {
  uint16_t regs[DosMachine::kSavedRegs] = {};
  uint16_t ip = 0;
  uint16_t psp = 0;
  uint32_t dta = 0;
};

class CPCHDosProcess {
 public:
  static constexpr uint32_t kMaxDepth = 256;  // nested programs
  bool Push(const DosMachine& m, uint16_t ip);
  // False on an empty stack; restore puts the registers and IP back. The
  // saved PSP and DTA become current either way.
  bool Pop(DosMachine& m, bool restore);
  uint32_t Depth() const { return stack_.Count(); }

  uint32_t psp = 0;
  uint16_t dta_offset = 0, dta_segment = 0;

 private:
  CPCHClassArray<tagDosProcess> stack_;
};

// NAME=VALUE strings, each with its 0, in at most 8,191 bytes.
class CPCHDosEnvironment {
 public:
  static constexpr uint32_t kCapacity = 8192;
  // 10 when the strings would outgrow the buffer; a text without '=' is
  // ignored, an empty value removes the name.
  int Set(const char* text);
  // The strings and one more 0 (two 0 bytes when empty).
  std::string GetBlock() const;
  void Clear() { strings_.clear(); }

 private:
  std::string strings_;
};

// Where the DOS of one machine differs from the PC-98's.
struct DosVariant {
  bool keep_vectors_80_8f = false;  // InitDos leaves INT 80h-8Fh to the machine
  bool break_call = true;           // INT 21h 33h is provided
  bool psp_holds_cs = false;        // every PSP built has the current CS at 2Eh
  bool trace_open = false;          // 3Dh writes the resolved path to the trace first
};

class DosLayer {
 public:
  // Stub addresses.
  static constexpr uint16_t kStubSegment = 0xFFF0;
  static constexpr uint16_t kLoopReturn = 0x0005, kCallReturn = 0x0007, kHalt = 0x0010, kIdle = 0x0014,
                            kVectorHalt = 0x000C;
  static constexpr uint32_t kHookCall = 0xFFF04, kHookDos = 0xFFF06, kHookTerminate = 0xFFF08,
                            kHookBreak = 0xFFF09, kHookCritical = 0xFFF0A, kHookDevice = 0xFFF18;
  static constexpr uint16_t kFirstMcb = 0x0564;
  static constexpr uint32_t kMaxFiles = 0xFFFF;  // BX reaches no further
  static constexpr uint32_t kArenaTop = 0xC000;  // segment: the EMS window and the firmware lie above
  using Sink = std::function<void(const char* text)>;

  explicit DosLayer(DosMachine& machine);
  ~DosLayer();
  DosLayer(const DosLayer&) = delete;
  DosLayer& operator=(const DosLayer&) = delete;

  // ---- dos_layer.cpp: set-up, hooks and the command loop --------------------------------
  void InitDos(int console_mode, int32_t files, int32_t dos_memory);
  // The stub's hooks; true when registers changed (the core reloads bases).
  bool OnBiosHook(uint32_t linear);
  void OpenPresetFiles();
  void SetConsoleInput(uint32_t n);

  CPCHDosCmdList& Devices() { return devices_; }
  CPCHDosCmdList& Shell() { return shell_; }
  CPCHDosFileSystem& Files() { return files_; }
  CPCHDosMemory& Memory() { return memory_; }
  CPCHDosHandleTable& Handles() { return handles_; }
  CPCHDosConsole& Console() { return console_; }
  CPCHDosDrives& Drives() { return drives_; }
  CPCHDosEnvironment& Environment() { return environment_; }
  const CPCHDosProcess& Process() const { return process_; }
  uint16_t LastReturnCode() const { return last_return_code_; }
  uint32_t ShellEnvironment() const { return shell_environment_; }
  // Where traces and console mode 1 go (the debugger output when unset).
  void SetTraceSink(Sink sink);
  // The caption of the halt box ("pc98dos" on the PC-98).
  void SetHaltCaption(const char* caption) { halt_caption_ = caption; }
  // Before InitDos.
  void SetVariant(const DosVariant& variant) { variant_ = variant; }
  const DosVariant& Variant() const { return variant_; }
  void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // ---- dos_loader.cpp: programs and processes -------------------------------------------
  // 256 bytes: INT 20h, the exit addresses, blank FCB names.
  static void BuildPsp(uint8_t image[256]);
  int RunExternalCommand(const CPCHDosCommand& command);
  // The file a shell line's command word names: its path as given, or with
  // ".COM" when it has no extension and that file is there, else ".EXE".
  int ResolveProgram(const CPCHDosCommand& command, CPCHDosPath& path);
  // The name ("BASE.EXT") of the first program a device or shell line would
  // run whose file is there but holds no byte; empty when there is none.
  // Looked up from the root, before any line has run.
  std::string EmptyProgram();
  int LoadAndStart(const CPCHDosPath& path, const uint8_t image[256]);
  void LoadImage(const CPCHDosFile& file, uint32_t segment, uint32_t relocation);
  void ExitProcess(int type, int code);

  // ---- dos_services.cpp: INT 21h ------------------------------------------------------------
  void DosCall();

 private:
  // dos_layer.cpp
  void CallProcess();
  bool StartDevice(const CPCHDosCommand& command);
  void FixUpDevice();
  void CreateShell();
  // True when the line started a program.
  bool RunShellLine(const CPCHDosCommand& command);
  // CD, CHDIR and SET: the lines the shell carries out itself.
  static bool IsShellBuiltIn(const char* word);
  void Halt();
  void CopyEnvironmentTo(uint32_t segment);

  // dos_loader.cpp
  // BuildPsp with this machine's variant applied.
  void BuildProcessPsp(uint8_t image[256]) const;
  void SetupProcess(uint32_t psp, uint32_t environment, uint8_t image[256]);
  int LoadExe(const CPCHDosFile& file, uint32_t& psp);
  int LoadCom(const CPCHDosFile& file, uint32_t& psp);
  void ZeroParagraphs(uint32_t segment, uint32_t paragraphs);

  // dos_services.cpp
  void SetResult(int code);
  void HaltUnknownCall();
  uint32_t FrameFlagsAddress() const;
  void SetCarry(bool on);
  void ReadPath(char path[64], uint16_t segment, uint16_t offset) const;
  int ResolvePathAt(CPCHDosPath& path, uint16_t segment, uint16_t offset) const;
  int FindPath(CPCHDosPath& path, CPCHDosFile*& file, uint16_t segment, uint16_t offset);
  void PrintString();
  // 3Fh and 40h.
  void TransferHandle(bool write);
  void KeepProcess();
  void Exec();
  void FindFirst();
  void ConsoleByte(uint8_t c);

  DosMachine& m_;
  CPCHDosCmdList devices_, shell_;
  CPCHDosFileSystem files_;
  uint32_t version_ = 0x0330;
  uint32_t file_count_ = 128;
  bool shell_started_ = false;
  uint16_t last_return_code_ = 0;
  uint32_t pending_device_ = 0;
  uint32_t shell_environment_ = 0;
  uint8_t break_flag_ = 0;
  CPCHDosEnvironment environment_;
  CPCHDosConsole console_;
  CPCHDosDrives drives_;
  CPCHDosProcess process_;
  CPCHDosMemory memory_;
  CPCHDosHandleTable handles_;
  Sink sink_;
  const char* halt_caption_ = "pc98dos";
  DosVariant variant_;
};
