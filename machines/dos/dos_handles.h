// DOS file handles and the console that standard output goes to.
//
// Handles 0-2 are the console (0 reads the selected console-input text),
// 3 and 4 are placeholders, 5 and up are files of the in-memory file
// system, which are read-only.
//
// Console modes: 0 none; 1 the debugger output (plat::debug_output); 2 the
// terminal the player was started from (there is no console window here;
// without a terminal SetMode(2) fails with mode 0).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CPCHDosFile;

class CPCHDosConsole {
 public:
  using Sink = std::function<void(const char* text)>;

  ~CPCHDosConsole() { Close(); }
  bool SetMode(int mode);
  // The previous mode.
  int Close();
  // The count accepted: n in mode 1, what the terminal took in mode 2, else 0.
  uint32_t Write(const uint8_t* bytes, uint32_t n);
  int Mode() const { return mode_; }
  // Where mode 1 goes (the debugger output unless replaced).
  void SetDebugSink(Sink sink) { sink_ = std::move(sink); }
  // The terminal's device (tests point it elsewhere).
  void SetTerminalPath(const char* path) { terminal_ = path; }

 private:
  int mode_ = 0;
  int fd_ = -1;
  const char* terminal_ = "/dev/tty";
  Sink sink_;
};

class CPCHDosHandle {
 public:
  virtual ~CPCHDosHandle() = default;
  virtual int Read(uint8_t* dst, uint32_t& n);
  virtual int Write(const uint8_t* src, uint32_t& n);
  virtual int Seek(int32_t offset, int whence);
  virtual uint32_t Tell() const { return 0; }
  virtual int AcquireRead(const uint8_t*& p, uint32_t& n);
  virtual void ReleaseRead(const uint8_t*) {}
  virtual int AcquireWrite(uint8_t*& p, uint32_t& n);
  virtual void ReleaseWrite(uint8_t*) {}
};

class CPCHDosHandleFile : public CPCHDosHandle {
 public:
  explicit CPCHDosHandleFile(CPCHDosFile* file) : file_(file) {}
  int Seek(int32_t offset, int whence) override;
  uint32_t Tell() const override { return position_; }
  int AcquireRead(const uint8_t*& p, uint32_t& n) override;
  void ReleaseRead(const uint8_t* p) override;
  int AcquireWrite(uint8_t*&, uint32_t& n) override {
    n = 0;
    return 5;
  }

 private:
  CPCHDosFile* file_;  // not owned
  uint32_t position_ = 0;
};

class CPCHDosHandleStd : public CPCHDosHandle {
 public:
  explicit CPCHDosHandleStd(CPCHDosConsole* console) : console_(console) {}
  int Write(const uint8_t* src, uint32_t& n) override;
  int AcquireRead(const uint8_t*& p, uint32_t& n) override;
  int AcquireWrite(uint8_t*& p, uint32_t& n) override;

 protected:
  CPCHDosConsole* console_;  // not owned
};

// Standard input: the selected console-input text.
class CPCHDosHandleStdIn : public CPCHDosHandleStd {
 public:
  using CPCHDosHandleStd::CPCHDosHandleStd;
  int Read(uint8_t* dst, uint32_t& n) override;
  int Seek(int32_t offset, int whence) override;
  uint32_t Tell() const override { return position_; }
  void SetText(const uint8_t* text, uint32_t length) {
    text_ = text;
    length_ = length;
    position_ = 0;
  }

 private:
  const uint8_t* text_ = nullptr;  // a file's data, not owned
  uint32_t length_ = 0;
  uint32_t position_ = 0;
};

class CPCHDosHandleTable {
 public:
  explicit CPCHDosHandleTable(CPCHDosConsole* console) : console_(console) {}
  bool Create(uint32_t files);
  int Open(uint32_t& h, CPCHDosFile* file);
  int OpenAt(uint32_t h, CPCHDosFile* file);
  int Get(CPCHDosHandle*& handle, uint32_t h) const;
  int Read(uint32_t h, uint8_t* dst, uint32_t n, uint32_t& got);
  int Write(uint32_t h, const uint8_t* src, uint32_t n, uint32_t& got);
  int Seek(uint32_t h, int32_t offset, int whence, uint32_t& position);
  int Close(uint32_t h);
  void SetStdIn(const CPCHDosFile* file);
  uint32_t Count() const { return static_cast<uint32_t>(slots_.size()); }

 private:
  CPCHDosConsole* console_;
  std::vector<std::unique_ptr<CPCHDosHandle>> slots_;
};

// A position moved by whence (0 start, 1 current, 2 end) and clamped to
// 0 … length; whence above 2 is error 1.
int dos_seek(uint32_t& position, uint32_t length, int32_t offset, int whence);
