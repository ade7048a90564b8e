// Where the bytes of a recording go (a WAV file, an S98 log): a file on disk,
// a pipe, or a test's stand-in. Every write says how much reached the target,
// so that a writer whose disk fills up can end its file at the last whole
// frame or command and give it a header that matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class ssRecordSink {
public:
    virtual ~ssRecordSink() = default;
    // Appends bytes at the end; returns how many were written (fewer on a
    // write error such as a full disk).
    virtual size_t Append(const void* data, size_t bytes) = 0;
    // Overwrites the start of the file with the header (seekable sinks only).
    virtual bool WriteHeader(const void* header, size_t bytes) = 0;
    // Cuts the file to size bytes (drops a partly written frame or command).
    virtual bool Truncate(uint64_t size) = 0;
    // Flushes and closes; false when the data did not reach the disk.
    virtual bool Close() = 0;
    // False for a pipe, a terminal or another target that cannot go back to
    // its start: such a file is written once, front to back.
    virtual bool CanSeek() const { return true; }
    // A recording that could not start: closes and removes the file it
    // created (never a device or a pipe).
    virtual void Discard() { Close(); }
    // What the last failed operation met ("No space left on device").
    virtual std::string Error() const { return "write error"; }
};

// Opens path for writing. Exclusive: fail when the file exists; otherwise an
// existing file is truncated. Null when it cannot be opened (*error then
// names the reason).
std::unique_ptr<ssRecordSink> ssOpenRecordFile(const std::string& path, bool exclusive,
                                               std::string* error = nullptr);
