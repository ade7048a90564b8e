// Program loading, process set-up and process end.
#include <algorithm>
#include <cstring>
#include <string>

#include "machines/dos/dos_layer.h"

namespace {

using R = DosMachine;

constexpr uint32_t kExeHeader = 0x1C;
constexpr uint32_t kComMinimum = 0x1000;  // paragraphs a COM program needs
constexpr uint32_t kComMaximum = 0xFF00;  // bytes: 64 KB less the PSP
constexpr uint32_t kPspParagraphs = 16;
// With 126 bytes of tail, the closing 0Dh lands at 81h + 126 = FFh, the last byte of the 256-byte
// PSP; a larger limit would write past it.
constexpr uint32_t kTailMax = 126;
constexpr uint16_t kStartFlags = 0x0200;  // interrupts enabled

uint16_t word_at(const uint8_t* p, uint32_t offset) { return static_cast<uint16_t>(p[offset] | p[offset + 1] << 8); }
void put_word(uint8_t* p, uint32_t offset, uint16_t v) {
  p[offset] = static_cast<uint8_t>(v);
  p[offset + 1] = static_cast<uint8_t>(v >> 8);
}

// The length test comes first, so a short or empty file is never read. It also covers the header
// words LoadExe and LoadImage take afterwards, the last of them at 18h.
bool is_exe(const CPCHDosFile& f) {
  return f.length >= kExeHeader && f.Data()[0] == 'M' && f.Data()[1] == 'Z';
}

}  // namespace

// Fills what does not depend on where the program is loaded; SetupProcess adds the block's end and
// the environment segment later, RunExternalCommand the argument tail.
void DosLayer::BuildPsp(uint8_t image[256]) {
  std::memset(image, 0, 256);
  image[0x00] = 0xCD;  // INT 20h
  image[0x01] = 0x20;
  // Terminate, Ctrl-Break and critical-error addresses: the stub's exit hooks.
  const uint16_t exits[3] = {0x0008, 0x0009, 0x000A};
  // Each pair is offset, then segment, at 0Ah, 0Eh and 12h; the first reads FFF0:0008h, which is
  // the hook at FFF08h.
  for (int i = 0; i < 3; ++i) {
    put_word(image, 0x0A + 4 * i, exits[i]);
    put_word(image, 0x0C + 4 * i, kStubSegment);
  }
  std::memset(image + 0x5D, ' ', 11);  // the two FCB names
  std::memset(image + 0x6D, ' ', 11);
}

void DosLayer::BuildProcessPsp(uint8_t image[256]) const {
  BuildPsp(image);
  if (variant_.psp_holds_cs) put_word(image, 0x2E, m_.Get(DosMachine::CS));
}

// A .COM file wins over an .EXE of the same name. The .EXE name is assumed without a look, so a
// result of 0 does not mean that the file exists; LoadAndStart finds that out.
int DosLayer::ResolveProgram(const CPCHDosCommand& c, CPCHDosPath& path) {
  if (const int error = drives_.ResolvePath(path, c.Word())) return error;
  if (!path.LastHasDot()) {
    path.ReplaceExtension(".COM");
    CPCHDosFile* file = nullptr;
    if (files_.FindFile(path, file)) path.ReplaceExtension(".EXE");
  }
  return 0;
}

std::string DosLayer::EmptyProgram() {
  auto empty = [this](const CPCHDosPath& path) -> std::string {
    CPCHDosFile* file = nullptr;
    if (files_.FindFile(path, file) || !file || file->length != 0) return {};
    char name[13];
    file->FormatName(name);
    return name;
  };
  for (uint32_t i = 0; i < devices_.Count(); ++i) {
    CPCHDosPath path;
    // A device's word is looked up as written, with no extension tried, unlike the shell lines
    // below. A word that does not resolve is passed over.
    if (drives_.ResolvePath(path, devices_.At(i)->Word())) continue;
    if (std::string name = empty(path); !name.empty()) return name;
  }
  for (uint32_t i = 0; i < shell_.Count(); ++i) {
    const CPCHDosCommand& c = *shell_.At(i);
    CPCHDosPath path;
    if (IsShellBuiltIn(c.Word()) || ResolveProgram(c, path)) continue;
    if (std::string name = empty(path); !name.empty()) return name;
  }
  return {};
}

int DosLayer::RunExternalCommand(const CPCHDosCommand& c) {
  CPCHDosPath path;
  if (const int error = ResolveProgram(c, path)) return error;
  uint8_t image[256];
  BuildProcessPsp(image);
  // The count at 80h leaves out the closing 0Dh: a 5-byte tail gives 5 at 80h, text at 81h-85h and
  // 0Dh at 86h.
  const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(std::strlen(c.Tail())), kTailMax);
  image[0x80] = static_cast<uint8_t>(n);
  std::memcpy(image + 0x81, c.Tail(), n);
  image[0x81 + n] = 0x0D;
  return LoadAndStart(path, image);
}

// Finds the file before taking any memory, and allocates the environment before the program,
// because LoadCom takes the largest free block whole and could leave no room for it. Returns 0
// with the registers set for the start, or the error code of the step that failed.
int DosLayer::LoadAndStart(const CPCHDosPath& path, const uint8_t psp_image[256]) {
  CPCHDosFile* file = nullptr;
  if (const int error = files_.FindFile(path, file)) return error;
  // The program's environment: the strings, the word 1, its full name.
  const std::string block = environment_.GetBlock();
  char name[CPCHDosPath::kTextMax + 4];
  path.FormatFull(name, sizeof name);
  // The 21 is 2 bytes for the word 1, 1 for the final 0, 15 to round up, and 3 for a full name
  // longer than path.text. A 100-byte block and a 20-byte text give 141 / 16 = 8 paragraphs,
  // enough for 126 bytes.
  const uint32_t paragraphs = static_cast<uint32_t>(block.size() + std::strlen(path.text) + 21) / 16;
  uint32_t v = 0;
  if (const int error = memory_.Allocate(v, paragraphs, 0)) return error;
  const uint32_t at = v << 4;
  m_.WriteBlock(at, reinterpret_cast<const uint8_t*>(block.data()), static_cast<uint32_t>(block.size()));
  m_.Write16(at + static_cast<uint32_t>(block.size()), 0x0001);
  m_.WriteBlock(at + static_cast<uint32_t>(block.size()) + 2, reinterpret_cast<const uint8_t*>(name),
                static_cast<uint32_t>(std::strlen(name)) + 1);

  uint32_t p = 0;
  const int error = is_exe(*file) ? LoadExe(*file, p) : LoadCom(*file, p);
  // Both loaders set registers only after their allocation has succeeded, so the environment block
  // is all there is to undo.
  if (error) {
    memory_.Free(v, false);
    return error;
  }
  uint8_t image[256];
  std::memcpy(image, psp_image, sizeof image);
  // Has to follow the loader: the PSP's end-of-block word needs the allocated size, and LoadExe
  // zeroes the whole block, which would wipe a PSP written earlier.
  SetupProcess(p, v, image);
  memory_.SetOwner(p, CPCHDosMemory::kUsed, file->name);
  return 0;
}

int DosLayer::LoadExe(const CPCHDosFile& file, uint32_t& p) {
  const uint8_t* h = file.Data();
  const uint32_t pages = word_at(h, 0x04), header = word_at(h, 0x08);
  const uint32_t minimum = word_at(h, 0x0A), maximum = word_at(h, 0x0C);
  // A page is 512 bytes, or 32 paragraphs: 3 pages with a 20h-paragraph header leave 96 - 32 = 64.
  // The max keeps the unsigned subtraction at 0 when the header is larger than the pages.
  const uint32_t image = std::max(pages * 32, header) - header;  // paragraphs
  uint32_t largest = 0;
  // This call only measures the largest free block, so error 8 is no failure here; 7, a damaged
  // arena, ends the load.
  if (memory_.FindFree(largest, CPCHDosMemory::kLargest, 0) == 7) return 7;
  if (largest < minimum + kPspParagraphs + image) return 8;
  // The header's maximum is a wish, cut to what is free: an image of 64 with maximum FFFFh gets
  // all of a 500-paragraph block, with maximum 0 it gets 64 + 16 = 80.
  if (const int error = memory_.Allocate(p, std::min(largest, image + maximum + kPspParagraphs), 0)) return error;
  ZeroParagraphs(p, memory_.Size(p));
  const uint32_t load = p + kPspParagraphs;
  LoadImage(file, load, load);
  m_.Set(R::CS, static_cast<uint16_t>(load + word_at(h, 0x16)));
  m_.Set(R::IP, word_at(h, 0x14));
  m_.Set(R::SS, static_cast<uint16_t>(load + word_at(h, 0x0E)));
  m_.Set(R::SP, word_at(h, 0x10));
  m_.Set(R::DS, static_cast<uint16_t>(p));
  m_.Set(R::ES, static_cast<uint16_t>(p));
  m_.Set(R::AX, 0);
  m_.Set(R::BX, static_cast<uint16_t>(file.length >> 16));
  m_.Set(R::CX, static_cast<uint16_t>(file.length));
  for (R::Reg r : {R::DX, R::SI, R::DI, R::BP}) m_.Set(r, 0);
  m_.LoadFlags(kStartFlags);
  return 0;
}

int DosLayer::LoadCom(const CPCHDosFile& file, uint32_t& p) {
  uint32_t largest = 0;
  if (memory_.FindFree(largest, CPCHDosMemory::kLargest, 0) == 7) return 7;
  // A full 64 KB is required even for a tiny file, because the stack starts at the top of the same
  // segment, at FFFEh.
  if (largest < kComMinimum) return 8;
  if (const int error = memory_.Allocate(p, largest, 0)) return error;
  const uint32_t n = std::min(file.length, kComMaximum);
  m_.WriteBlock((p << 4) + 0x100, file.Data(), n);
  const auto segment = static_cast<uint16_t>(p);
  for (R::Reg r : {R::CS, R::DS, R::ES, R::SS}) m_.Set(r, segment);
  m_.Set(R::IP, 0x0100);
  m_.Set(R::SP, 0xFFFE);
  for (R::Reg r : {R::AX, R::BX, R::DX, R::SI, R::DI, R::BP}) m_.Set(r, 0);
  m_.Set(R::CX, static_cast<uint16_t>(n));
  m_.LoadFlags(kStartFlags);
  // A RET at the top of the stack goes to P:0000, the PSP's INT 20h.
  m_.Write16((p << 4) + 0xFFFE, 0x0000);
  return 0;
}

void DosLayer::ZeroParagraphs(uint32_t segment, uint32_t paragraphs) {
  static constexpr uint8_t kZeros[256] = {};
  const uint32_t bytes = paragraphs * 16;
  for (uint32_t done = 0; done < bytes; done += sizeof kZeros)
    m_.WriteBlock((segment << 4) + done, kZeros, std::min<uint32_t>(sizeof kZeros, bytes - done));
}

void DosLayer::LoadImage(const CPCHDosFile& file, uint32_t segment, uint32_t relocation) {
  const uint32_t length = file.length;
  if (length == 0) return;
  const uint8_t* d = file.Data();
  const uint32_t base = segment << 4;
  if (!is_exe(file)) {
    m_.WriteBlock(base, d, length);
    return;
  }
  // The header may claim more pages than the file holds, so the copy stops at the file's end.
  const uint32_t end = std::min<uint32_t>(word_at(d, 0x04) * 512u, length);
  const uint32_t start = word_at(d, 0x08) * 16u;
  if (start < end) m_.WriteBlock(base, d + start, end - start);
  // The relocation table lies inside the header, and inside the file.
  const uint32_t table = std::min<uint32_t>(word_at(d, 0x18), start);
  uint32_t count = std::min<uint32_t>(word_at(d, 0x06), (start - table) / 4);
  // The limit above keeps the table within the header, this one within the file. The comparison
  // comes first because length - table is unsigned and would wrap.
  count = table < length ? std::min(count, (length - table) / 4) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = table + 4 * i;
    // An entry holds offset, then segment, counted from the image's start: 0005h, 0002h means the
    // word at base + 25h. With relocation 1000h, a 0010h found there becomes 1010h.
    const uint32_t at = base + word_at(d, entry + 2) * 16u + word_at(d, entry);
    m_.Write16(at, static_cast<uint16_t>(m_.Read16(at) + relocation));
  }
}

void DosLayer::SetupProcess(uint32_t psp, uint32_t environment, uint8_t image[256]) {
  // ExitProcess compares this owner word with the PSP before it frees the environment.
  memory_.SetOwnerWord(environment, static_cast<uint16_t>(psp));
  memory_.SetOwnerWord(psp, static_cast<uint16_t>(psp));
  // The first segment past the block: PSP 1000h with 200h paragraphs gives 1200h.
  put_word(image, 0x02, static_cast<uint16_t>(psp + memory_.Size(psp)));
  put_word(image, 0x2C, static_cast<uint16_t>(environment));
  m_.WriteBlock(psp << 4, image, 256);
  process_.psp = psp;
  process_.dta_segment = static_cast<uint16_t>(psp);
  process_.dta_offset = 0x0080;
}

void DosLayer::ExitProcess(int type, int code) {
  // The type goes in the high byte: type 3 with code 5 is kept as 0305h.
  last_return_code_ = static_cast<uint16_t>(type * 256 + code);
  const uint32_t psp = process_.psp;
  if (psp) {
    memory_.Free(psp, false);
    // The PSP can still be read after its block is freed, since Free and Merge write only to MCBs.
    const uint16_t environment = m_.Read16((psp << 4) + 0x2C);
    // An environment that was already freed has owner 0, and one handed to another process has
    // that PSP; neither is freed here.
    if (environment && memory_.Owner(environment) == psp) memory_.Free(environment, false);
  }
  // An empty stack means there is no parent to resume, so the machine halts.
  if (!process_.Pop(m_, true)) {
    Trace("exitProcess: All Process Done.\n");
    Halt();
    Trace("Result=%d\n", 0);
  }
}
