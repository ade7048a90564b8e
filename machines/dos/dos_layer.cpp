/*
 * Runs the DOS from hook addresses in a small stub at FFF0:0000: when the core reaches one, host
 * code changes the machine's registers and memory, and execution goes on from there. InitDos sets
 * up the console, handles, stub, vectors, start registers and memory arena, and has to come before
 * the first hook. The command loop then starts the device lines, followed by the shell lines, one
 * program per hook call. Drives, files, environment and arena are shared by these steps.
 */
#include "machines/dos/dos_layer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "machines/dos/dos_text.h"
#include "platform/message_box.h"

namespace {

using R = DosMachine;

// FFF0:0000. The NOPs are the hooks (see the header).
constexpr uint8_t kStub[26] = {
    0x9C, 0x0E, 0x6A, 0x00,  // 00 PUSHF; PUSH CS; PUSH 0: a frame back to FFF0:0000
    0x90, 0xCF,              // 04 NOP (next command); IRET
    0x90, 0xCF,              // 06 NOP (INT 21h); IRET
    0x90, 0x90, 0x90,        // 08 terminate, 09 Ctrl-Break, 0A critical error
    0x90,                    // 0B
    0x83, 0xC4, 0x06,        // 0C ADD SP,6: every other vector drops its frame and halts
    0x90,                    // 0F
    0xFA, 0xF4, 0xEB, 0xFD,  // 10 CLI; HLT; JMP 11: halt for good
    0xFB, 0xF4, 0xEB, 0xFD,  // 14 STI; HLT; JMP 15: idle, all commands done
    0x90, 0xCF,              // 18 NOP (a device's INIT returned); IRET
};
constexpr uint32_t kStubAddress = 0xFFF00;
constexpr uint16_t kDosStackSegment = 0x0514, kDosStackTop = 0x0500;
constexpr uint32_t kDataBlock = 0x04F40, kDataBlockSize = 89, kFirstMcbWord = 0x04F56;
constexpr uint32_t kRequestHeader = 0x05040, kRequestSize = 25, kArgumentLine = 0x05058;
// 0504:0018 is the same place as kArgumentLine: 0x5040 + 0x18 = 0x5058.
constexpr uint16_t kRequestSegment = 0x0504, kArgumentOffset = 0x0018;
constexpr uint16_t kDeviceReturn = 0x0018;
// 17 paragraphs are the 256-byte PSP and 16 bytes for the jumps behind it; 512 are 8192 bytes of
// environment.
constexpr uint16_t kShellParagraphs = 17, kShellEnvironment = 512;
constexpr uint16_t kHookedJumps = 0x0100;

void set_vector(DosMachine& m, int vector, uint16_t segment, uint16_t offset) {
  // A vector is four bytes, offset before segment; INT 21h lies at 0x84.
  m.Write16(static_cast<uint32_t>(vector) * 4, offset);
  m.Write16(static_cast<uint32_t>(vector) * 4 + 2, segment);
}

}  // namespace

// ---- Processes and the environment ---------------------------------------------------------------

bool CPCHDosProcess::Push(const DosMachine& m, uint16_t ip) {
  // Saves the registers, PSP and DTA of the process being left. ip is where it is to resume, which
  // need not be the machine's current IP. At full depth nothing is changed.
  if (stack_.Count() >= kMaxDepth) return false;
  tagDosProcess* p = stack_.Append();
  for (int r = 0; r < DosMachine::kSavedRegs; ++r) p->regs[r] = m.Get(static_cast<R::Reg>(r));
  p->ip = ip;
  p->psp = static_cast<uint16_t>(psp);
  p->dta = static_cast<uint32_t>(dta_segment) << 16 | dta_offset;
  return true;
}

bool CPCHDosProcess::Pop(DosMachine& m, bool restore) {
  tagDosProcess* p = stack_.Last();
  if (!p) return false;
  // Without restore the registers stay as they are, but the PSP and DTA still go back to the saved
  // ones.
  if (restore) {
    for (int r = 0; r < DosMachine::kSavedRegs; ++r) m.Set(static_cast<R::Reg>(r), p->regs[r]);
    m.Set(R::IP, p->ip);
  }
  psp = p->psp;
  dta_offset = static_cast<uint16_t>(p->dta);
  dta_segment = static_cast<uint16_t>(p->dta >> 16);
  stack_.RemoveLast();
  return true;
}

int CPCHDosEnvironment::Set(const char* text) {
  const char* equals = sjis_find_char(text, '=');
  if (!equals) return 0;
  int name_chars = 0;
  // The '=' is counted too, so "PATH=" compares five characters and does not match "PATHEXT=".
  for (const char* p = text; p <= equals; p += sjis_char_length(p)) ++name_chars;
  // Nothing after the '=' makes the new entry empty, so the replacement below deletes the
  // variable.
  const std::string added = equals[1] ? std::string(text) + '\0' : std::string();
  size_t at = 0, old_length = 0;
  while (at < strings_.size()) {
    const char* s = strings_.c_str() + at;
    const size_t length = std::strlen(s);
    if (length == 0) break;
    if (sjis_compare_n(s, text, name_chars) == 0) {
      old_length = length + 1;
      break;
    }
    at += length + 1;
  }
  // Checked before the change, with the old entry's space counted as free, so error 10 leaves the
  // old value in place. One byte stays reserved for the 0 that ends the block. When no entry
  // matched, at is the end and replace appends.
  if (strings_.size() - old_length + added.size() > kCapacity - 1) return 10;
  strings_.replace(at, old_length, added);
  return 0;
}

std::string CPCHDosEnvironment::GetBlock() const {
  std::string block = strings_;
  block.push_back('\0');
  // An empty environment still needs two zeros: an empty string and the end of the block.
  if (strings_.empty()) block.push_back('\0');
  return block;
}

// ---- The layer ---------------------------------------------------------------------------------------

DosLayer::DosLayer(DosMachine& machine) : m_(machine), memory_(&machine), handles_(&console_) {
  environment_.Set("COMSPEC=A:\\COMMAND.COM");
  drives_.Init();
}

DosLayer::~DosLayer() { console_.Close(); }

void DosLayer::SetTraceSink(Sink sink) {
  sink_ = std::move(sink);
  // Copied from the member, as the parameter has been moved from by now.
  console_.SetDebugSink(sink_);
}

void DosLayer::Trace(const char* format, ...) {
  char text[4096];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (sink_) sink_(text);
  else plat::debug_output(text);
}

void DosLayer::InitDos(int console_mode, int32_t files, int32_t dos_memory) {
  console_.SetMode(console_mode);
  // A negative count becomes 0. The table still gets at least 8 slots, but OpenPresetFiles goes no
  // further than this count.
  file_count_ = static_cast<uint32_t>(std::clamp<int32_t>(files, 0, kMaxFiles));
  handles_.Create(file_count_);
  m_.WriteBlock(kStubAddress, kStub, sizeof kStub);
  for (int v = 0x20; v <= 0xFF; ++v)
    if (!variant_.keep_vectors_80_8f || v < 0x80 || v > 0x8F) set_vector(m_, v, kStubSegment, kVectorHalt);
  // These have to follow the fill above, which covers the same vectors. Offset 7 is the IRET
  // behind the INT 21h hook, so INT 29h and 2Fh return at once without reaching a hook.
  set_vector(m_, 0x20, kStubSegment, 0x0008);
  set_vector(m_, 0x21, kStubSegment, 0x0006);
  set_vector(m_, 0x29, kStubSegment, 0x0007);
  set_vector(m_, 0x2F, kStubSegment, 0x0007);
  set_vector(m_, 0x00, kStubSegment, kVectorHalt);
  m_.Set(R::CS, kStubSegment);
  m_.Set(R::IP, 0x0000);
  m_.Set(R::SS, kDosStackSegment);
  m_.Set(R::SP, kDosStackTop);
  // The arena stays below the EMS window and the firmware.
  memory_.Init(kFirstMcb, static_cast<uint32_t>(std::clamp<int32_t>(dos_memory, 0, kArenaTop)));
  // The first-MCB word lies inside this block, 0x16 bytes in, so the zeros must go in before it.
  const uint8_t zeros[kDataBlockSize] = {};
  m_.WriteBlock(kDataBlock, zeros, kDataBlockSize);
  m_.Write16(kFirstMcbWord, kFirstMcb);
}

bool DosLayer::OnBiosHook(uint32_t linear) {
  switch (linear) {
    case kHookCall: CallProcess(); return true;
    case kHookDos: DosCall(); return true;
    case kHookTerminate: ExitProcess(0, 0); return true;
    case kHookBreak: ExitProcess(1, 0); return true;
    case kHookCritical: ExitProcess(2, 0); return true;
    // Answers false although the work is done, so the PC/AT passes this address on to its own hook
    // as well.
    case kHookDevice: FixUpDevice(); return false;
    default: return false;
  }
}

void DosLayer::OpenPresetFiles() {
  // OpenAt refuses numbers 0 to 4, whose slots hold the standard handles, and the refusal is
  // ignored.
  for (uint32_t n = 0; n < file_count_; ++n)
    if (CPCHDosFile* f = files_.FindByPreset(n)) handles_.OpenAt(n, f);
}

void DosLayer::SetConsoleInput(uint32_t n) {
  // Without a file of that number the text selected before stays in use.
  if (const CPCHDosFile* f = files_.FindByPreset(n)) handles_.SetStdIn(f);
}

void DosLayer::Halt() {
  Trace("Int Trap Halt!");
  m_.Set(R::CS, kStubSegment);
  m_.Set(R::IP, kHalt);
}

void DosLayer::CopyEnvironmentTo(uint32_t segment) {
  const std::string block = environment_.GetBlock();
  m_.WriteBlock(segment << 4, reinterpret_cast<const uint8_t*>(block.data()), static_cast<uint32_t>(block.size()));
}

// ---- The command loop ----------------------------------------------------------------------------------

void DosLayer::CallProcess() {
  // Returning lets the core run the driver; its far return and the stub's IRET lead back to
  // FFF0:0000 and so to this loop. A device that cannot be started is passed over.
  while (const CPCHDosCommand* device = devices_.Next())
    if (StartDevice(*device)) return;
  // Saves the loop as the process that a shell program returns to. The entry stays while a program
  // runs and is dropped below once no line is left.
  if (!process_.Push(m_, kLoopReturn)) {
    Trace("callProcess: Error!\n");
    Halt();
    return;
  }
  // Done once, after the devices, so that they get their memory before the shell does.
  if (!shell_started_) {
    shell_started_ = true;
    CreateShell();
  }
  while (const CPCHDosCommand* line = shell_.Next())
    if (RunShellLine(*line)) return;
  process_.Pop(m_, false);
  m_.Set(R::CS, kStubSegment);
  m_.Set(R::IP, kIdle);
}

bool DosLayer::IsShellBuiltIn(const char* word) {
  return sjis_compare_n(word, "CD", -1) == 0 || sjis_compare_n(word, "CHDIR", -1) == 0 ||
         sjis_compare_n(word, "SET", -1) == 0;
}

// True means that a program is set up and the core has to run it. False sends CallProcess on to
// the next line, after a built-in command and after a failed start alike.
bool DosLayer::RunShellLine(const CPCHDosCommand& c) {
  const char* word = c.Word();
  if (sjis_compare_n(word, "CD", -1) == 0 || sjis_compare_n(word, "CHDIR", -1) == 0) {
    drives_.ChangeDir(skip_blanks(c.Tail()));
    return false;
  }
  if (sjis_compare_n(word, "SET", -1) == 0) {
    environment_.Set(skip_blanks(c.Tail()));
    // Programs see the copy in emulated memory, so it is refreshed after each SET. The segment is
    // 0 if CreateShell got no memory.
    if (shell_environment_) CopyEnvironmentTo(shell_environment_);
    return false;
  }
  const int error = RunExternalCommand(c);
  if (error == 0) return true;
  Trace("externalCommand Error: %d\n", error);
  return false;
}

bool DosLayer::StartDevice(const CPCHDosCommand& c) {
  CPCHDosPath path;
  CPCHDosFile* file = nullptr;
  if (drives_.ResolvePath(path, c.Word()) || files_.FindFile(path, file)) return false;
  uint32_t largest = 0, s = 0;
  // The driver tells its resident size only when INIT returns, so it gets the largest free block
  // and FixUpDevice trims it. Error 7 is DOS's "memory control blocks destroyed".
  if (memory_.FindFree(largest, CPCHDosMemory::kLargest, 0) == 7) return false;
  if (memory_.Allocate(s, largest, 0)) return false;
  LoadImage(*file, s, s);
  memory_.SetOwner(s, version_ < 0x0500 ? 'M' : 'D', file->name);
  // Strategy returns far into the interrupt routine, which returns far to FFF0:0018.
  const uint32_t base = s << 4;
  m_.Push16(kStubSegment);
  m_.Push16(kDeviceReturn);
  m_.Push16(static_cast<uint16_t>(s));
  // A device header holds the strategy entry at offset 6 and the interrupt entry at 8. Strategy
  // starts through IP; the interrupt address waits on the stack, segment pushed first so that a
  // far return pops the offset first.
  m_.Push16(m_.Read16(base + 8));
  pending_device_ = s;
  m_.Set(R::CS, static_cast<uint16_t>(s));
  m_.Set(R::IP, m_.Read16(base + 6));
  m_.Set(R::BX, 0);
  m_.Set(R::ES, kRequestSegment);
  m_.Set(R::DS, static_cast<uint16_t>(s));
  // Length 24, unit 0, command 0 (INIT). Bytes 12h to 15h become 18 00 04 05, the far pointer to
  // the argument line.
  uint8_t header[kRequestSize] = {0x18, 0, 0x00};
  header[0x12] = static_cast<uint8_t>(kArgumentOffset);
  header[0x13] = static_cast<uint8_t>(kArgumentOffset >> 8);
  header[0x14] = static_cast<uint8_t>(kRequestSegment);
  header[0x15] = static_cast<uint8_t>(kRequestSegment >> 8);
  // The 25 bytes reach 0x05058, the argument line's first byte, so the header has to be written
  // before the line.
  m_.WriteBlock(kRequestHeader, header, kRequestSize);
  // The argument line: the word, then a 0 and the tail when there is one.
  std::string line = c.Word();
  if (*c.Tail()) {
    line.push_back('\0');
    line += c.Tail();
  }
  line += "\r\n";
  line.push_back('\0');
  m_.WriteBlock(kArgumentLine, reinterpret_cast<const uint8_t*>(line.data()), static_cast<uint32_t>(line.size()));
  return true;
}

void DosLayer::FixUpDevice() {
  const uint32_t s = pending_device_;
  if (!s) return;
  uint8_t h[23];
  m_.ReadBlock(kRequestHeader, h, sizeof h);
  const uint16_t status = static_cast<uint16_t>(h[3] | h[4] << 8);
  uint32_t end = 0;
  if (!(status & 0x8000)) {
    const uint32_t offset = h[0x0E] | h[0x0F] << 8, segment = h[0x10] | h[0x11] << 8;
    // Rounds the end address left by the driver up to a paragraph: 1000:0123 gives (0x10000 +
    // 0x123 + 15) / 16 = 0x1013, so a driver loaded at 1000h keeps 0x13 paragraphs.
    end = (segment * 16 + offset + 15) / 16;
  }
  uint32_t maximum = 0;
  // A set error bit leaves end at 0, so a failed driver, like one whose end is not above its
  // start, gives up its whole block.
  if (end > s) memory_.Resize(maximum, s, end - s, false);
  else memory_.Free(s, false);
  pending_device_ = 0;
}

void DosLayer::CreateShell() {
  uint32_t p = 0, e = 0;
  if (memory_.Allocate(p, kShellParagraphs, 0) || memory_.Allocate(e, kShellEnvironment, 0)) return;
  shell_environment_ = e;
  uint8_t image[256];
  BuildProcessPsp(image);
  SetupProcess(p, e, image);
  CopyEnvironmentTo(e);
  // INT 2Eh and 2Fh pass through the shell to their old handlers.
  uint8_t jumps[10] = {0xEA, 0, 0, 0, 0, 0xEA};
  // 0xEA is a far JMP whose operand has a vector's layout, so the four bytes are copied as they
  // are. They must be read before the vectors change, or each jump would lead to itself.
  m_.ReadBlock(0x2E * 4, jumps + 1, 4);
  m_.ReadBlock(0x2F * 4, jumps + 6, 4);
  m_.WriteBlock((p << 4) + kHookedJumps, jumps, sizeof jumps);
  set_vector(m_, 0x2E, static_cast<uint16_t>(p), kHookedJumps);
  set_vector(m_, 0x2F, static_cast<uint16_t>(p), kHookedJumps + 5);
}
