/*
 * Routes reads, writes and seeks from a table of numbered slots to handle objects, and console
 * output to a sink or a terminal. The base handle copies by acquiring a pointer, moving the bytes
 * and releasing it; the file handle supplies only the pointer steps, while the console handles
 * replace the copying itself. Counts go in as the request and come out as what was moved. Create
 * has to fill the table first, since until then every lookup fails with error 6.
 */
#include "machines/dos/dos_handles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "machines/dos/dos_files.h"
#include "platform/message_box.h"

// ---- Console ------------------------------------------------------------------------------------

bool CPCHDosConsole::SetMode(int mode) {
  // Closing first means that a failed switch ends in mode 0 with no terminal left open.
  Close();
  if (mode == 1) {
    mode_ = 1;
    return true;
  }
  if (mode == 2) {
    // O_NOCTTY keeps the terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of executed programs.
    fd_ = ::open(terminal_, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return false;
    mode_ = 2;
    return true;
  }
  return false;
}

int CPCHDosConsole::Close() {
  const int was = mode_;
  mode_ = 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return was;
}

uint32_t CPCHDosConsole::Write(const uint8_t* bytes, uint32_t n) {
  if (n == 0) return 0;
  if (mode_ == 1) {
    // Zero bytes are dropped because the text goes out as a C string, which the first of them
    // would end. They still count as written.
    std::string text;
    text.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
      if (bytes[i]) text.push_back(static_cast<char>(bytes[i]));
    if (sink_) sink_(text.c_str());
    else plat::debug_output(text.c_str());
    return n;
  }
  if (mode_ == 2 && fd_ >= 0) {
    const ssize_t written = ::write(fd_, bytes, n);
    return written > 0 ? static_cast<uint32_t>(written) : 0;
  }
  return 0;
}

// ---- Handles -------------------------------------------------------------------------------------

int dos_seek(uint32_t& position, uint32_t length, int32_t offset, int whence) {
  // The 64-bit sum cannot overflow before the clamp: position 10 moved by -20 gives -10 and ends
  // at 0. A bad whence leaves position untouched.
  int64_t to;
  switch (whence) {
    case 0: to = offset; break;
    case 1: to = static_cast<int64_t>(position) + offset; break;
    case 2: to = static_cast<int64_t>(length) + offset; break;
    default: return 1;
  }
  position = static_cast<uint32_t>(std::clamp<int64_t>(to, 0, length));
  return 0;
}

int CPCHDosHandle::Read(uint8_t* dst, uint32_t& n) {
  const uint8_t* p = nullptr;
  const int error = AcquireRead(p, n);
  if (error) return error;
  // With n at 0 the pointer may be null, so the copy is skipped.
  if (n) std::memcpy(dst, p, n);
  ReleaseRead(p);
  return 0;
}

int CPCHDosHandle::Write(const uint8_t* src, uint32_t& n) {
  uint8_t* p = nullptr;
  const int error = AcquireWrite(p, n);
  if (error) return error;
  if (n) std::memcpy(p, src, n);
  ReleaseWrite(p);
  return 0;
}

// There is no position here: a valid whence succeeds and Tell stays 0.
int CPCHDosHandle::Seek(int32_t, int whence) { return whence >= 0 && whence <= 2 ? 0 : 1; }

int CPCHDosHandle::AcquireRead(const uint8_t*&, uint32_t& n) {
  n = 0;
  return 5;
}

// Error 5 is DOS's "access denied"; a handle type can write only by overriding this or Write.
int CPCHDosHandle::AcquireWrite(uint8_t*&, uint32_t& n) {
  n = 0;
  return 5;
}

int CPCHDosHandleFile::Seek(int32_t offset, int whence) { return dos_seek(position_, file_->length, offset, whence); }

int CPCHDosHandleFile::AcquireRead(const uint8_t*& p, uint32_t& n) {
  // ReadAt cuts n first, so the position advances by what is really there. At the end n is 0 and
  // the call still succeeds, which is how DOS reports end of file.
  p = file_->ReadAt(position_, n);
  position_ += n;
  return 0;
}

void CPCHDosHandleFile::ReleaseRead(const uint8_t*) { file_->write_lock = 0; }

int CPCHDosHandleStd::Write(const uint8_t* src, uint32_t& n) {
  // With the console off this succeeds with a count of 0.
  n = console_->Write(src, n);
  return 0;
}

int CPCHDosHandleStd::AcquireRead(const uint8_t*&, uint32_t& n) {
  n = 0;
  return 5;
}

int CPCHDosHandleStd::AcquireWrite(uint8_t*&, uint32_t& n) {
  n = 0;
  return 5;
}

int CPCHDosHandleStdIn::Read(uint8_t* dst, uint32_t& n) {
  const uint32_t left = position_ < length_ ? length_ - position_ : 0;
  n = std::min(n, left);
  if (n) std::memcpy(dst, text_ + position_, n);
  position_ += n;
  return 0;
}

int CPCHDosHandleStdIn::Seek(int32_t offset, int whence) { return dos_seek(position_, length_, offset, whence); }

// ---- Table ------------------------------------------------------------------------------------------

bool CPCHDosHandleTable::Create(uint32_t files) {
  slots_.clear();
  // The count includes the five fixed handles: 20 gives 15 slots for files, and the minimum of 8
  // gives three.
  slots_.resize(std::max<uint32_t>(8, files));
  slots_[0] = std::make_unique<CPCHDosHandleStdIn>(console_);
  slots_[1] = std::make_unique<CPCHDosHandleStd>(console_);
  slots_[2] = std::make_unique<CPCHDosHandleStd>(console_);
  slots_[3] = std::make_unique<CPCHDosHandle>();
  slots_[4] = std::make_unique<CPCHDosHandle>();
  return true;
}

int CPCHDosHandleTable::Open(uint32_t& h, CPCHDosFile* file) {
  // The lowest free slot is taken; error 4 means too many open files.
  for (uint32_t i = 5; i < Count(); ++i) {
    if (slots_[i]) continue;
    slots_[i] = std::make_unique<CPCHDosHandleFile>(file);
    h = i;
    return 0;
  }
  return 4;
}

int CPCHDosHandleTable::OpenAt(uint32_t h, CPCHDosFile* file) {
  // An occupied slot is refused, never replaced, so numbers 0 to 4 fail once Create has run.
  if (h >= Count() || slots_[h]) return 4;
  slots_[h] = std::make_unique<CPCHDosHandleFile>(file);
  return 0;
}

int CPCHDosHandleTable::Get(CPCHDosHandle*& handle, uint32_t h) const {
  handle = h < Count() ? slots_[h].get() : nullptr;
  return handle ? 0 : 6;
}

int CPCHDosHandleTable::Read(uint32_t h, uint8_t* dst, uint32_t n, uint32_t& got) {
  got = 0;
  CPCHDosHandle* handle = nullptr;
  if (Get(handle, h)) return 6;
  const int error = handle->Read(dst, n);
  if (!error) got = n;
  return error;
}

int CPCHDosHandleTable::Write(uint32_t h, const uint8_t* src, uint32_t n, uint32_t& got) {
  got = 0;
  CPCHDosHandle* handle = nullptr;
  if (Get(handle, h)) return 6;
  const int error = handle->Write(src, n);
  if (!error) got = n;
  return error;
}

int CPCHDosHandleTable::Seek(uint32_t h, int32_t offset, int whence, uint32_t& position) {
  CPCHDosHandle* handle = nullptr;
  if (Get(handle, h)) return 6;
  const int error = handle->Seek(offset, whence);
  // Set even when the seek fails, but left alone for a bad handle.
  position = handle->Tell();
  return error;
}

int CPCHDosHandleTable::Close(uint32_t h) {
  if (h < 5) return 5;
  if (h >= Count() || !slots_[h]) return 6;
  slots_[h].reset();
  return 0;
}

void CPCHDosHandleTable::SetStdIn(const CPCHDosFile* file) {
  if (slots_.empty() || !slots_[0]) return;
  // The cast holds because Create puts a StdIn handle in slot 0 and Close refuses handles below 5.
  // The handle borrows the file's bytes, so they must stay in place while selected.
  static_cast<CPCHDosHandleStdIn*>(slots_[0].get())->SetText(file->Data(), file->length);
}
