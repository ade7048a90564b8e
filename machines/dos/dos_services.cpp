// INT 21h: the dispatcher, the result convention and the halt on a
// function that is not provided. Errors are MS-DOS codes: CF set in the
// caller's frame and the code in AX.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "machines/dos/dos_layer.h"
#include "platform/message_box.h"

namespace {

using R = DosMachine;

// Functions 34h and 52h hand these out in ES:BX, so a program dereferences them directly in
// emulated memory.
constexpr uint16_t kDataSegment = 0x04F4, kListOfLists = 0x0018, kInDos = 0x0058;
// Together these bound a '$' string at 64 * 256 = 16384 bytes.
constexpr uint32_t kPiece = 256, kPrintPieces = 64;
// Bit positions in the 8086 FLAGS word, used on the image in the caller's interrupt frame.
constexpr uint16_t kCarry = 0x0001, kZero = 0x0040;
// The find record ends with the name at 1Eh: 30 + 13 bytes (8 + dot + 3 + a 0) = 43.
constexpr uint32_t kFindRecord = 43;

}  // namespace

// INT pushed FLAGS, CS and IP, so IP is at SP, CS at SP + 2 and FLAGS at SP + 4. The cast wraps
// the offset within the stack segment: SP = FFFEh gives 0002h. This holds only while SS:SP still
// points at that frame.
uint32_t DosLayer::FrameFlagsAddress() const {
  return dos_linear(m_.Get(R::SS), static_cast<uint16_t>(m_.Get(R::SP) + 4));
}

// The saved image is changed and not the live flags, because the IRET that ends the call reloads
// FLAGS from the frame.
void DosLayer::SetCarry(bool on) {
  const uint32_t at = FrameFlagsAddress();
  const uint16_t flags = m_.Read16(at);
  m_.Write16(at, on ? flags | kCarry : flags & ~kCarry);
}

// Code 0 leaves AX alone, so a caller may store its result in AX before or after this call; any
// other code replaces AX.
void DosLayer::SetResult(int code) {
  Trace("Result=%d\n", code);
  SetCarry(code != 0);
  if (code) m_.Set(R::AX, static_cast<uint16_t>(code));
}

void DosLayer::HaltUnknownCall() {
  char text[64];
  // The text must be built before AX is overwritten with 1 below. It shows all of AX, so the
  // subfunction in AL is visible too.
  std::snprintf(text, sizeof text, "DOS call halt (function: %.4x)", m_.Get(R::AX));
  plat::post_message_box(text, halt_caption_, plat::MessageKind::Error);
  Trace("Result=%d\n", 1);
  SetCarry(true);
  m_.Set(R::AX, 1);
  Halt();
}

// Copies a fixed 63 bytes whatever the length of the string, so bytes behind its 0 come along and
// are ignored as text. A longer path is cut at 63 characters; the last byte is the terminator.
void DosLayer::ReadPath(char path[64], uint16_t segment, uint16_t offset) const {
  m_.ReadBlock(dos_linear(segment, offset), reinterpret_cast<uint8_t*>(path), 63);
  path[63] = 0;
}

int DosLayer::ResolvePathAt(CPCHDosPath& path, uint16_t segment, uint16_t offset) const {
  char text[64];
  ReadPath(text, segment, offset);
  return drives_.ResolvePath(path, text);
}

int DosLayer::FindPath(CPCHDosPath& path, CPCHDosFile*& file, uint16_t segment, uint16_t offset) {
  // Cleared first so that a path that does not resolve leaves a null file and not a stale pointer.
  file = nullptr;
  if (const int error = ResolvePathAt(path, segment, offset)) return error;
  return files_.FindFile(path, file);
}

void DosLayer::ConsoleByte(uint8_t c) { console_.Write(&c, 1); }

void DosLayer::DosCall() {
  // These are the values at entry; the cases below use them even after they have written AX, BX or
  // DX.
  const uint16_t ax = m_.Get(R::AX), dx = m_.Get(R::DX), bx = m_.Get(R::BX);
  const uint8_t ah = static_cast<uint8_t>(ax >> 8), al = static_cast<uint8_t>(ax);
  const uint32_t frame = dos_linear(m_.Get(R::SS), m_.Get(R::SP));
  Trace("%.4x:%.4x DOSCALL %.2x\n", m_.Read16(frame + 2), m_.Read16(frame), ah);
  auto set_al = [&](uint8_t v) { m_.Set(R::AX, static_cast<uint16_t>((m_.Get(R::AX) & 0xFF00) | v)); };
  switch (ah) {
    case 0x01: case 0x03: case 0x07: case 0x08: case 0x0B: case 0x0C: set_al(0); return;
    case 0x02: case 0x04: case 0x05: ConsoleByte(static_cast<uint8_t>(dx)); return;
    case 0x06:
      // DL = FFh asks for input; any other DL is a character to print.
      if ((dx & 0xFF) == 0xFF) {
        set_al(0);
        m_.Write16(FrameFlagsAddress(), m_.Read16(FrameFlagsAddress()) & ~kZero);
      } else {
        ConsoleByte(static_cast<uint8_t>(dx));
      }
      return;
    case 0x09: PrintString(); return;
    case 0x0A: return;
    case 0x0E: set_al(2); return;
    case 0x19: set_al(0); return;
    case 0x1A:
      // Kept with the process; FindFirst writes its record there.
      process_.dta_segment = m_.Get(R::DS);
      process_.dta_offset = dx;
      return;
    case 0x25:
      // A vector is offset, then segment, at four times its number: AL = 21h writes 84h and 86h.
      m_.Write16(al * 4u, dx);
      m_.Write16(al * 4u + 2, m_.Get(R::DS));
      return;
    case 0x29: set_al(0xFF); return;
    case 0x2A:
      // A fixed date: CX is the year, DH the month and DL the day.
      m_.Set(R::CX, 2000);
      m_.Set(R::DX, 0x0101);
      set_al(0);
      return;
    case 0x2C:
      m_.Set(R::CX, 0);
      m_.Set(R::DX, dx & 0x00FF);
      return;
    case 0x2F:
      m_.Set(R::ES, process_.dta_segment);
      m_.Set(R::BX, process_.dta_offset);
      return;
    case 0x30:
      // DOS wants the major number in AL and the minor in AH, the reverse of version_: 031Eh
      // (3.30) becomes 1E03h.
      m_.Set(R::AX, static_cast<uint16_t>((version_ >> 8) | (version_ & 0xFF) << 8));
      m_.Set(R::BX, 0);
      m_.Set(R::CX, 0);
      return;
    case 0x31: KeepProcess(); return;
    case 0x33:
      // Function 33h exists only in some variants; elsewhere it halts like an unknown call. The
      // flag travels in DL, and a query keeps DH.
      if (!variant_.break_call) HaltUnknownCall();
      else if (al == 0) m_.Set(R::DX, static_cast<uint16_t>((dx & 0xFF00) | break_flag_));
      else if (al == 1) break_flag_ = static_cast<uint8_t>(dx);
      else HaltUnknownCall();
      return;
    case 0x34:
      m_.Set(R::ES, kDataSegment);
      m_.Set(R::BX, kInDos);
      return;
    case 0x35:
      m_.Set(R::BX, m_.Read16(al * 4u));
      m_.Set(R::ES, m_.Read16(al * 4u + 2));
      return;
    case 0x37:
      if (al != 0) {
        HaltUnknownCall();
        return;
      }
      set_al(0);
      m_.Set(R::DX, static_cast<uint16_t>((dx & 0xFF00) | '/'));
      return;
    case 0x3B: {
      char text[64];
      ReadPath(text, m_.Get(R::DS), dx);
      SetResult(drives_.ChangeDir(text));
      return;
    }
    // Creating and deleting are refused with 5, access denied, without looking at the path.
    case 0x3C: case 0x41: SetResult(5); return;
    case 0x3D: {
      CPCHDosPath path;
      CPCHDosFile* file = nullptr;
      // Resolving and finding are done separately here, unlike in FindPath, so that the trace can
      // show the full path even when the file is not found.
      int error = ResolvePathAt(path, m_.Get(R::DS), dx);
      if (!error) {
        if (variant_.trace_open) {
          char full[CPCHDosPath::kTextMax + 8];
          path.FormatFull(full, sizeof full);
          Trace("%s", full);
        }
        error = files_.FindFile(path, file);
      }
      uint32_t h = 0;
      if (!error) error = handles_.Open(h, file);
      if (!error) m_.Set(R::AX, static_cast<uint16_t>(h));
      SetResult(error);
      return;
    }
    case 0x3E: SetResult(handles_.Close(bx)); return;
    case 0x3F: TransferHandle(false); return;
    case 0x40: TransferHandle(true); return;
    case 0x42: {
      // CX:DX is one signed distance: FFFFh:FFF0h is -16. The halves are joined unsigned, so that
      // a set top bit is not shifted into a signed value.
      const auto offset = static_cast<int32_t>(static_cast<uint32_t>(m_.Get(R::CX)) << 16 | dx);
      uint32_t position = 0;
      const int error = handles_.Seek(bx, offset, al, position);
      if (!error) {
        m_.Set(R::DX, static_cast<uint16_t>(position >> 16));
        m_.Set(R::AX, static_cast<uint16_t>(position));
      }
      SetResult(error);
      return;
    }
    case 0x43: {
      if (al >= 2) {
        SetResult(1);
        return;
      }
      CPCHDosPath path;
      CPCHDosFile* file = nullptr;
      // The lookup comes before the answer for AL = 1, so setting attributes of a missing file
      // reports the lookup's error and not 5.
      if (const int error = FindPath(path, file, m_.Get(R::DS), dx)) {
        SetResult(error);
        return;
      }
      // 21h is read-only plus archive, the same attributes FindFirst reports.
      if (al == 0) m_.Set(R::CX, 0x21);
      SetResult(al == 0 ? 0 : 5);
      return;
    }
    case 0x44: {
      if (al != 0) {
        HaltUnknownCall();
        return;
      }
      CPCHDosHandle* handle = nullptr;
      // The lookup serves to reject a bad handle; the handle's contents do not affect the answer.
      const int error = handles_.Get(handle, bx);
      if (!error) m_.Set(R::DX, 0x8000);
      SetResult(error);
      return;
    }
    case 0x47: {
      CPCHDosPath path;
      const int error = drives_.GetCurrentDir(path, dx & 0xFF);
      if (!error)
        m_.WriteBlock(dos_linear(m_.Get(R::DS), m_.Get(R::SI)), reinterpret_cast<const uint8_t*>(path.text),
                      static_cast<uint32_t>(std::strlen(path.text)) + 1);
      SetResult(error);
      return;
    }
    case 0x48: {
      uint32_t segment = 0;
      // On failure the same variable carries the size for BX, where DOS programs look for the
      // largest block available. A common idiom asks for FFFFh paragraphs just to learn it.
      const int error = memory_.Allocate(segment, bx, memory_.Strategy());
      if (!error) m_.Set(R::AX, static_cast<uint16_t>(segment));
      SetResult(error);
      if (error) m_.Set(R::BX, static_cast<uint16_t>(segment));
      return;
    }
    case 0x49: SetResult(memory_.Free(m_.Get(R::ES), true)); return;
    case 0x4A: {
      uint32_t maximum = 0;
      const int error = memory_.Resize(maximum, m_.Get(R::ES), bx, true);
      SetResult(error);
      // As for 48h, a failed resize tells the program in BX how far the block can go.
      if (error) m_.Set(R::BX, static_cast<uint16_t>(maximum));
      return;
    }
    case 0x4B: Exec(); return;
    case 0x4C: ExitProcess(0, al); return;
    case 0x4D: m_.Set(R::AX, last_return_code_); return;
    case 0x4E: FindFirst(); return;
    case 0x51: case 0x62: m_.Set(R::BX, static_cast<uint16_t>(process_.psp)); return;
    case 0x52:
      m_.Set(R::ES, kDataSegment);
      m_.Set(R::BX, kListOfLists);
      return;
    case 0x58:
      if (al == 0) {
        m_.Set(R::AX, static_cast<uint16_t>(memory_.Strategy()));
        SetResult(0);
      } else {
        // Subfunction 1 passes on SetStrategy's own verdict; anything above 1 is error 1.
        SetResult(al == 1 ? memory_.SetStrategy(bx) : 1);
      }
      return;
    default: HaltUnknownCall(); return;
  }
}

// Text is fetched in 256-byte pieces because its length is unknown until the '$' turns up. With
// the '$' at offset 300, the first piece prints 256 bytes and the second 44. Without one, printing
// stops at the piece limit.
void DosLayer::PrintString() {
  const uint32_t text = dos_linear(m_.Get(R::DS), m_.Get(R::DX));
  uint8_t piece[kPiece];
  for (uint32_t i = 0; i < kPrintPieces; ++i) {
    m_.ReadBlock(text + i * kPiece, piece, kPiece);
    const auto* dollar = static_cast<const uint8_t*>(std::memchr(piece, '$', kPiece));
    console_.Write(piece, dollar ? static_cast<uint32_t>(dollar - piece) : kPiece);
    if (dollar) return;
  }
}

// Serves both directions: 600 bytes go as 256, 256 and 88. CX = 0 skips the loop, so the handle is
// not looked at and the result is success with AX = 0.
void DosLayer::TransferHandle(bool write) {
  const uint32_t h = m_.Get(R::BX), wanted = m_.Get(R::CX);
  const uint32_t buffer = dos_linear(m_.Get(R::DS), m_.Get(R::DX));
  uint8_t piece[kPiece];
  uint32_t total = 0;
  int error = 0;
  // In pieces of 256 bytes, up to an error or a short piece.
  while (total < wanted) {
    const uint32_t n = std::min(kPiece, wanted - total);
    uint32_t got = 0;
    if (write) {
      m_.ReadBlock(buffer + total, piece, n);
      error = handles_.Write(h, piece, n, got);
    } else {
      error = handles_.Read(h, piece, n, got);
      // Only the bytes really read are stored, so the rest of the program's buffer keeps its
      // contents.
      if (!error) m_.WriteBlock(buffer + total, piece, got);
    }
    if (error) break;
    total += got;
    // A short piece is end of file or a partial write, not an error; AX then tells how much was
    // moved.
    if (got < n) break;
  }
  // After an error AX holds the code and the count is lost, though earlier pieces have already
  // been moved.
  SetResult(error);
  if (!error) m_.Set(R::AX, static_cast<uint16_t>(total));
}

void DosLayer::KeepProcess() {
  // AH = 3 marks a terminate-and-stay-resident exit, AL is the program's exit code; function 4Dh
  // returns this word.
  last_return_code_ = static_cast<uint16_t>(0x0300 + (m_.Get(R::AX) & 0xFF));
  uint32_t maximum = 0;
  // DX is the size to keep, in paragraphs from the PSP. If it is more than the block can get (8),
  // the block is set to the maximum the first call reported, so the exit still goes through.
  if (memory_.Resize(maximum, process_.psp, m_.Get(R::DX), false) == 8) {
    uint32_t ignored = 0;
    memory_.Resize(ignored, process_.psp, maximum, false);
  }
  if (process_.Pop(m_, true)) {
    Trace("Result=%d\n", 0);
    return;
  }
  Trace("KeepProcess Error!\n");
  Halt();
}

// AL = 0 loads and starts a child process; AL = 3 loads an overlay into memory the caller already
// owns, without a PSP or a process switch.
void DosLayer::Exec() {
  const uint8_t al = static_cast<uint8_t>(m_.Get(R::AX));
  if (al != 0 && al != 3) {
    SetResult(1);
    return;
  }
  const uint32_t block = dos_linear(m_.Get(R::ES), m_.Get(R::BX));
  if (al == 3) {
    CPCHDosPath path;
    CPCHDosFile* file = nullptr;
    if (const int error = FindPath(path, file, m_.Get(R::DS), m_.Get(R::DX))) {
      SetResult(error);
      return;
    }
    // The overlay's parameter block holds just two words: the load segment and the relocation
    // factor.
    LoadImage(*file, m_.Read16(block), m_.Read16(block + 2));
    SetResult(0);
    return;
  }
  CPCHDosPath path;
  if (const int error = ResolvePathAt(path, m_.Get(R::DS), m_.Get(R::DX))) {
    SetResult(error);
    return;
  }
  // Environment word (not used), then the far pointers to the tail and the FCBs.
  uint8_t image[256];
  BuildProcessPsp(image);
  // Far pointers are stored offset first, so the segment is the word at + 2.
  auto far = [&](uint32_t at) { return dos_linear(m_.Read16(block + at + 2), m_.Read16(block + at)); };
  // The PSP keeps the command tail at 80h (a length byte and the text) and the two FCBs at 5Ch and
  // 6Ch. All are copied out of the parent's memory before the child is loaded.
  m_.ReadBlock(far(2), image + 0x80, 128);
  m_.ReadBlock(far(6), image + 0x5C, 16);
  m_.ReadBlock(far(10), image + 0x6C, 16);
  // The caller resumes at the stub's IRET with CF clear when the child ends.
  SetCarry(false);
  if (!process_.Push(m_, kCallReturn)) {
    // SetResult turns CF on again, undoing the clear above.
    SetResult(8);
    return;
  }
  // On success nothing is written afterwards, since AX and the stack are then as LoadAndStart left
  // them. On failure the Push is undone first, and the error is stored after that.
  if (const int error = LoadAndStart(path, image)) {
    process_.Pop(m_, false);
    SetResult(error);
  }
}

// Builds the whole record locally and writes it to the DTA only when a file matches, so a failed
// search leaves the DTA unchanged. A missing directory gives 3, a directory without a match 18.
void DosLayer::FindFirst() {
  CPCHDosPath path;
  if (const int error = ResolvePathAt(path, m_.Get(R::DS), m_.Get(R::DX))) {
    SetResult(error);
    return;
  }
  int32_t id = 0;
  if (!files_.FindDir(id, path, false)) {
    SetResult(3);  // no such directory
    return;
  }
  uint8_t record[kFindRecord] = {};
  // Drive 1 becomes 41h, 'A'.
  record[0x00] = static_cast<uint8_t>(path.drive + 0x40);
  // The 11-byte name form is both the search pattern kept in the record and the key for FindInDir.
  CPCHDosPath::ToName83(path.text, record + 0x01);
  record[0x0C] = static_cast<uint8_t>(m_.Get(R::CX));
  record[0x0F] = static_cast<uint8_t>(id);
  record[0x10] = static_cast<uint8_t>(id >> 8);
  const CPCHDosFile* file = files_.FindInDir(id, record + 0x01);
  if (!file) {
    SetResult(18);
    return;
  }
  record[0x15] = 0x21;  // read-only, archive
  // The length is stored low byte first: 12345h gives 45h 23h 01h 00h. The time and date at
  // 16h-19h stay 0.
  for (int i = 0; i < 4; ++i) record[0x1A + i] = static_cast<uint8_t>(file->length >> (8 * i));
  file->FormatName(reinterpret_cast<char*>(record + 0x1E));
  m_.WriteBlock(dos_linear(process_.dta_segment, process_.dta_offset), record, kFindRecord);
  SetResult(0);
}
